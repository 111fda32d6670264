// The main window: making it, showing and activating it with the user's rights, its memo boxes,
// the status bar and closing. Its layout is in FMainLayout.cpp, what the registers do in
// FMainRegisters.cpp, the menus in FMainMenus.cpp and the commands in FMainCommands.cpp.
#include "FMain.h"
#include "FMainRegister.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

#include "core/FAbout.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "db/dialect/SqlDialect.h"
#include "directories/FAdmin.h"
#include "directories/FNewForAll.h"
#include "directories/DecisionLists.h"
#include "directories/ListForm.h"
#include "directories/DirectoryChoosers.h"
#include "directories/KuatuLists.h"
#include "documents/FSelect.h"
#include "documents/LstSelect.h"
#include "directories/SimpleLists.h"
#include "documents/AgrDetailEditor.h"
#include "documents/EdAgreement.h"
#include "documents/EdAgrObject.h"
#include "documents/EdAgrUser.h"
#include "documents/LstObjUser.h"
#include "documents/EdPayment.h"
#include "documents/EdTaxBlank.h"
#include "directories/StreetLists.h"
#include "directories/UsesLists.h"
#include "documents/FSeekScore.h"
#include "documents/EdParam.h"
#include "directories/CatalogLists.h"
#include "directories/TemplateLists.h"
#include "directories/TemplateSetLists.h"
#include "journal/FInfo.h"
#include "journal/FListEvent.h"
#include "journal/frxZovLib.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SystemInfo.h"
#include "report/ReportError.h"

using namespace fmain;

namespace {
TMain *g_main = nullptr;
const QString kProgramKey = QStringLiteral("\\SOFTWARE\\Tavo2");
}  // namespace

TMain *Main()
{
    return g_main;
}

const char *const TMain::kWebAddress = "https://tavo2.example.org";
const char *const TMain::kSupportMail = "support@tavo2.example.org";

QString TMain::printedFlag()
{
    return TDM1::PrintedFlag();
}

TMain::TMain(const TAbout &about, QWidget *parent) : QMainWindow(parent)
{
    if (!g_main)
        g_main = this;
    resize(1024, 700);
    setWindowState(Qt::WindowMaximized);
    FormCreate(about);
    buildWindow();
    // The agreement editor's history button shows the change log of the current agreement.
    TNewAgreement::openHistory = [](QWidget *) {
        TListEvent *history = ListEvent();
        history->Mode = QStringLiteral("agreement");
        history->exec();
    };
    // The persons, firms and banks lists, as the editors choose from them.
    InstallFirmStaffChoosers(this);
    TNewAgreement::choosePerson = [this](QWidget *) { return ChoosePerson(this); };
    TNewAgreement::chooseFirmFromList = [this](QWidget *) { return ChooseFirm(this); };
    TNewAgreement::chooseBank = [this](QWidget *) { return ChooseBank(this); };
    TAgrDetailEditor::chooseStaff = [this](QWidget *) { return ChooseStaff(this); };
    // The subject-of-right and parcel editors choose from these lists; the land-object list
    // searches through the shared quick-search box.
    const auto selectFrom = [](ListForm *list) {
        list->setHint(QStringLiteral("Select"));
        list->exec();
        return list->hint() == QLatin1String("Ok");
    };
    TNewAgrUser::chooseTypePerson = [this, selectFrom](QWidget *) {
        return selectFrom(SimpleList(SimpleListKind::TypePerson, this));
    };
    TNewAgrUser::chooseDecision = [this, selectFrom](QWidget *) { return selectFrom(DecisionList(this)); };
    TNewAgrObject::chooseUses = [this, selectFrom](QWidget *) { return selectFrom(UsesList(this)); };
    TListObjUser::opensQuickSearch = [](QChar c) { return TNewForAll::opensOn(c); };
    TListObjUser::quickSearch = [this](QWidget *caller, const QString &caption, QString &text) {
        // Shown over the list that asks: parented to the main window, the box brought the main
        // window up over the list and the editors under it.
        return TNewForAll::ask(this, caller, caption, text, caller ? caller : this);
    };
    TNewPayment::openHistory = [](QWidget *) {
        TListEvent *history = ListEvent();
        history->Mode = QStringLiteral("agrpay");
        history->exec();
    };
    TNewPayment::choosePerson = [this](QWidget *) { return ChoosePerson(this); };
    TNewPayment::chooseFirm = [this](QWidget *) { return ChooseFirm(this); };
    TNewPayment::chooseBank = [this](QWidget *) { return ChooseBank(this); };
    TNewTaxBlank::openHistory = [](QWidget *) {
        TListEvent *history = ListEvent();
        history->Mode = QStringLiteral("agrtax");
        history->exec();
    };
    TNewTaxBlank::choosePerson = [this](QWidget *) { return ChoosePerson(this); };
    TNewTaxBlank::chooseFirm = [this](QWidget *) { return ChooseFirm(this); };
    // Report scripts' Evaluate runs in the report being prepared (or a fresh script of it); a
    // script error gives its text, as the function promises.
    FrxZovLib().setEvaluator([this](const QString &text) -> QVariant {
        try {
            return frxReport.evaluate(text);
        } catch (const report::ScriptError &e) {
            return e.scriptMessage();
        }
    });
}

