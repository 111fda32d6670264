// The main window's menu bar, the pop-up menus of its three grids and the gating of every command
// by the user's rights. All menu construction lives here: a change that builds a window wires
// the item that opens it with wireCommand() in buildMenus(), in the place its menu already has.
#include "FMain.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QToolButton>

#include "core/FSetup.h"
#include "data/register/RegisterModule.h"
#include "directories/SimpleLists.h"
#include "journal/FExportZOV5.h"
#include "journal/FInfo.h"
#include "journal/ImportTavo1.h"
#include "journal/PriceBookExchange.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/PopupMenu.h"
#include "directories/KuatuLists.h"
#include "directories/ListRules.h"
#include "directories/StreetLists.h"
#include "documents/EdAgreement.h"
#include "documents/FSelect.h"
#include "documents/LstSelect.h"
#include "platform/ui/FileDialogs.h"
#include "report/ReportDesigner.h"
#include "directories/CatalogLists.h"
#include "directories/ListForm.h"
#include "directories/SrvDetailLists.h"
#include "directories/TemplateLists.h"
#include "directories/TemplateSetLists.h"
#include "directories/BankLists.h"
#include "directories/FirmLists.h"
#include "directories/PeopleLists.h"
#include "directories/StaffLists.h"
#include "directories/FAdmin.h"

namespace {

// The whole menu "Друк", and the period reports within it.
constexpr int kPrintMenuRule = 73;
// Rule 73 gates the whole menu action in applyRights(). An item carrying rule 74 inside that menu
// is reachable only with both rights. On the control bar, applyRights() adds the rule 73 check to
// the period report actions itself.
constexpr int kPeriodReportRule = 74;

// Runs a command when the grid's rows area is double-clicked, also where it shows no row (an
// empty register creates on a double-click).
class DoubleClickFilter : public QObject {
public:
    // The filter is parented to the grid, so it is deleted with the grid. The command is stored
    // and called with no arguments on each double-click.
    DoubleClickFilter(QObject *parent, std::function<void()> command) : QObject(parent), m_command(std::move(command)) {}

protected:
    // The filter is installed on the viewport, so only double-clicks on the rows area reach it,
    // not those on the headers. Returning true swallows the event, so the view's own double-click
    // handling never runs. Every other event goes to the base class, which lets it through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            m_command();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // buildMenus() has already wrapped this in runSafely, so whatever the handler throws is dealt
    // with there rather than in the event loop.
    std::function<void()> m_command;
};

}  // namespace

// Adds the item, records its rule and disables it through gate(). It wires the item only when a
// command is given. An item built without a command never enters m_wired, so applyRights() keeps
// it disabled whatever rights the user has.
QAction *TMain::menuItem(QMenu *menu, const QString &caption, int rule, std::function<void()> command)
{
    QAction *item = menu->addAction(caption);
    gate(item, rule);
    if (command)
        wireCommand(item, std::move(command));
    return item;
}

// Every gated item starts disabled, so nothing is clickable until applyRights() has checked the
// rights.
void TMain::gate(QAction *item, int rule)
{
    m_itemRule.insert(item, rule);
    item->setEnabled(false);
}

// Each trigger runs the command through runSafely. Wire each item once: every call adds one more
// connection, and two connections would run the command twice per click. applyRights() runs after
// every wiring, so the item is enabled at once when its rule allows.
void TMain::wireCommand(QAction *item, std::function<void()> command)
{
    // Only an item never gated gets rule 0, which applyRights() always allows. A rule set earlier
    // by gate() is kept.
    if (!m_itemRule.contains(item))
        m_itemRule.insert(item, 0);
    m_wired.insert(item);
    // Passing this as the context object ends the connection when the main window is destroyed.
    // The command is moved into the lambda.
    connect(item, &QAction::triggered, this, [this, command = std::move(command)] { runSafely(command); });
    applyRights();
}

