// Storing a subject of right: its person or firm, its decision with the issuing body and the
// representative, and the subject row, in one transaction.
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "documents/EdAgrUser.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

const char *const kRequiredMessage =
    "Перед збереженням необхідно заповнити параметери \"Виникнення права\" та \"Суб'єкт права\" !";

bool locate(DataSet *set, const QStringList &fields, const QVariantList &values)
{
    return set->isActive() && set->locate(fields, values, ds::CaseInsensitive);
}

bool locate(DataSet *set, const char *field, const QVariant &value)
{
    return locate(set, {QLatin1String(field)}, {value});
}

QVariant get(DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).value();
}

void put(DataSet *set, const char *field, const QVariant &value)
{
    set->fieldByName(QLatin1String(field)).setValue(value);
}

// A date as the users type it; an empty text is no date. Nothing when it cannot be read.
std::optional<QVariant> readDate(const QString &typed)
{
    const QString t = TrimText(typed);
    if (t.isEmpty())
        return QVariant();
    for (const char *format : {"dd.MM.yyyy", "d.M.yyyy", "dd.MM.yyyy H:mm:ss", "yyyy-MM-dd"}) {
        const QDateTime date = QDateTime::fromString(t, QLatin1String(format));
        if (date.isValid())
            return QVariant(date);
    }
    return std::nullopt;
}

}  // namespace

bool TNewAgrUser::Save()
{
    TDM1 &dm1 = *DM1();
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
        focused->setFocus();
    }
    m_binders->commitEditors();
    for (DataSet *set : {dm1.QbDecision, dm1.QbFirm, dm1.QbPeople})
        set->setFiltered(false);
    if (!m_set->isEditing())
        m_set->edit();

    // Every date is read, and the required boxes checked, before anything is written: a refused
    // save leaves no row behind and nothing in edit.
    const auto refuseDate = [this](const QString &caption, QWidget *box) {
        ui::refuseUnfilled(QStringLiteral("Не вдалося прочитати дату в полі \"") + caption + QStringLiteral("\" !"), box, this);
        return false;
    };
    const std::optional<QVariant> first = readDate(edDateFirst->text());
    if (!first)
        return refuseDate(QStringLiteral("Виникнення права"), edDateFirst);
    const std::optional<QVariant> last = readDate(edDateLast->text());
    if (!last)
        return refuseDate(QStringLiteral("Припинення права"), edDateLast);
    QVariant decisionDate;
    const bool hasDecision = !TrimText(meDecName->toPlainText()).isEmpty();
    if (hasDecision && TrimText(edDecData->text()).size() >= 8) {
        const std::optional<QVariant> date = readDate(edDecData->text());
        if (!date)
            return refuseDate(QStringLiteral("Дата документу"), edDecData);
        decisionDate = *date;
    }
    // A name of blanks names nobody.
    if (first->isNull() || (formIsFirm() && TrimText(cbUserName->text()).isEmpty())) {
        ui::refuseUnfilled(QString::fromUtf8(kRequiredMessage),
                           first->isNull() ? static_cast<QWidget *>(edDateFirst) : cbUserName, this);
        return false;
    }

    const QVariantList before{get(m_set, "ID_People"), get(m_set, "ID_Firm"), get(m_set, "ID_Decision"),
                              get(m_set, "NameUser"), get(m_set, "NameDec")};
    Keys keys;
    const bool wasNew = m_set->state() == ds::State::Insert;
    try {
        db::Transaction transaction(DM2()->connection());
        saveSubject(keys);
        saveDecision(decisionDate, keys);
        put(m_set, "ID_People", keys.people);
        put(m_set, "ID_Firm", keys.firm);
        put(m_set, "ID_Decision", keys.decision);
        put(m_set, "DateFirst", *first);
        put(m_set, "DateLast", *last);
        m_set->post();
        transaction.commit();
    } catch (...) {
        cancelPendingLookups();
        if (m_set->isEditing()) {
            for (int i = 0; const char *field : {"ID_People", "ID_Firm", "ID_Decision", "NameUser", "NameDec"})
                put(m_set, field, before[i++]);
        }
        throw;
    }
    // The look-up copies serve other data sets' calculated names; they must know new rows.
    if (keys.personAdded && dm1.QsPeople->isActive())
        dm1.QsPeople->refresh();
    if (keys.firmAdded && dm1.QsFirm->isActive())
        dm1.QsFirm->refresh();
    // The agreement editor's list shows the new row in its order.
    if (wasNew)
        m_set->requery();
    m_hint = QStringLiteral("Ok");
    accept();
    return true;
}

