/*
 * Edits one parcel row of the current agreement, the current row of DM1()->TbAgrObject, in a
 * dialog. Most fields are bound through m_binders. The three dates in kDates are copied by hand,
 * into the pickers on show and back on save. The land use is typed or picked by name and resolved
 * to ID_Uses on save, adding a Uses row for a new name. showEvent puts the set in edit, applies
 * defaults when m_hint is "New" and loads the widgets. Save checks the entry, posts inside a
 * transaction and sets m_hint to "Ok". done lets editorparts settle the set by that hint.
 * sbObjectClick fills the parcel from the land base and can add an owner row.
 */
#include "documents/EdAgrObject.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"
#include "documents/LstObjUser.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

// A hook shared by all instances: while empty, sbUses is disabled. A true result means TbUses has
// been left on the chosen row, whose Name sbUsesClick then shows.
std::function<bool(QWidget *)> TNewAgrObject::chooseUses;

namespace {

// A pointer to the picker member, so one loop serves both loading and saving the dates.
struct DatePicker {
    ds::CheckDateEdit *TNewAgrObject::*picker;
    const char *field;
};
constexpr DatePicker kDates[] = {{&TNewAgrObject::pLeaseFirst, "Lease_DateFirst"},
                                 {&TNewAgrObject::pLeaseLast, "Lease_DateLast"},
                                 {&TNewAgrObject::pRatingDate, "Rating_Date"}};

QVariant get(DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).value();
}

void put(DataSet *set, const char *field, const QVariant &value)
{
    set->fieldByName(QLatin1String(field)).setValue(value);
}

bool locate(DataSet *set, const char *field, const QVariant &value)
{
    // An inactive set or a null value gives false without searching.
    return set->isActive() && !value.isNull() && set->locate(QLatin1String(field), value, ds::CaseInsensitive);
}

}  // namespace

// The dialog edits the dataset's current row in place; nothing is copied into the dialog.
TNewAgrObject::TNewAgrObject(QWidget *parent) : QDialog(parent), m_set(DM1()->TbAgrObject)
{
    setObjectName(QStringLiteral("NewAgrObject"));
    m_binders = new ds::BinderGroup(this);
    buildWindow();
}