// Builds the menu bar, the three grid pop-ups, the control bar actions and the double-click
// filters. It also fills static hooks of TSelect, TListSelect and TNewAgreement with lambdas that
// capture this. The control bar buttons made by buildPrintPanel() must already exist, because
// printButton reads their icon, text and tooltip.
void TMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    // Returns a command rather than running it. Each call captures kind by value, so every item
    // opens its own simple list in "Edit" mode.
    const auto list = [this](SimpleListKind kind) {
        return [this, kind] { OpenSimpleList(kind, QStringLiteral("Edit"), this); };
    };

    // The three registers: create and change need the register's editor; delete needs none.
    mScore = bar->addMenu(QStringLiteral("Рахунки та угоди"));
    // Create, change and delete of each register share one rule: 70, 71 or 72. The grid pop-ups
    // below repeat these rules, so a menu-bar item and its pop-up twin are enabled together.
    mScoreNew = menuItem(mScore, QStringLiteral("Створити"), 70, [this] { mScoreNewClick(); });
    mScoreEdit = menuItem(mScore, QStringLiteral("Змінити"), 70, [this] { mScoreEditClick(); });
    mScoreDel = menuItem(mScore, QStringLiteral("Видалити"), 70, [this] { mScoreDelClick(); });

    mPayment = bar->addMenu(QStringLiteral("Платіжні доручення"));
    mPaymentNew = menuItem(mPayment, QStringLiteral("Створити"), 71, [this] { mPaymentNewClick(); });
    mPaymentEdit = menuItem(mPayment, QStringLiteral("Змінити"), 71, [this] { mPaymentEditClick(); });
    mPaymentDel = menuItem(mPayment, QStringLiteral("Видалити"), 71, [this] { nPaymentDelClick(); });

    mTaxBlank = bar->addMenu(QStringLiteral("Податкові накладні"));
    mTaxBlankNew = menuItem(mTaxBlank, QStringLiteral("Створити"), 72, [this] { mTaxBlankNewClick(); });
    mTaxBlankEdit = menuItem(mTaxBlank, QStringLiteral("Змінити"), 72, [this] { mTaxBlankEditClick(); });
    mTaxBlankDel = menuItem(mTaxBlank, QStringLiteral("Видалити"), 72, [this] { nTaxBlankDelClick(); });

    mSeek = bar->addMenu(QStringLiteral("Пошук"));
    // Rule 0: search is enabled as soon as it is wired. Its shortcuts use the default window
    // context, unlike the grid shortcuts further down.
    mFind = menuItem(mSeek, QStringLiteral("Знайти ..."), 0, [this] { mFindClick(); });
    mFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    mFindNext = menuItem(mSeek, QStringLiteral("Продовжити пошук"), 0, [this] { mFindNextClick(); });
    mFindNext->setShortcut(QKeySequence(Qt::Key_F3));

    // "Відбір" opens the selection window directly from the menu bar.
    mSelect = bar->addAction(QStringLiteral("Відбір"));
    gate(mSelect, 75);
    wireCommand(mSelect, [this] { EnsureSelect(this)->exec(); });
    // The widget argument is ignored, and the firm list is always parented to the main window. The
    // hook returns true only when the list ends with the Ok hint. Because it captures this, it is
    // valid only while the main window exists.
    TSelect::chooseFirm = [this](QWidget *) {
        ListForm *firms = FirmList(this);
        firms->setHint(QLatin1String(formmode::Edit));
        firms->exec();
        return firms->hint() == QLatin1String(formmode::Ok);
    };
    // Clearing PrintMark before the preview means printing the selection list never marks an
    // invoice as printed in frxReportAfterPrintReport().
    TListSelect::printList = [this](QWidget *parent) {
        PrintMark = false;
        loadTemplate(QStringLiteral("Список отобранных записей.fr3"));
        frxReport.showPreview(parent);
    };

    // "Друк": the whole menu needs rule 73, the statistical reports rule 74 as well.
    mPrint = bar->addMenu(QStringLiteral("Друк"));
    // The document items carry rule 0 because applyRights() disables the "Друк" menu action as a
    // whole when rule 73 is refused.
    mPrintAll = menuItem(mPrint, QStringLiteral("Комплект документов - 2 екземпляра "), 0, [this] { mPrintAllClick(); });
    mPrintAll->setShortcut(QKeySequence(Qt::Key_F2));
    mPrintScore = menuItem(mPrint, QStringLiteral("Рахунок"), 0, [this] { mPrintScoreClick(); });
    mPrintAgreement = menuItem(mPrint, QStringLiteral("Договір"), 0, [this] { mPrintAgreementClick(); });
    mPrintCost = menuItem(mPrint, QStringLiteral("Кошторис"), 0, [this] { mPrintCostClick(); });
    mPrintListObjects = menuItem(mPrint, QStringLiteral("Додаток з переліком об'єктів"), 0, [this] { mPrintListObjectsClick(); });
    mPrintAkt = menuItem(mPrint, QStringLiteral("Акт здачі-приймання робіт"), 0, [this] { mPrintAktClick(); });
    mPrint->addSeparator();
    mPrintTaxBlank = menuItem(mPrint, QStringLiteral("Податкова накладна"), 0, [this] { mPrintTaxBlankClick(); });
    // These four have no report behind them: they stay where the users know them, disabled,
    // so that a click never looks like a print that did nothing.
    N34 = menuItem(mPrint, QStringLiteral("Податкова накладна (печать выбранных)"), 0, nullptr);
    mPrint->addSeparator();
    // The invoices' period report and the tax-invoice register are the control bar's "Звіт" and
    // "Реєс."; the receipts report has no report behind it.
    N15 = menuItem(mPrint, QStringLiteral("Звіту про кількість наданих та оплачених рахунків"), kPeriodReportRule,
                   [this] { SpeedButton1Click(); });
    mScoreStat = menuItem(mPrint, QStringLiteral("Звіту про надходження коштів"), kPeriodReportRule, nullptr);
    N16 = menuItem(mPrint, QStringLiteral("Реєстру виданих податкових накладних"), kPeriodReportRule,
                   [this] { SpeedButton2Click(); });
    mPrint->addSeparator();
    // The template commands clear PrintMark, so previews and prints made from them never mark an
    // invoice.
    mOpenReport = menuItem(mPrint, QStringLiteral("Відкрити шаблон"), 0, [this] { mOpenReportClick(); });
    mOpenReport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    N32 = menuItem(mPrint, QStringLiteral("Змінити шаблон"), 0, [this] { N32Click(); });
    N32->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    N33 = menuItem(mPrint, QStringLiteral("Створити шаблон"), 0, [this] { N33Click(); });
    N33->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));

    // The control bar's buttons run the same commands; four of them share the menu's rule 73.
    const auto printButton = [this](QToolButton *button, int rule, std::function<void()> command) {
        auto *item = new QAction(button->icon(), button->text(), button);
        item->setToolTip(button->toolTip());
        gate(item, rule);
        wireCommand(item, std::move(command));
        button->setDefaultAction(item);
    };
    printButton(sbPrintAll, 0, [this] { mPrintAllClick(); });
    printButton(sbPrintScore, 73, [this] { mPrintScoreClick(); });
    printButton(sbPrintCost, 0, [this] { mPrintCostClick(); });
    printButton(sbPrintAgreement, 73, [this] { mPrintAgreementClick(); });
    printButton(sbPrintAkt, 73, [this] { mPrintAktClick(); });
    printButton(sbPrintListObjects, 73, [this] { mPrintListObjectsClick(); });
    printButton(sbPrintTaxBlank, 0, [this] { mPrintTaxBlankClick(); });
    printButton(SpeedButton1, kPeriodReportRule, [this] { SpeedButton1Click(); });
    printButton(SpeedButton2, kPeriodReportRule, [this] { SpeedButton2Click(); });
    // This holds both the menu and bar period-report actions. The menu ones are already
    // unreachable inside a disabled "Друк". The extra rule 73 check in applyRights() changes what
    // the user can reach only for the two bar actions.
    m_periodReports = {N15, mScoreStat, N16, SpeedButton1->defaultAction(), SpeedButton2->defaultAction()};
    // The printed mark follows a real print only, never a preview alone.
    connect(&frxReport, &report::Report::afterPrintReport, this,
            [this] { runSafely([this] { frxReportAfterPrintReport(); }); });

    // "Списки": "Структурних підрозділів" and "Розмірів оплати робіт та послуг" have no command.
    mData = bar->addMenu(QStringLiteral("Списки"));
    N41 = menuItem(mData, QStringLiteral("Збірників цін"), 0, [this] { RunCatalogDrillDown(this); });
    N47 = menuItem(mData, QStringLiteral("Параметрів"), 0, [this] {
        ListForm *kinds = TypeParameterList(this);
        kinds->setHint(QStringLiteral("Edit"));
        kinds->exec();
    });
    mData->addSeparator();
    N1 = menuItem(mData, QStringLiteral("Держав"), 0, list(SimpleListKind::Country));
    // Like list, it returns a command per level. Each command opens its territory list in "Edit"
    // mode.
    const auto territory = [this](TDM2::KuatuList level) {
        return [this, level] { OpenKuatuList(level, QStringLiteral("Edit"), this); };
    };
    N2 = menuItem(mData, QStringLiteral("Областей"), 0, territory(TDM2::KuatuList::Area));
    N5 = menuItem(mData, QStringLiteral("Районів"), 0, territory(TDM2::KuatuList::Region));
    N13 = menuItem(mData, QStringLiteral("Рад"), 0, territory(TDM2::KuatuList::Advice));
    N21 = menuItem(mData, QStringLiteral("Населених пунктів"), 0, territory(TDM2::KuatuList::Place));
    // Streets open in the ShowAll mode. Workers and bank accounts pass an empty mode, and the
    // other lists pass "Edit".
    N22 = menuItem(mData, QStringLiteral("Вулиць"), 0,
                   [this] { OpenStreetList(QLatin1String(formmode::ShowAll), this); });
    mData->addSeparator();
    N14 = menuItem(mData, QStringLiteral("Структурних підрозділів"), 0);
    N3 = menuItem(mData, QStringLiteral("Юридичних осіб"), 0, [this] { OpenFirmList(QStringLiteral("Edit"), this); });
    N7 = menuItem(mData, QStringLiteral("Фізичних осіб"), 0, [this] { OpenPeopleList(QStringLiteral("Edit"), this); });
    N23 = menuItem(mData, QStringLiteral("Працівників"), 0, [this] { OpenWorkingList(QString(), this); });
    N24 = menuItem(mData, QStringLiteral("Банковських рахунків"), 0, [this] { OpenBankscoresList(QString(), this); });
    mData->addSeparator();
    N10 = menuItem(mData, QStringLiteral("Банків"), 0, [this] { OpenBankList(QStringLiteral("Edit"), this); });
    N45 = menuItem(mData, QStringLiteral("Шаблони кошторисів"), 0, [this] { RunEstimateTemplates(this); });
    // The agreement editor's estimate reaches the catalog windows and the report component here.
    TNewAgreement::catalogWindows = {[](QWidget *parent) {
                                         ListForm *templates = EstimateTemplateList(parent);
                                         templates->setHint(QLatin1String(formmode::Select));
                                         templates->exec();
                                         return templates->hint() == QLatin1String(formmode::Ok);
                                     },
                                     [](QWidget *parent, const TNewAgreement::AddSection &add) { RunCatalogPicker(parent, add); },
                                     [](QWidget *parent) { RunCatalogDrillDown(parent); }};
    // The four hooks, in order: the reports folder, a file dialog opened there, a preview named
    // like the menu's agreement documents, and the designer. PathReports is read at each call
    // through this, so a changed folder takes effect without rebuilding. The preview and the
    // designer both clear PrintMark, so nothing printed from the agreement editor marks the
    // invoice.
    TNewAgreement::estimateReports = {
        [this] { return PathReports; },
        [this](QWidget *parent) {
            return ui::getOpenFileName(parent, QStringLiteral("Відкрити шаблон"), QStringLiteral("Шаблон FastReport (*.fr3)|*.fr3"),
                                       QStringLiteral("fr3"), PathReports);
        },
        [this](const QString &path, QWidget *parent) {
            PrintMark = false;
            frxReport.loadFromFile(path);
            frxReport.setDocumentName(agreementDocumentName(QFileInfo(path).fileName()));
            frxReport.showPreview(parent);
        },
        [this](const QString &path, QWidget *parent) {
            PrintMark = false;
            report::ReportDesigner::open(path, frxReport, parent, PathReports);
        }};
    N38 = menuItem(mData, QStringLiteral("Шаблони документів"), 0,
                   [this] { OpenTemplateSetList(TemplateSet::Documents, this); });
    N40 = menuItem(mData, QStringLiteral("Шаблони графіків робіт"), 0,
                   [this] { OpenTemplateSetList(TemplateSet::Works, this); });
    TNewAgreement::chooseWorkTemplate = [](QWidget *parent) { return ChooseTemplateSet(TemplateSet::Works, parent); };
    TNewAgreement::chooseDocTemplate = [](QWidget *parent) { return ChooseTemplateSet(TemplateSet::Documents, parent); };
    N12 = menuItem(mData, QStringLiteral("Розмірів оплати робіт та послуг"), 0);
    mData->addSeparator();
    N26 = menuItem(mData, QStringLiteral("Видів проїзду"), 0, list(SimpleListKind::TypeStreet));
    N27 = menuItem(mData, QStringLiteral("Видів населених пунктів"), 0, list(SimpleListKind::TypePlace));
    N8 = menuItem(mData, QStringLiteral("Видів посад працівників"), 0, list(SimpleListKind::TypeWorking));
    N9 = menuItem(mData, QStringLiteral("Видів підстав діяльності"), 0, list(SimpleListKind::TypeActivity));
    N39 = menuItem(mData, QStringLiteral("Видів состояния договорів"), 0, list(SimpleListKind::TypeAgrState));
    N25 = menuItem(mData, QStringLiteral("Видів форм власності підприємств"), 0, list(SimpleListKind::TypeFirm));
    N29 = menuItem(mData, QStringLiteral("Видів документів які засвідчують особу"), 0, list(SimpleListKind::TypeDoc));

    // "Імпорт" and "Експорт": the whole menus need rules 76 and 77.
    // Their items carry the menu's rule too, so that each item tells its own state.
    mImport = bar->addMenu(QStringLiteral("Імпорт"));
    // Rule 76 on both the menu and each item: a refused right greys the menu itself and each item
    // in it.
    MSExcel1 = menuItem(mImport, QStringLiteral("Рахунків та угод з MS Excel"), 76, [this] { MSExcel1Click(); });
    TAVO11 = menuItem(mImport, QStringLiteral("Даних з програмы TAVO 1"), 76, [this] { TImportTavo1::TAVO11Click(this); });
    N44 = menuItem(mImport, QStringLiteral("Збірників цін"), 76, [this] { TPriceBookExchange::N44Click(this); });

    mExport = bar->addMenu(QStringLiteral("Експорт"));
    mExportObjects = mExport->addMenu(QStringLiteral("Загального переліку объєктів"));
    N54 = menuItem(mExportObjects, QStringLiteral("за кадастровим номером"), 77, [this] { N54Click(); });
    N55 = menuItem(mExportObjects, QStringLiteral("за прізвищем"), 77, [this] { N55Click(); });
    N56 = menuItem(mExportObjects, QStringLiteral("за адресою"), 77, [this] { N56Click(); });
    N48 = menuItem(mExport, QStringLiteral("Збірників цін"), 77, [this] { TPriceBookExchange::N48Click(this); });
    // This is the only export command that captures nothing. It reaches the export form through
    // ExportZov5() at each call.
    ZOV521 = menuItem(mExport, QStringLiteral("Земельної ділянки до ZOV 5.2 "), 77, [] { ExportZov5()->Button1Click(); });

    // Administration checks rule 60 itself, with the credentials it asks for.
    mService = bar->addMenu(QStringLiteral("Сервіс"));
    N59 = menuItem(mService, QStringLiteral("Параметри"), 0, [this] { N59Click(); });
    N4 = menuItem(mService, QStringLiteral("Адміністрування"), 0, [this] { RunAdministration(this); });

    mHelp = bar->addMenu(QStringLiteral("?"));
    N19 = menuItem(mHelp, QStringLiteral("Помощь"), 0, [this] { ui::showHelp(ui::HelpTopic::Contents, this); });
    N19->setShortcut(QKeySequence(Qt::Key_F1));
    // The About window receives the main window's Version and Edition.
    N20 = menuItem(mHelp, QStringLiteral("О программе"), 0, [this] { EnsureInfo(this, Version, Edition)->exec(); });

    // The grids' pop-up menus; their shortcuts act while the grid has the focus.
    const auto popup = [](QTableView *grid) { return ui::attachPopupMenu(grid); };
    // The shortcut fires only while the grid or one of its children has the focus. Adding the
    // action to the grid is what keeps the key active while the pop-up menu is closed.
    const auto shortcut = [](QTableView *grid, QAction *item, const QKeySequence &keys) {
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        grid->addAction(item);
    };
    PopupAgreement = popup(DBGridAgreement);
    nScoreNew = menuItem(PopupAgreement, QStringLiteral("Створити"), 70, [this] { mScoreNewClick(); });
    nScoreEdit = menuItem(PopupAgreement, QStringLiteral("Змінити"), 70, [this] { mScoreEditClick(); });
    nScoreDel = menuItem(PopupAgreement, QStringLiteral("Видалити"), 70, [this] { mScoreDelClick(); });
    PopupAgreement->addSeparator();
    N36 = menuItem(PopupAgreement, QStringLiteral("Маркировка"), 0, [this] { N36Click(); });
    shortcut(DBGridAgreement, N36, QKeySequence(Qt::CTRL | Qt::Key_M));
    N37 = menuItem(PopupAgreement, QStringLiteral("Снять маркировку"), 0, [this] { N37Click(); });
    shortcut(DBGridAgreement, N37, QKeySequence(Qt::ALT | Qt::Key_M));
    PopupAgreement->addSeparator();
    // Creating a payment from an invoice needs the payment register's rule 71, not the invoice
    // rule 70. Creating a tax invoice from a payment below likewise needs rule 72.
    nCreatePayment = menuItem(PopupAgreement, QStringLiteral("Платіжне доручення"), 71, [this] { nCreatePaymentClick(); });
    shortcut(DBGridAgreement, nCreatePayment, QKeySequence(Qt::CTRL | Qt::Key_P));

    PopupPayment = popup(DBGrid2);
    nPaymentNew = menuItem(PopupPayment, QStringLiteral("Створити"), 71, [this] { mPaymentNewClick(); });
    nPaymentEdit = menuItem(PopupPayment, QStringLiteral("Змінити"), 71, [this] { mPaymentEditClick(); });
    nPaymentDel = menuItem(PopupPayment, QStringLiteral("Видалити"), 71, [this] { nPaymentDelClick(); });
    PopupPayment->addSeparator();
    nCreateTaxblank = menuItem(PopupPayment, QStringLiteral("Податкова накладна"), 72, [this] { nCreateTaxblankClick(); });
    shortcut(DBGrid2, nCreateTaxblank, QKeySequence(Qt::CTRL | Qt::Key_T));

    PopupTaxBlank = popup(DBGrid3);
    nTaxBlankNew = menuItem(PopupTaxBlank, QStringLiteral("Створити"), 72, [this] { mTaxBlankNewClick(); });
    nTaxBlankEdit = menuItem(PopupTaxBlank, QStringLiteral("Змінити"), 72, [this] { mTaxBlankEditClick(); });
    nTaxBlankDel = menuItem(PopupTaxBlank, QStringLiteral("Видалити"), 72, [this] { nTaxBlankDelClick(); });

    // Takes a member function pointer so each grid calls its own handler, wrapped in runSafely
    // like the menu commands.
    const auto doubleClick = [this](QTableView *grid, void (TMain::*command)()) {
        grid->viewport()->installEventFilter(
            new DoubleClickFilter(grid, [this, command] { runSafely([this, command] { (this->*command)(); }); }));
    };
    doubleClick(DBGridAgreement, &TMain::DBGridAgreementDblClick);
    doubleClick(DBGrid2, &TMain::DBGrid2DblClick);
    doubleClick(DBGrid3, &TMain::DBGrid3DblClick);
}

// Recomputes every recorded item from scratch. An item is enabled only when it is wired and its
// rule passes. Rule 0 always passes; any other rule passes only when DM1() is non-null and its
// Right() grants it, so before that every ruled item is disabled. Run it again whenever the rights
// change, because nothing else re-enables items.
void TMain::applyRights()
{
    const auto right = [](int rule) { return rule == 0 || (DM1() && DM1()->Right(rule)); };
    for (auto it = m_itemRule.cbegin(); it != m_itemRule.cend(); ++it)
        const_cast<QAction *>(it.key())->setEnabled(m_wired.contains(it.key()) && right(it.value()));
    // Whole menus gated by one rule.
    for (const auto &[menu, rule] : {std::pair{mPrint, kPrintMenuRule}, std::pair{mImport, 76}, std::pair{mExport, 77}}) {
        if (menu)
            menu->menuAction()->setEnabled(right(rule));
    }
    // The period reports sit in the menu "Друк": on the control bar they follow its rule as well.
    for (QAction *item : std::as_const(m_periodReports))
        if (item->isEnabled() && !right(kPrintMenuRule))
            item->setEnabled(false);
    // The comment memos change the register's record: only with the right of that register.
    applyMemoRights();
}
