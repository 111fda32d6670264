#pragma once

#include <QHash>
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "report/Expression.h"
#include "report/ReportTemplate.h"

namespace ds {
class DataSet;
}

namespace report {

class ScriptHost;
class ScriptWatchdog;

// An [expression], a group condition or a variable, ready to be evaluated again and again.
struct CompiledExpression {
    TranslatedExpression::Kind kind = TranslatedExpression::Kind::Script;
    int index = -1;               // field, variable or aggregate number
    QJSValue function;            // Script: a function of no arguments
    bool pageDependent = false;
    QString source;               // the object or band it belongs to (for error messages)
};

// What a script sees of a template object or band; the engine reads it back when it prints.
class ReportObjectProxy : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ objectName CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool visible READ visible WRITE setVisible)
    Q_PROPERTY(double left READ left WRITE setLeft)
    Q_PROPERTY(double top READ top WRITE setTop)
    Q_PROPERTY(double width READ width WRITE setWidth)
    Q_PROPERTY(double height READ height WRITE setHeight)
public:
    explicit ReportObjectProxy(const QString &name, QObject *parent = nullptr) : QObject(parent) { setObjectName(name); }

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    bool visible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    QRectF geometry() const { return m_geometry; }
    void setGeometry(const QRectF &r) { m_geometry = r; }
    double left() const { return m_geometry.left(); }
    void setLeft(double v) { m_geometry.moveLeft(v); }
    double top() const { return m_geometry.top(); }
    void setTop(double v) { m_geometry.moveTop(v); }
    double width() const { return m_geometry.width(); }
    void setWidth(double v) { m_geometry.setWidth(v); }
    double height() const { return m_geometry.height(); }
    void setHeight(double v) { m_geometry.setHeight(v); }

private:
    QString m_text;
    bool m_visible = true;
    QRectF m_geometry;
};

// The JavaScript engine of one report run: the report's script with its data sets, variables,
// objects and every registered function library, and the template's expressions compiled into
// it. Errors come out as ScriptError; nothing the script does reaches past it as a C++ exception.
class ScriptHost {
public:
    struct Aggregate {
        bool count = false;
        QString argument;         // SUM's expression as written
        QString band;             // the data band named in the call (may be empty)
        QString source;
        CompiledExpression compiled;
        double sum = 0;
        int rows = 0;
        void reset() { sum = 0; rows = 0; }
    };

    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost &) = delete;
    ScriptHost &operator=(const ScriptHost &) = delete;

    // Variables are expressions, evaluated whenever they are used.
    void setVariables(const QList<ReportVariable> &variables);
    // Makes the object reachable from the script by its name.
    void addObject(ReportObjectProxy *object);
    // Runs the report's script (its functions become event handlers). Throws ScriptError.
    void runScript(const QString &script);

    // Throws ScriptError for an expression that does not translate or compile, ReportError for a
    // data set that does not exist.
    CompiledExpression compile(const QString &expression, const QString &source, bool allowAggregates = true);
    QVariant evaluate(const CompiledExpression &expression);
    // The expression's text as a text object prints it: a lone field gives its display text
    // unless the object has a format of its own.
    QString evaluateText(const CompiledExpression &expression, const QString &displayFormat);
    // Translates, compiles and evaluates a text at once (no aggregates).
    QVariant evaluate(const QString &expression, const QString &source);
    // Calls the script's function with the object as its argument (events).
    void callFunction(const QString &name, ReportObjectProxy *sender);

    std::vector<Aggregate> &aggregates() { return m_aggregates; }
    // SUM and COUNT of the rows seen since the aggregate was reset.
    void addRow(Aggregate &aggregate);

    void setPage(int page) { m_page = page; }
    void setTotalPages(int total) { m_totalPages = total; }
    // The row number "Line#" gives: of the data band row being printed.
    void setLine(int line) { m_line = line; }

    // A data set by its report name ("fbAgreement") or module name ("dm1.QbAgreement"); throws
    // ReportError when nothing has that name.
    static ds::DataSet *findDataSet(const QString &name);
    // The data sets the compiled expressions read fields of, each once.
    std::vector<ds::DataSet *> fieldDataSets() const;

    QJSEngine &engine() { return *m_engine; }
    // Every call into the script runs under this watchdog from now on (none: unguarded).
    void setWatchdog(ScriptWatchdog *watchdog) { m_watchdog = watchdog; }

private:
    friend class HostBridge;
    friend class DataSetProxy;

    struct FieldRef {
        QString dataSetName;
        QString fieldName;
        QPointer<ds::DataSet> dataSet;
    };
    struct Variable {
        QString name;
        QString expression;
        CompiledExpression compiled;
        bool ready = false;
        bool evaluating = false;
    };

    ExpressionRefs refs(const QString &source, bool allowAggregates);
    int fieldIndex(const QString &dataSet, const QString &field, const QString &source);
    int variableIndex(const QString &name, const QString &source);
    QVariant fieldValue(int index, const QString &source);
    QVariant variableValue(int index);
    QVariant aggregateValue(int index) const;
    QJSValue dataSetValue(const QString &name);
    QJSValue toScript(const QVariant &value);
    [[noreturn]] void raise(const QJSValue &error, const QString &source);
    // Throws ReportError with the watchdog's reason once it has stopped the script.
    void throwIfStopped() const;
    QJSValue objectValue(ReportObjectProxy *object);

    std::vector<std::unique_ptr<QObject>> m_owned;   // bridge and proxies; outlive the engine
    std::unique_ptr<QJSEngine> m_engine;
    class HostBridge *m_bridge = nullptr;
    QJSValue m_callEvent;
    std::vector<FieldRef> m_fields;
    QHash<QString, int> m_fieldIndex;       // "dataset\nfield" lower case
    std::vector<Variable> m_variables;
    QHash<QString, int> m_variableIndex;    // lower case
    std::vector<Aggregate> m_aggregates;
    QHash<QString, QJSValue> m_dataSets;    // lower case
    QHash<QObject *, QJSValue> m_objects;
    int m_page = 0;
    int m_line = 0;
    int m_totalPages = 0;
    ScriptWatchdog *m_watchdog = nullptr;
};

}  // namespace report
