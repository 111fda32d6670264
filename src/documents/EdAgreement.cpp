// The invoice editor's window: showing the record, closing, and the detail grids' delete and
// document commands. Its layout is built in EdAgreementLayout.cpp, its customer tab works in
// EdAgreementCustomer.cpp.
#include "documents/EdAgreement.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QListWidget>
#include <QShowEvent>
#include <QToolButton>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/dialect/SqlDialect.h"
#include "documents/EdAgreementRecord.h"
#include "documents/EditorParts.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;
using namespace agreement_editor;

// These hooks stay empty until the main window assigns them; every command that uses one checks it
// first, as abListEventClick does.
std::function<void(QWidget *)> TNewAgreement::openHistory;
std::function<bool(QWidget *)> TNewAgreement::choosePerson;
std::function<bool(QWidget *)> TNewAgreement::chooseFirmFromList;
std::function<bool(QWidget *)> TNewAgreement::chooseBank;

TNewAgreement::TNewAgreement(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewAgreement"));
    // This is the default handler; tests can replace it with their own.
    openDocument = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    m_binders = editorparts::reportingBinders(this);
    buildWindow();
    ui::bindHelpKey(this, ui::HelpTopic::Score);
}

TNewAgreement::~TNewAgreement() = default;

// Any exception from the step is shown as a message instead of escaping into Qt's event loop, so
// the window stays open.
void TNewAgreement::runSafely(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        ui::showCurrentException(this);
    }
}
// ---------------------------------------------------------------------------------------------
// Showing and closing

void TNewAgreement::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show that the program triggers reloads the window; a show coming from the window
    // system, such as restoring after a minimise, does not. The application-wide filter is removed
    // again in FormClose.
    if (!event->spontaneous()) {
        runSafely([this] { FormShow(); });
        qApp->installEventFilter(this);
    }
}

void TNewAgreement::FormShow()
{
    // The record is bound first, since the steps below read it through record() and the binders.
    bindRecord();
    // Numbers given during an earlier opening must not be checked again at the next save.
    m_givenNumbers.clear();
    PageControl1->setCurrentWidget(tsScore);
    edSumFull->setFocus();
    // Any hint other than "New" or "Edit" keeps the previous title.
    if (m_hint == QLatin1String("New"))
        setWindowTitle(QStringLiteral("Створення нового рахунку та угоди на виконання послуг"));
    else if (m_hint == QLatin1String("Edit"))
        setWindowTitle(QStringLiteral("Зміна існуючого рахунку та угоди на виконання послуг"));
    lbUserName->clear();
    PanelListUsers->hide();
    LookupControl = nullptr;
    m_binders->refresh();
    // The "printed" button is on only when Flag equals TDM1::PrintedFlag().
    tbPrinted->setChecked(text(DM1()->QbAgreement, "Flag") == TDM1::PrintedFlag());
    setDatePickers();
    fillTypeCombo(cbTypeAgreement, DM2()->TbTypeAgreement, QStringLiteral("ID_TypeAgreement"), QStringLiteral("TypeAgreement"));
    fillTypeCombo(cbTypeAgrState, DM2()->TbTypeAgrState, QStringLiteral("ID_TypeAgrState"), QStringLiteral("TypeAgrState"));
    // The customer kind is remembered before ShowCustomer fills the customer tab.
    m_lastKind = intColumn("Cust_TypeUser");
    ShowCustomer(true);
    ShowCustRepresentative();
    ShowCustBank();
}

void TNewAgreement::setDatePickers()
{
    // The pickers are not bound. Each one gets the date part of its column, or an empty date when
    // the value is null or invalid.
    for (const auto &[picker, field] : std::as_const(m_datePickers)) {
        const QDateTime value = record().fieldByName(field).value().toDateTime();
        picker->setValue(value.isValid() ? value.date() : QDate());
    }
}

// The shown name is found by the record's ID in the types set; it stays empty when the ID is null
// or unknown. The choices come from the table, sorted with the dialect's Ukrainian collation.
void TNewAgreement::fillTypeCombo(QComboBox *combo, DataSet *types, const QString &idField, const QString &table)
{
    QString name;
    const QVariant id = record().fieldByName(idField).value();
    if (!id.isNull() && types->locate(idField, id))
        name = types->fieldByName(QStringLiteral("Name")).asString();
    QStringList names;
    DM2()->SqlToStrings(QStringLiteral("Select '', Name From %1 Order By %2")
                            .arg(table, DM2()->connection().dialect().collateUkrainian(QStringLiteral("Name"))),
                        names);
    // The blocker keeps clearing and refilling from firing the combo's change handlers.
    QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(names);
    combo->setEditText(name);
}

