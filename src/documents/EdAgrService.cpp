/*
 * Builds the editor for one work step of the current agreement on top of TAgrDetailEditor.
 * serviceSetup hands the base class the data set (DM1's TbAgrService), the kind-of-work reference
 * with its captions, and the window titles. The constructor then adds the dates, the term, the
 * performer, the parcel and the note, each bound to that set. The base class calls back
 * missingField, missingBox, firstFocus and writeExtra, and a single window is kept in g_service
 * and handed out by NewAgrService.
 */
#include "documents/EdAgrService.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QToolButton>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "ui/SingleWindow.h"

namespace {
// The kind of work comes from DM2's TbTypeWork, keyed by ID_TypeWork. appendsOnShow stays false
// because the agreement editor appends the row or puts it into edit before the window is shown.
TAgrDetailEditor::Setup serviceSetup()
{
    TAgrDetailEditor::Setup s;
    s.set = DM1()->TbAgrService;
    s.types = DM2()->TbTypeWork;
    s.typeTable = QStringLiteral("TypeWork");
    s.typeKey = QStringLiteral("ID_TypeWork");
    s.typeCaption = QStringLiteral("Вид робіт");
    s.newCaption = QStringLiteral("Створення нової послуги");
    s.editCaption = QStringLiteral("Зміна даної послуги");
    s.appendsOnShow = false;
    return s;
}
}  // namespace

TNewAgrService::TNewAgrService(QWidget *parent) : TAgrDetailEditor(serviceSetup(), parent)
{
    setObjectName(QStringLiteral("NewAgrService"));
    TDM1 &dm1 = *DM1();
    DateFirst = addDate(QStringLiteral("DateFirst"), QStringLiteral("Дата передачі в роботу"));
    DateLast = addDate(QStringLiteral("DateLast"), QStringLiteral("Дата виконання"));
    edTermin = new QLineEdit(this);
    edTermin->setObjectName(QStringLiteral("edTermin"));
    // The term is a whole number of days from 0 to 100000, so the box refuses letters and signs.
    edTermin->setValidator(new QIntValidator(0, 100000, edTermin));
    binders()->lineEdit(edTermin, *dataSet(), QStringLiteral("Termin"));
    form()->addRow(QStringLiteral("Строк виконання, діб"), edTermin);
    cbPeople = new QComboBox(this);
    cbPeople->setObjectName(QStringLiteral("cbPeople"));
    // The performer is picked from DM1's TrWorking by ID_People, and the combo shows the People
    // column.
    binders()->lookupCombo(cbPeople, *dataSet(), QStringLiteral("ID_People"), *dm1.TrWorking,
                           QStringLiteral("ID_People"), QStringLiteral("People"));
    auto *performer = new QHBoxLayout;
    performer->addWidget(cbPeople, 1);
    performer->addWidget(staffButton(QStringLiteral("Список сотрудников"), QStringLiteral("ID_People")));
    form()->addRow(QStringLiteral("Виконавець"), performer);
    cbObject = new QComboBox(this);
    cbObject->setObjectName(QStringLiteral("cbObject"));
    // The parcel can only be one of the agreement's own parcels in TbAgrObject, listed by address,
    // so a parcel must exist before a service can point to it.
    binders()->lookupCombo(cbObject, *dataSet(), QStringLiteral("ID_AgrObject"), *dm1.TbAgrObject,
                           QStringLiteral("ID_AgrObject"), QStringLiteral("Address"));
    form()->addRow(QStringLiteral("Земельна ділянка"), cbObject);
    edNote = new QLineEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setMaxLength(250);
    binders()->lineEdit(edNote, *dataSet(), QStringLiteral("NOTE"));
    form()->addRow(QStringLiteral("Коментарі"), edNote);
    finishLayout();
    // The end date follows the start date in tab order.
    setTabOrder(DateFirst, DateLast);
    resize(520, sizeHint().height());
}

QWidget *TNewAgrService::firstFocus() const
{
    return DateFirst->dateEdit();
}

QWidget *TNewAgrService::missingBox() const
{
    return DateFirst;
}

// An empty string tells the base class nothing is missing. The start date is the only required
// field, and missingBox names the same box.
QString TNewAgrService::missingField() const
{
    if (!DateFirst->isChecked())
        return QStringLiteral("Перед тем, как сохранить необходимо заполнить поле \"Дата передачі в роботу\" !");
    return {};
}

// The list shows the kind and the performer as typed and chosen, without a lookup.
void TNewAgrService::writeExtra()
{
    dataSet()->fieldByName(QStringLiteral("NameTypeWork")).setValue(cbType->currentText());
    dataSet()->fieldByName(QStringLiteral("NamePeople")).setValue(cbPeople->currentText());
}

namespace {
// One window is kept and reused for every service of every agreement.
ui::SingleWindow<TNewAgrService> g_service;
}

TNewAgrService *NewAgrService(QWidget *parent)
{
    return g_service.get(parent);
}