TMain::~TMain()
{
    FrxZovLib().setEvaluator({});
    // The lists and the search window hold data sets of the modules, which go after this window.
    DestroySimpleLists();
    DestroyKuatuLists();
    DestroyStreetList();
    DestroyUsesLists();
    DestroyDecisionLists();
    DestroyPersonFirmLists();
    DestroyAdministration();
    TNewAgreement::choosePerson = {};
    TNewAgreement::chooseFirmFromList = {};
    TNewAgreement::chooseBank = {};
    TNewAgreement::chooseWorkTemplate = {};
    TNewAgreement::chooseDocTemplate = {};
    TAgrDetailEditor::chooseStaff = {};
    TNewAgrUser::chooseTypePerson = {};
    TNewAgrUser::chooseDecision = {};
    TNewAgrObject::chooseUses = {};
    TListObjUser::opensQuickSearch = {};
    TListObjUser::quickSearch = {};
    TNewPayment::choosePerson = {};
    TNewPayment::chooseFirm = {};
    TNewPayment::chooseBank = {};
    TNewPayment::openHistory = {};
    DestroyNewPayment();
    TNewTaxBlank::choosePerson = {};
    TNewTaxBlank::chooseFirm = {};
    TNewTaxBlank::openHistory = {};
    DestroyNewTaxBlank();
    TSelect::chooseFirm = {};
    TListSelect::printList = {};
    delete SeekScore();
    DestroyNewAgreement();
    DestroyEditParam();
    DestroyTemplateLists();
    DestroyTemplateSetLists();
    DestroyCatalogLists();
    // The grids, their models and binders go before the register descriptions their
    // connections point into.
    delete takeCentralWidget();
    qDeleteAll(m_registers);
    if (g_main == this)
        g_main = nullptr;
}

QString TMain::caption() const
{
    return QStringLiteral("Kalmiro ") + Version + QLatin1Char(' ') + Edition;
}

void TMain::FormCreate(const TAbout &about)
{
    WorkDir = QDir::currentPath();
    const QString stored = RegReadString(HKEY_LOCAL_MACHINE, kProgramKey, QStringLiteral("PathReports"), {}).trimmed();
    PathReports = stored.isEmpty() ? WorkDir + QStringLiteral("/Reports") : stored;
    if (PathReports.endsWith(QLatin1Char('\\')) || PathReports.endsWith(QLatin1Char('/')))
        PathReports.chop(1);
    Version = about.Version;
    Edition = about.Edition;
    setWindowTitle(caption());
}

QString TMain::GetKuatuPlace(const QString &code)
{
    TDM2 *dm2 = DM2();
    return dm2 ? dm2->KuatuPlaceText(code) : QString();
}

// ---------------------------------------------------------------------------------------------
// Showing, activation, rights

void TMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TMain::FormShow()
{
    setWindowTitle(caption());
    InstallKuatuChooser(this);   // the data module exists by now
    bindRegisters();
    applyRights();
    for (Register *reg : std::as_const(m_registers))
        layoutSortStrip(*reg);
    DBGridAgreement->setFocus();
}

// The registers are bound once the business module exists; the window itself is made before it.
void TMain::bindRegisters()
{
    if (m_bound || !DM1())
        return;
    m_bound = true;
    for (Register *reg : std::as_const(m_registers)) {
        reg->set = reg->dataSetOf(*DM1());
        reg->model = new ds::DataSetModel(reg->set, reg->grid);
        reg->model->setColumns(reg->columns);
        reg->view = new ds::DataSetView(reg->grid, reg->model, reg->grid);
        reg->view->setMultiSelect(reg->multiSelect);
        for (int i = 0; i < reg->details.size(); ++i) {
            auto *binder = new ds::LineEditBinder(*reg->set, reg->details[i].field, reg->detailBoxes[i]);
            binder->setWritable(false);
        }
        if (reg->memo) {
            reg->memoBinder = new ds::MemoBinder(*reg->set, reg->memoField, *reg->memo);
            reg->memoBinder->setErrorHandler([this](const QString &message) { ui::showError(message, this); });
            (*reg->memo)->installEventFilter(this);
        }
        reg->view->setTypingHandler([this, reg](QChar key) { runSafely([&] { quickSearch(*reg, key); }); });
    }
}