void TNewAgrObject::buildWindow()
{
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Creates a line edit, names it and binds it to the given column of m_set.
    const auto bound = [this](QLineEdit *&member, const char *name, const char *field) {
        member = new QLineEdit(this);
        member->setObjectName(QLatin1String(name));
        m_binders->lineEdit(member, *m_set, QLatin1String(field));
        return member;
    };
    const auto tool = [this](QToolButton *&member, const char *name, const QString &hint) {
        member = new QToolButton(this);
        member->setObjectName(QLatin1String(name));
        member->setText(QStringLiteral("…"));
        member->setToolTip(hint);
        return member;
    };
    const auto pair = [](QWidget *a, QWidget *b) {
        auto *l = new QHBoxLayout;
        l->addWidget(a, 1);
        l->addWidget(b);
        return l;
    };
    edObject = new QLineEdit(this);
    edObject->setObjectName(QStringLiteral("edObject"));
    // Read-only: filled from the linked land object on show or from the list choice.
    edObject->setReadOnly(true);
    form->addRow(QStringLiteral("Земельна ділянка"),
                 pair(edObject, tool(sbObject, "sbObject", QStringLiteral("Вибір земельної ділянки"))));
    form->addRow(QStringLiteral("Кадастровий номер"), bound(edIKN, "edIKN", "IKN"));
    form->addRow(QStringLiteral("Адреса земельної ділянки"), bound(edAddress, "edAddress", "Address"));
    form->addRow(QStringLiteral("Кількість ділянок"), bound(edObjectCount, "edObjectCount", "ObjectCount"));
    form->addRow(QStringLiteral("Кількість точок"), bound(edPointsCount, "edPointsCount", "PointsCount"));
    form->addRow(QStringLiteral("Площа, кв.м"), bound(edArea, "edArea", "Area"));
    form->addRow(QStringLiteral("Періметр, м"), bound(edPerimeter, "edPerimeter", "Perimeter"));
    form->addRow(QStringLiteral("Cума"), bound(edSumm, "edSumm", "Summ"));
    cbUses = new QComboBox(this);
    cbUses->setObjectName(QStringLiteral("cbUses"));
    cbUses->setEditable(true);
    // A typed name is not added to the list; Save creates the Uses row for a new name.
    cbUses->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Цільове використання"),
                 pair(cbUses, tool(sbUses, "sbUses", QStringLiteral("Список видів цільового використання"))));
    outer->addLayout(form);

    auto *lease = new QGroupBox(QStringLiteral("Оренда земель"), this);
    auto *leaseForm = new QFormLayout(lease);
    leaseForm->addRow(QStringLiteral("строк оренди"), bound(edLeaseTerm, "edLeaseTerm", "Lease_Term"));
    pLeaseFirst = new ds::CheckDateEdit(lease);
    pLeaseFirst->setObjectName(QStringLiteral("Lease_DateFirst"));
    leaseForm->addRow(QStringLiteral("дата початку дії"), pLeaseFirst);
    pLeaseLast = new ds::CheckDateEdit(lease);
    pLeaseLast->setObjectName(QStringLiteral("Lease_DateLast"));
    leaseForm->addRow(QStringLiteral("дата закінчення дії"), pLeaseLast);
    leaseForm->addRow(QStringLiteral("вартість"), bound(edLeaseCost, "edLeaseCost", "Lease_Cost"));
    outer->addWidget(lease);
    auto *rating = new QGroupBox(QStringLiteral("Грошова оцінка"), this);
    auto *ratingForm = new QFormLayout(rating);
    pRatingDate = new ds::CheckDateEdit(rating);
    pRatingDate->setObjectName(QStringLiteral("Rating_Date"));
    ratingForm->addRow(QStringLiteral("дата виконання"), pRatingDate);
    ratingForm->addRow(QStringLiteral("сума"), bound(edRatingSum, "edRatingSum", "Rating_Sum"));
    outer->addWidget(rating);

    auto *stamps = new QHBoxLayout;
    editorparts::addStampRow(stamps, nullptr, nullptr, this);
    editorparts::bindReadOnly(m_binders, this, *m_set, {"Created", "Edited"});
    outer->addLayout(stamps);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btSave = new QPushButton(QStringLiteral("Зберегти"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btCancel = new QPushButton(QStringLiteral("Відмінити"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton *b : {btSave, btCancel}) {
        // Neither button becomes the default, so Enter in a field presses neither.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // Checked here and again in showEvent, since the hook may be set after construction.
    sbUses->setEnabled(bool(chooseUses));
    connect(btSave, &QPushButton::clicked, this, [this] { run([this] { Save(); }); });
    // The unsaved-changes guard saves by clicking btSave, so that save also goes through run's
    // reporting.
    m_unsaved = new ui::UnsavedChanges(this, [this] { return m_set; }, m_binders, [this] { btSave->click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(sbObject, &QToolButton::clicked, this, [this] { run([this] { sbObjectClick(); }); });
    connect(sbUses, &QToolButton::clicked, this, [this] { run([this] { sbUsesClick(); }); });
    resize(520, sizeHint().height());
}

void TNewAgrObject::run(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

void TNewAgrObject::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows caused by the program reload the widgets; a show event from the window system
    // keeps what is on screen.
    if (event->spontaneous())
        return;
    sbUses->setEnabled(bool(chooseUses));
    edIKN->setFocus();
    setWindowTitle(m_hint == QLatin1String("New") ? QStringLiteral("Створення нового об`єкту")
                                                  : QStringLiteral("Зміна існуючого об`єкту"));
    // The row must be in edit before SetDefaults and the date loop read or write it.
    if (!m_set->isEditing())
        m_set->edit();
    if (m_hint == QLatin1String("New"))
        SetDefaults();
    m_binders->refresh();
    const QVariant object = get(m_set, "ID_Object");
    // A null or non-positive ID_Object leaves the field blank.
    edObject->setText(object.toLongLong() < 1 ? QString() : DM1()->LandObjectAddress(object));
    // A column holding no date, or the zero date of the old files, shows today unticked.
    for (const DatePicker &d : kDates) {
        const QDateTime value = get(m_set, d.field).toDateTime();
        (this->*d.picker)->setValue(value.isValid() && value.date().year() > 1900 ? value.date() : QDate());
    }
    QStringList names;
    DM2()->SqlToStrings(QStringLiteral("Select '', Name From Uses Order By ")
                            + DM2()->connection().dialect().collateUkrainian(QStringLiteral("Name")),
                        names);
    // The blocker stays until the function returns, so neither refilling nor setting the text
    // emits combo signals.
    QSignalBlocker quiet(cbUses);
    cbUses->clear();
    cbUses->addItems(names);
    DataSet *uses = DM2()->TbUses;
    // An unknown or null ID_Uses shows an empty text.
    cbUses->setEditText(locate(uses, "ID_Uses", get(m_set, "ID_Uses")) ? uses->fieldByName(QStringLiteral("Name")).asString()
                                                                         : QString());
}

// A later parcel repeats the agreement's newest one; the first takes the payable sum and the
// customer's address.
void TNewAgrObject::SetDefaults()
{
    TDM1 &dm1 = *DM1();
    DataSet &agr = *dm1.QbAgreement;
    // ReadLastParcel leaves its row in QbAdo, which is closed on both paths; null columns of that
    // parcel are not copied.
    if (dm1.ReadLastParcel(get(&agr, "ID_Agreement"))) {
        for (const char *field : {"IKN", "Address", "Summ"}) {
            const QVariant value = get(dm1.QbAdo, field);
            if (!value.isNull())
                put(m_set, field, value);
        }
        dm1.QbAdo->close();
        return;
    }
    dm1.QbAdo->close();
    const double sum = agr.fieldByName(QStringLiteral("Summ")).asFloat();
    // A zero or negative agreement sum is not copied.
    if (sum > 0)
        put(m_set, "Summ", sum);
    // Customer types below 3 are looked up in QbPeople by Cust_People, the others in QbFirm by
    // Cust_Firm.
    if (agr.fieldByName(QStringLiteral("Cust_TypeUser")).asInteger() < 3) {
        if (locate(dm1.QbPeople, "ID_People", get(&agr, "Cust_People")))
            put(m_set, "Address", get(dm1.QbPeople, "Address"));
    } else if (locate(dm1.QbFirm, "ID_Firm", get(&agr, "Cust_Firm"))) {
        put(m_set, "Address", get(dm1.QbFirm, "Address"));
    }
}

void TNewAgrObject::sbObjectClick()
{
    TListObjUser *list = ListObjUser(this);
    list->setHint(QStringLiteral("Select"));
    list->exec();
    // Any hint other than "Ok" after the modal list closes means nothing was chosen.
    if (list->hint() != QLatin1String("Ok"))
        return;
    const TListObjUser::Result &r = list->result();
    // Typed text is committed before the new values are written, so the refresh below does not
    // wipe other fields.
    m_binders->commitEditors();
    if (!m_set->isEditing())
        m_set->edit();
    put(m_set, "ID_Object", r.ID_Object);
    edObject->setText(r.Address);
    put(m_set, "Address", r.Address);
    put(m_set, "IKN", r.IKN);
    put(m_set, "Area", r.Area);
    // The point count is read from the land object, not taken from the list result.
    put(m_set, "PointsCount", DM1()->LandObjectPointCount(r.ID_Object));
    m_binders->refresh();
    if (ui::messageBox(QStringLiteral("Автоматично створити власника земельної ділянки ?"), ui::Icon::Question,
                       ui::Buttons::OkCancel, {}, this)
        != ui::Answer::Ok)
        return;
    TDM1 &dm1 = *DM1();
    DataSet *owners = dm1.TbAgrUser;
    // If filling or posting the owner row throws, the pending row is cancelled and the error is
    // passed on. The parcel itself stays in edit.
    owners->append();
    try {
        put(owners, "ID_TypeOwner", r.ID_TypeOwner);
        put(owners, "ID_TypePerson", r.ID_TypePerson);
        put(owners, "ID_Decision", r.ID_Decision);
        // The subject's right needs a date: a land-base record without one keeps today's.
        if (!r.DateFirst.isNull())
            put(owners, "DateFirst", r.DateFirst);
        put(owners, "DateLast", r.DateLast);
        put(owners, "NameUser", r.NameUser);
        // The new row's defaults link the agreement's customer; the land base names its own
        // owner, so no person or firm is linked until the subject is saved in its editor.
        put(owners, "ID_People", QVariant());
        put(owners, "ID_Firm", QVariant());
        put(owners, "Part", r.Part);
        // NameDec is set only when the decision is found in QbDecision.
        if (locate(dm1.QbDecision, "ID_Decision", r.ID_Decision))
            put(owners, "NameDec", TDM1::DecisionText(*dm1.QbDecision));
        owners->post();
    } catch (...) {
        if (owners->isEditing())
            owners->cancel();
        throw;
    }
}

void TNewAgrObject::sbUsesClick()
{
    // A missing hook or a false answer leaves the combo text unchanged.
    if (!chooseUses || !chooseUses(this))
        return;
    cbUses->setEditText(DM2()->TbUses->fieldByName(QStringLiteral("Name")).asString());
}

bool TNewAgrObject::Save()
{
    TDM1 &dm1 = *DM1();
    if (QWidget *focused = focusWidget()) {
        focused->clearFocus();
        focused->setFocus();
    }
    m_binders->commitEditors();
    if (!m_set->isEditing())
        m_set->edit();
    // Another parcel anywhere in the register with the same number, letter case aside.
    bool answeredYes = true;
    const QString number = TrimText(m_set->fieldByName(QStringLiteral("IKN")).asString());
    if (!number.isEmpty()) {
        DataSet *all = dm1.TsAgrObject;
        if (all->isActive())
            all->requery();
        else
            all->open();
        // A match on the row being edited (same ID_AgrObject) does not count.
        if (all->locate(QStringLiteral("IKN"), number, ds::CaseInsensitive)
            && get(all, "ID_AgrObject") != get(m_set, "ID_AgrObject")) {
            answeredYes = ui::messageBox(QStringLiteral("Земельна ділянка з кадастровим номером ") + number
                                             + QStringLiteral(" знайдено в базі (") + all->fieldByName(QStringLiteral("IKN")).asString()
                                             + QStringLiteral(", ") + all->fieldByName(QStringLiteral("Address")).asString()
                                             + QStringLiteral("), створити/змінити даний запис ?"),
                                         ui::Icon::Question, ui::Buttons::YesNo, {}, this)
                          == ui::Answer::Yes;
        }
    }
    // The address check comes after the duplicate question, so the user can be asked about the
    // number and then still be refused for the address.
    if (TrimText(m_set->fieldByName(QStringLiteral("Address")).asString()).isEmpty()) {
        ui::refuseUnfilled(QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Адреса земельної ділянки\" !"),
                           edAddress, this);
        return false;
    }
    if (!answeredYes)
        return false;

    // A new land-use name and the parcel land together.
    db::Transaction transaction(DM2()->connection());
    const QString use = TrimText(cbUses->currentText());
    if (!use.isEmpty()) {
        DataSet *uses = DM2()->TbUses;
        // The lookup ignores letter case, so "рілля" reuses "Рілля". A new name is appended, and
        // its pending row is cancelled if posting fails.
        if (!uses->locate(QStringLiteral("Name"), use, ds::CaseInsensitive)) {
            uses->append();
            put(uses, "Name", use);
            try {
                uses->post();
            } catch (...) {
                uses->cancel();
                throw;
            }
        }
        // Takes the ID of the found or new Uses row; an empty use text leaves ID_Uses as it was.
        put(m_set, "ID_Uses", get(uses, "ID_Uses"));
    }
    for (const DatePicker &d : kDates) {
        const QDate date = (this->*d.picker)->value();
        // An unticked picker gives an invalid date, stored as null; a ticked one is stored at
        // midnight.
        put(m_set, d.field, date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant());
    }
    m_set->post();
    transaction.commit();
    // Set before accept, because accept ends in done, which settles the set by this hint.
    m_hint = QStringLiteral("Ok");
    accept();
    return true;
}

void TNewAgrObject::CancelEdit()
{
    m_hint = QStringLiteral("Cancel");
    reject();
}

// Every close passes here: Save's accept, Cancel's reject and the window's own close. The dialog
// stays open when mayClose refuses.
void TNewAgrObject::done(int result)
{
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    editorparts::settleOnClose(m_hint, m_set, {"Ok"});
    QDialog::done(result);
}

namespace {
ui::SingleWindow<TNewAgrObject> g_agrObject;
}

TNewAgrObject *NewAgrObject(QWidget *parent)
{
    return g_agrObject.get(parent);
}