void TNewAgrUser::cancelPendingLookups()
{
    TDM1 &dm1 = *DM1();
    for (DataSet *set : {dm1.QbPeople, dm1.QbFirm, dm1.QbDecision}) {
        if (set->isEditing())
            set->cancel();
    }
}

// The person or firm the subject boxes name, found or added by the register's one rule for typed
// customers: the row's own when it has one, else found by code or by name, else a new one.
void TNewAgrUser::saveSubject(Keys &keys)
{
    TDM1 &dm1 = *DM1();
    const QString name = cbUserName->text();
    const std::optional<bool> firm = formIsFirm();
    if (!firm || TrimText(name).isEmpty())
        return;
    const char *key = *firm ? "ID_Firm" : "ID_People";
    const TDM1::TypedCustomer typed{get(m_set, key), edUserCode->text(), name,
                                    {{*firm ? QStringLiteral("Name_Towhom") : QStringLiteral("Family2"), edFamily2->text()},
                                     {*firm ? QStringLiteral("Name_Whom") : QStringLiteral("Family3"), edFamily3->text()},
                                     {QStringLiteral("Address"), edUserAddress->text()},
                                     {QStringLiteral("Phone"), edUserPhone->text()}}};
    const bool added = dm1.PostTypedCustomer(*firm, typed) == TDM1::CustomerFound::Added;
    DataSet *set = *firm ? dm1.QbFirm : dm1.QbPeople;
    (*firm ? keys.firm : keys.people) = get(set, key);
    (*firm ? keys.firmAdded : keys.personAdded) = added;
    put(m_set, "NameUser", get(set, *firm ? "Name_Who" : "Family"));
}

// The decision the second tab names, with its issuing body and representative. An empty name
// unlinks the subject from any decision.
void TNewAgrUser::saveDecision(const QVariant &decisionDate, Keys &keys)
{
    TDM1 &dm1 = *DM1();
    const QString name = meDecName->toPlainText();
    if (TrimText(name).isEmpty())
        return;
    const QString code = edDecIKN->text();
    const QString number = edDecNumber->text();
    DataSet *decisions = dm1.QbDecision;
    const QVariant current = get(m_set, "ID_Decision");
    bool found = current.toLongLong() > 0 && locate(decisions, "ID_Decision", current)
                 && decisions->fieldByName(QStringLiteral("Dec_Num")).asString() == number;
    if (!found)
        found = locate(decisions, {QStringLiteral("ID_Kuatu"), QStringLiteral("Dec_Num"), QStringLiteral("Dec_Date")},
                       {code, number, decisionDate});
    if (!found)
        found = locate(decisions, {QStringLiteral("Dec_Num"), QStringLiteral("Dec_Date")}, {number, decisionDate});
    if (found)
        decisions->edit();
    else
        decisions->append();
    put(decisions, "Name", name);
    put(decisions, "ID_Kuatu", code);
    put(decisions, "Dec_Date", decisionDate);
    put(decisions, "Dec_Num", number);
    put(decisions, "Blank_Num", edDecBlank->text());
    // The kind of issuing body is only looked up, never added.
    DataSet *kinds = DM2()->TbTypeDec;
    const QString kind = TrimText(edDecType->currentText());
    if (!kind.isEmpty() && locate(kinds, "Name", kind))
        put(decisions, "ID_Typeorgan", get(kinds, "ID_TypeDec"));

    // The issuing body and its representative are shared rows: they are linked when they bear
    // the typed name, and a new row is made for another name; a decision's code never renames or
    // re-codes them.
    const auto link = [&](DataSet *set, const char *key, const char *nameField, QLineEdit *box) {
        const QString typed = TrimText(box->text());
        if (typed.isEmpty())
            return;
        const QVariant linked = get(decisions, key);
        bool same = linked.toLongLong() > 0 && locate(set, key, linked)
                    && TrimText(set->fieldByName(QLatin1String(nameField)).asString()).compare(typed, Qt::CaseInsensitive) == 0;
        if (!same)
            same = locate(set, {QStringLiteral("ID_Kuatu"), QLatin1String(nameField)}, {code, typed});
        if (!same) {
            set->append();
            put(set, "ID_Kuatu", code);
            put(set, nameField, typed);
            set->post();
            (set == dm1.QbFirm ? keys.firmAdded : keys.personAdded) = true;
        }
        put(decisions, key, get(set, key));
    };
    link(dm1.QbFirm, "ID_Firm", "Name_Who", edDecFirm);
    link(dm1.QbPeople, "ID_People", "Family", edDecPeople);
    decisions->post();
    put(m_set, "NameDec", TDM1::DecisionText(*decisions));
    keys.decision = get(decisions, "ID_Decision");
}