// A comment typed into a register's memo is stored as soon as the user leaves it: otherwise it
// would wait for the record to move, and be lost when the window closes first.
bool TMain::postPendingEdits()
{
    bool allPosted = true;
    for (Register *reg : std::as_const(m_registers)) {
        if (!reg->set)
            continue;
        try {
            if (reg->memoBinder)
                reg->memoBinder->commit();
            if (reg->set->isEditing())
                reg->set->post();
        } catch (...) {
            allPosted = false;
            ui::showCurrentException(this);
            // The register shows the database again rather than a change that cannot be stored.
            try {
                if (reg->set->isEditing())
                    reg->set->cancel();
            } catch (...) {
            }
        }
    }
    return allPosted;
}

void TMain::applyMemoRights()
{
    for (Register *reg : std::as_const(m_registers)) {
        if (reg->memoBinder)
            reg->memoBinder->setWritable(DM1() && DM1()->Right(reg->noteRule));
    }
}

ds::DataSetView *TMain::registerView(int tab) const
{
    const Register *reg = m_registers.value(tab);
    return reg ? reg->view : nullptr;
}

bool TMain::registerHasRows(int tab) const
{
    const Register *reg = m_registers.value(tab);
    return reg && reg->set && reg->set->isActive() && reg->set->recordCount() > 0;
}

void TMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        runSafely([this] { FormActivate(); });
}

void TMain::FormActivate()
{
    if (!DM2())
        return;
    QStringList names;
    const db::SqlDialect &dialect = DM2()->ADOConnection.connection().dialect();
    DM2()->SqlToStrings(QStringLiteral("Select '', Name From TypeAgrState Order By ") + dialect.collateUkrainian(QStringLiteral("Name")),
                        names);
    // The typed or chosen state stays in the box while its list is read again.
    const QString text = cbTypeState->currentText();
    QSignalBlocker quiet(cbTypeState);
    cbTypeState->clear();
    cbTypeState->addItems(names);
    cbTypeState->setEditText(text);
}

// ---------------------------------------------------------------------------------------------
// Status bar, errors, closing

bool TMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_postingPending
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
        for (Register *reg : std::as_const(m_registers)) {
            if (reg->memo && watched == *reg->memo) {
                QScopedValueRollback<bool> posting(m_postingPending, true);
                postPendingEdits();
                break;
            }
        }
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == StatusBar1 || watched->parent() == StatusBar1)
        && !m_statusPanels.isEmpty()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const QPoint at = static_cast<QWidget *>(watched)->mapTo(StatusBar1, mouse->position().toPoint());
        StatusBar1MouseUp(at.x() - m_statusPanels.first()->mapTo(StatusBar1, QPoint()).x());
        return false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMain::StatusBar1MouseUp(int x)
{
    // The panels lie side by side; a panel's first pixel column opens nothing.
    const auto within = [this, x](int panel) {
        int left = 0;
        for (int i = 0; i < panel; ++i)
            left += m_statusPanels.at(i)->width() + kStatusPanelGap;
        return x > left && x < left + m_statusPanels.at(panel)->width();
    };
    TInfo *info = EnsureInfo(this, Version, Edition);
    if (within(0))
        info->OpenUrl(QString::fromLatin1(kWebAddress));
    else if (within(1))
        info->SendMail(QString::fromLatin1(kSupportMail), QStringLiteral("Re: TAVO v.") + Version + QLatin1Char(' ') + Edition,
                       QStringLiteral("Admin"));
}

void TMain::runSafely(const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

void TMain::closeEvent(QCloseEvent *event)
{
    FormClose(event);
}

void TMain::FormClose(QCloseEvent *event)
{
    {
        QScopedValueRollback<bool> posting(m_postingPending, true);
        if (!postPendingEdits()) {
            event->ignore();
            return;
        }
    }
    if (ui::messageBox(QStringLiteral("Вы уверены, что хотите выйти из программы ?"), ui::Icon::Question,
                       ui::Buttons::OkCancel, {}, this)
        != ui::Answer::Ok) {
        event->ignore();
        return;
    }
    // The stored version moves on only after this run's upgrade succeeded, so that a failed or
    // missing upgrade is tried again at the next start.
    if (DM2() && DM2()->UpgradeSucceeded)
        RegWriteString(HKEY_LOCAL_MACHINE, kProgramKey, QStringLiteral("Version"), Version);
    event->accept();
}
