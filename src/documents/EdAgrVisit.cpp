/*
 * Edits one visit row of the current agreement through the shared detail-editor base. visitSetup
 * gives the base its data set, the visit-purpose list, the captions and the description column,
 * and the constructor then adds the visit date, the receiving representative, the customer box
 * with its chooser button and the note. The base asks missingField before saving and calls
 * showExtra when showing. The customer's name is not bound: it is read from Cust_People through
 * the persons look-up copy. NewAgrVisit hands every caller the one window g_visit holds.
 */
#include "documents/EdAgrVisit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EdAgreement.h"
#include "ui/SingleWindow.h"

namespace {
// Built as a free function because the constructor must pass it to the base in its initializer
// list, before its own body runs.
TAgrDetailEditor::Setup visitSetup()
{
    TAgrDetailEditor::Setup s;
    s.set = DM1()->TbAgrVisit;
    s.types = DM2()->TbTypeVisit;
    s.typeTable = QStringLiteral("TypeVisit");
    s.typeKey = QStringLiteral("ID_TypeVisit");
    s.typeCaption = QStringLiteral("Ціль візиту");
    s.newCaption = QStringLiteral("Створення інформації що до візиту");
    s.editCaption = QStringLiteral("Зміна інформації що до візиту");
    s.descriptionField = QStringLiteral("Note");
    return s;
}
}  // namespace

// The base already exists here, so dataSet(), binders() and form() are usable; finishLayout comes
// only after every row has been added.
TNewAgrVisit::TNewAgrVisit(QWidget *parent) : TAgrDetailEditor(visitSetup(), parent)
{
    setObjectName(QStringLiteral("NewAgrVisit"));
    TDM1 &dm1 = *DM1();
    DateInput = addDate(QStringLiteral("DateInput"), QStringLiteral("Дата візиту"));
    cbRegPeople = new QComboBox(this);
    cbRegPeople->setObjectName(QStringLiteral("cbRegPeople"));
    binders()->lookupCombo(cbRegPeople, *dataSet(), QStringLiteral("Reg_People"), *dm1.TrWorking,
                           QStringLiteral("ID_People"), QStringLiteral("People"));
    auto *reception = new QHBoxLayout;
    reception->addWidget(cbRegPeople, 1);
    reception->addWidget(staffButton(QStringLiteral("Список представників"), QStringLiteral("Reg_People")));
    form()->addRow(QStringLiteral("Прийняв"), reception);
    auto *customer = new QHBoxLayout;
    edCustPeople = new QLineEdit(this);
    edCustPeople->setObjectName(QStringLiteral("edCustPeople"));
    // Read-only because Cust_People is written only by the chooser button; the text comes from
    // showExtra or SpeedButton2Click.
    edCustPeople->setReadOnly(true);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("…"));
    SpeedButton2->setToolTip(QStringLiteral("Список суб'єктів права"));
    // Disabled while the main window has not set TNewAgreement::choosePerson.
    SpeedButton2->setEnabled(bool(TNewAgreement::choosePerson));
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    customer->addWidget(edCustPeople, 1);
    customer->addWidget(SpeedButton2);
    form()->addRow(QStringLiteral("Замовник"), customer);
    edNote = new QLineEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setMaxLength(250);
    binders()->lineEdit(edNote, *dataSet(), QStringLiteral("Note"));
    form()->addRow(QStringLiteral("Опис візиту"), edNote);
    finishLayout();
    // The width is fixed at 520; the height is only what the layout asks for.
    resize(520, sizeHint().height());
}

// An empty string means nothing is missing. Only the visit purpose is required, and a purpose of
// blanks counts as empty.
QString TNewAgrVisit::missingField() const
{
    if (TrimText(cbType->currentText()).isEmpty())
        return QStringLiteral("Перед тем, як зберегти необхідно заповнити поле \"Ціль візиту\" !");
    return {};
}

// The customer's name comes from QsPeople by Cust_People. The box is left empty when the column is
// null, the look-up copy is closed, or the ID is no longer found, as when the person was deleted.
void TNewAgrVisit::showExtra()
{
    ds::DataSet *people = DM1()->QsPeople;
    const QVariant id = dataSet()->fieldByName(QStringLiteral("Cust_People")).value();
    const bool found = !id.isNull() && people->isActive() && people->locate(QStringLiteral("ID_People"), id);
    edCustPeople->setText(found ? people->fieldByName(QStringLiteral("Family")).asString() : QString());
}

// QbPeople is first put on the current customer so the list opens there. Nothing changes when
// there is no chooser or nothing was chosen; otherwise the chosen ID_People and Family are copied.
void TNewAgrVisit::SpeedButton2Click()
{
    TDM1 &dm1 = *DM1();
    const QVariant id = dataSet()->fieldByName(QStringLiteral("Cust_People")).value();
    if (!id.isNull() && dm1.QbPeople->isActive())
        dm1.QbPeople->locate(QStringLiteral("ID_People"), id);
    if (!TNewAgreement::choosePerson || !TNewAgreement::choosePerson(this))
        return;
    // The row is put into edit only when it is not editing already, so changes typed earlier are
    // kept.
    if (!dataSet()->isEditing())
        dataSet()->edit();
    dataSet()->fieldByName(QStringLiteral("Cust_People")).setValue(dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
    edCustPeople->setText(dm1.QbPeople->fieldByName(QStringLiteral("Family")).asString());
}

namespace {
ui::SingleWindow<TNewAgrVisit> g_visit;
}

TNewAgrVisit *NewAgrVisit(QWidget *parent)
{
    return g_visit.get(parent);
}
