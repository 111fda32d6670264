#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

#include "report/ScriptFunctionLibrary.h"

class QJSEngine;
class InvoiceRows;

namespace ds {
class DataSet;
}

// The program's functions for report scripts, listed in the designer under "ZOV функции": dates
// and sums in words, tolerant number reading, short and declined name forms, phrases left out
// around an empty value, the rows an invoice's documents divide its sum into, free SQL, and
// access by name ("dm1.QbAgreement") to the data sets of the data modules, so a template can look
// up, filter, walk and change data its own bands do not show. The data-set functions work on the live,
// shared data sets: the windows see the moved rows, filters and posted values afterwards.
//
// A data-set name is "dm1.", "dm2." or "dm4." (any case) followed by the name of a data set that
// module registered; anything else addresses nothing, and the functions then give false or 0
// and change nothing. Failures of an addressed data set (cannot move, edit or post, a filter text
// that does not parse, SQL the database refuses) are thrown, so the script stops with the error.
class TfrxZovLib : public report::ScriptFunctionLibrary {
public:
    // Evaluates an expression text as the main window's report script sees it: the value, or
    // the engine's message as text when the text does not compile. Other failures throw.
    using Evaluator = std::function<QVariant(const QString &expression)>;

    TfrxZovLib();
    ~TfrxZovLib() override;
    TfrxZovLib(const TfrxZovLib &) = delete;
    TfrxZovLib &operator=(const TfrxZovLib &) = delete;

    QList<report::ScriptFunctionInfo> functions() const override;
    QList<report::ScriptTypeInfo> types() const override;
    // True and False (Boolean), nil (Variant 0) and Null (Variant null).
    QList<report::ScriptConstantInfo> constants() const override;
    // `name` in any case (script hosts pass it upper-case); arguments in declaration order,
    // missing ones read as empty. A name the library does not have gives an invalid QVariant.
    QVariant call(const QString &name, const QVariantList &arguments) override;

    // The report component's script installs this; without it Evaluate runs the text in a
    // JavaScript engine of its own, which knows no report variables.
    void setEvaluator(Evaluator evaluator) { m_evaluator = std::move(evaluator); }

    // The data set a script names as "DM1.QbFirm" (any case); none when it names nothing.
    ds::DataSet *dataSet(const QString &dataBaseName) const { return findDataSet(dataBaseName, false); }

private:
    ds::DataSet *findDataSet(const QString &dataBaseName, bool forFilter) const;
    // The rows of the register's current invoice, as its documents print them.
    InvoiceRows currentInvoiceRows() const;

    bool OpenQuerySQL(const QString &sql);
    bool FilterData(const QString &dataBaseName, const QString &filterText);
    int RecordCount(const QString &dataBaseName);
    bool DataNavigate(const QString &dataBaseName, int code);
    QVariant GetValue(const QString &dataBaseName, const QString &fieldName);
    void SetValue(const QString &dataBaseName, const QString &fieldName, const QVariant &value);
    bool LocateData(const QString &dataBaseName, const QString &fieldName, const QVariant &value);
    QVariant Evaluate(const QString &expression);

    Evaluator m_evaluator;
    // Owned by the application object when there is one, so it never outlives it.
    QPointer<QJSEngine> m_engine;
};

// The program's one library instance.
TfrxZovLib &FrxZovLib();
// Registers it for every report script; the program does so once at start, before any window.
TfrxZovLib &RegisterFrxZovLib();