void TNewAgreement::done(int result)
{
    // The window stays open when closing is refused here, or when the estimate's rows can neither
    // be stored nor given up.
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    // The estimate's rows are stored as they are typed, whichever way the editor closes (one that
    // cannot be is given up only when the user agrees).
    if (!ui::storeTypedGridsOrAsk(this))
        return;
    // FormClose runs before QDialog::done, so the filter is removed and the record settled before
    // exec() returns.
    FormClose();
    QDialog::done(result);
}

void TNewAgreement::FormClose()
{
    qApp->removeEventFilter(this);
    PanelListUsers->hide();
    // A null record set is passed when the data module is already gone.
    editorparts::settleOnClose(m_hint, DM1() ? DM1()->QbAgreement : nullptr, {"Cancel"});
}

void TNewAgreement::SpeedButton1Click()
{
    // The hint becomes "Ok" only after a successful save; after a refusal the window stays open.
    if (SaveAgreement()) {
        m_hint = QStringLiteral("Ok");
        accept();
    }
}

void TNewAgreement::SpeedButton2Click()
{
    editorparts::cancelAndReject(this, m_hint, *DM1()->QbAgreement);
}

void TNewAgreement::abListEventClick()
{
    if (openHistory)
        openHistory(this);
}

// ---------------------------------------------------------------------------------------------
// Detail commands

void TNewAgreement::deleteDetail(DataSet *set, const QString &question)
{
    // Does nothing on a closed or empty set. Only the current row is removed, and only when the
    // user answers Ok.
    if (!set->isActive() || set->isEmpty())
        return;
    if (ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) == ui::Answer::Ok)
        set->remove();
}

void TNewAgreement::MenuItem3Click()
{
    DataSet *set = DM1()->TbAgrObject;
    if (set->isActive() && !set->isEmpty())
        deleteDetail(set, QStringLiteral("Ви впевнені, що бажаєте видалити об`єкт, який знаходиться за адресою - ")
                              + text(set, "Address") + QStringLiteral(" ?"));
}

void TNewAgreement::nUserDelClick()
{
    DataSet *set = DM1()->TbAgrUser;
    if (set->isActive() && !set->isEmpty())
        deleteDetail(set, QStringLiteral("Ви впевнені, що бажаєте видалити суб`єкт права - ") + text(set, "NameUser")
                              + QStringLiteral(" ?"));
}

void TNewAgreement::nServiceDelClick()
{
    DataSet *set = DM1()->TbAgrService;
    if (set->isActive() && !set->isEmpty())
        deleteDetail(set, QStringLiteral("Ви впевнені, що бажаєте видалити виконання робіт - ") + text(set, "NameTypeWork")
                              + QStringLiteral(" ?"));
}

void TNewAgreement::nDeleteListDocClick()
{
    DataSet *set = DM1()->TbAgrDoc;
    if (set->isActive() && !set->isEmpty())
        deleteDetail(set, QStringLiteral("Вы уверены, что хотите удалить принятый документ от ")
                              + set->fieldByName(QStringLiteral("DateTake")).displayText() + QStringLiteral(" ?"));
}

void TNewAgreement::nDeleteVisitClick()
{
    DataSet *set = DM1()->TbAgrVisit;
    if (set->isActive() && !set->isEmpty())
        deleteDetail(set, QStringLiteral("Вы уверены, что хотите удалить посищение от ")
                              + set->fieldByName(QStringLiteral("DateInput")).displayText() + QStringLiteral(" ?"));
}

void TNewAgreement::N5Click()
{
    DataSet *set = DM1()->TbAgrDoc;
    if (!set->isActive() || set->isEmpty())
        return;
    set->edit();
    // Sets DateTake to today at midnight and posts it at once, without asking.
    set->fieldByName(QStringLiteral("DateTake")).setValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    set->post();
}

// The attached document opens with the desktop's handler for its type, never as a program: only
// an existing regular file is handed over, a relative name taken from the working folder.
void TNewAgreement::MenuItem8Click()
{
    DataSet *set = DM1()->TbAgrDoc;
    if (!set->isActive() || set->isEmpty())
        return;
    const QString name = text(set, "AttachDoc").trimmed();
    // A name without a dot is ignored without any message.
    if (!name.contains(QLatin1Char('.')))
        return;
    const QString file = editorparts::documentFile(name);
    // An empty result means no existing file was found.
    if (file.isEmpty()) {
        ui::messageBox(QStringLiteral("Файл ") + name + QStringLiteral(" - не знайдено !"), ui::Icon::Warning,
                       ui::Buttons::Ok, {}, this);
        return;
    }
    openDocument(QUrl::fromLocalFile(file));
}

namespace {
ui::SingleWindow<TNewAgreement> g_newAgreement;
}

// Every caller gets the same window; DestroyNewAgreement frees it.
TNewAgreement *NewAgreement(QWidget *parent)
{
    return g_newAgreement.get(parent);
}

void DestroyNewAgreement()
{
    g_newAgreement.destroy();
}
