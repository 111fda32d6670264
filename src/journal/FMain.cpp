#include "FMain.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QStringDecoder>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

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

namespace {
TMain *g_main = nullptr;
const QString kProgramKey = QStringLiteral("\\SOFTWARE\\Tavo2");

// Colours of the invoice rows.
const QColor kOverdue(255, 0, 0);
const QColor kDueSoon(255, 128, 0);
const QColor kTaken(190, 4, 200);
const QColor kPrinted(238, 249, 219);
// The classic active-caption gradient colour of the workstation the register was laid out for;
// the platform has no such system colour.
const QColor kDesktop = platform::desktopBackgroundColour();
const QColor kCaptionGradient(185, 209, 234);

// Pixels between the status bar's panels.
constexpr int kStatusPanelGap = 2;

// Days before its due date from which an invoice counts as overdue and is painted orange.
constexpr int kDueWarningDays = 5;

QToolButton *flatButton(const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// One register tab: its data set, grid, sort strip and detail panel.
struct TMain::Register {
    struct Sort {
        QToolButton **button;
        QString hint;
        QString order;
        int firstColumn;   // -1: the row indicator
        int lastColumn;
    };
    int tab = 0;
    QString keyField;
    QString table;
    std::function<ds::DataSet *(TDM1 &)> dataSetOf;
    QList<ds::GridColumn> columns;
    QList<Sort> sorts;
    int initialSort = 0;
    struct Detail {
        QString label;
        QString field;
        int row;   // boxes of one row stand side by side
    };
    QList<Detail> details;
    QString memoField;
    QPlainTextEdit **memo = nullptr;
    int noteRule = 0;
    bool multiSelect = false;
    bool indicator = false;
    QString digitCaption;
    QString otherCaption;
    // Quick search of the register's own hit list (payment orders, tax invoices).
    QString numberColumn;
    QString nameColumn;

    QTableView *grid = nullptr;
    QWidget *strip = nullptr;
    QButtonGroup *sortGroup = nullptr;
    ds::DataSet *set = nullptr;
    ds::DataSetModel *model = nullptr;
    ds::DataSetView *view = nullptr;
    QList<QLineEdit *> detailBoxes;
    ds::FieldBinder *memoBinder = nullptr;   // owned by the memo
};

namespace {

// Draws the invoice register's cells as the main window paints them.
class InvoiceDelegate : public QStyledItemDelegate {
public:
    InvoiceDelegate(TMain *main, QTableView *grid) : QStyledItemDelegate(grid), m_main(main), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const bool selected = (option->state & QStyle::State_Selected)
                              || (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == index.row());
        const InvoiceCellPaint paint = m_main->invoiceCellPaint(index.row(), index.column(), selected,
                                                                QDateTime::currentDateTime());
        option->font.setBold(paint.bold);
        option->font.setItalic(paint.italic);
        if (paint.text.isValid()) {
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText}) {
                option->palette.setColor(QPalette::Active, role, paint.text);
                option->palette.setColor(QPalette::Inactive, role, paint.text);
            }
        }
        if (paint.brush.isValid()) {
            if (option->state & QStyle::State_Selected) {
                option->palette.setColor(QPalette::Active, QPalette::Highlight, paint.brush);
                option->palette.setColor(QPalette::Inactive, QPalette::Highlight, paint.brush);
            } else {
                option->backgroundBrush = paint.brush;
            }
        }
    }

private:
    TMain *m_main;
    QTableView *m_grid;
};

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
        TNewForAll *box = TNewForAll::shared(this);
        // Shown over the list that asks: parented to the main window, the box brought the main
        // window up over the list and the editors under it.
        box->setParent(caller ? caller : this, box->windowFlags());
        box->setWindowTitle(caption);
        box->edit()->setText(text);
        box->exec();
        text = box->edit()->text();
        box->setParent(this, box->windowFlags());
        return box->hint() == QLatin1String("Ok");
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

// ---------------------------------------------------------------------------------------------
// Layout

void TMain::buildWindow()
{
    using ds::GridColumn;
    const Qt::Alignment centre = Qt::AlignHCenter;

    auto *invoices = new Register;
    invoices->tab = 0;
    invoices->keyField = QStringLiteral("ID_Agreement");
    invoices->table = QStringLiteral("Agreement");
    invoices->dataSetOf = [](TDM1 &d) { return d.QbAgreement; };
    invoices->columns = {GridColumn(QStringLiteral("Barcode"), QStringLiteral("Шрих-код"), 123).aligned(centre),
                         GridColumn(QStringLiteral("Score_Num"), QStringLiteral("Рахунок №"), 65).aligned(centre),
                         GridColumn(QStringLiteral("Score_Date"), QStringLiteral("Дата"), 90).aligned(centre),
                         GridColumn(QStringLiteral("Agreement_Num"), QStringLiteral("Угода №"), 65).aligned(centre),
                         GridColumn(QStringLiteral("Agreement_Date"), QStringLiteral("Дата"), 90).aligned(centre),
                         GridColumn(QStringLiteral("Termin_Date"), QStringLiteral("Термін здачі робіт"), 96).aligned(centre),
                         GridColumn(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 207).aligned(Qt::AlignLeft),
                         GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума дог."), 64).aligned(Qt::AlignRight),
                         GridColumn(QStringLiteral("Payment_Sum"), QStringLiteral("Сума опл."), 64).aligned(Qt::AlignRight)};
    invoices->sorts = {
        {&sbSortID, QStringLiteral("Сортування по порядку створення"), QStringLiteral("ID_Agreement"), -1, -1},
        {&sbSortCode, QStringLiteral("Сортування по порядку створення"), QStringLiteral("BarCode"), 0, 0},
        {&sbSortScore, QStringLiteral("Сортування по даті та номеру рахунка"), QStringLiteral("Score_Num"), 1, 2},
        {&sbSortAgreement, QStringLiteral("Сортування по даті та номеру угоди"),
         QStringLiteral("Agreement_Date, Agreement_Num"), 3, 4},
        {&sbSortTermin, QStringLiteral("Сортування по даті здачі роботи"), QStringLiteral("Termin_Date"), 5, 5},
        {&sbSortCustomer, QStringLiteral("Сортування по замовнику"), QStringLiteral("Cust_Name"), 6, 6},
        {&sbSortSumm, QStringLiteral("Сортування по сумі договору"), QStringLiteral("Summ"), 7, 7},
        {&sbSortPayment, QStringLiteral("Сортування по сумі оплати"), QStringLiteral("Payment_Sum"), 8, 8}};
    invoices->initialSort = 2;
    invoices->details = {{QStringLiteral("Рахунок"), QStringLiteral("Score_Date"), 0},
                         {QStringLiteral("номер"), QStringLiteral("Score_Num"), 0},
                         {QStringLiteral("Угода"), QStringLiteral("Agreement_Date"), 1},
                         {QStringLiteral("номер"), QStringLiteral("Agreement_Num"), 1},
                         {QStringLiteral("Замовник"), QStringLiteral("Cust_Name"), 2},
                         {QStringLiteral("Сума угоди"), QStringLiteral("Sum_Full"), 3},
                         {QStringLiteral("ПДВ"), QStringLiteral("Sum_PDV"), 3}};
    invoices->memoField = QStringLiteral("Note");
    invoices->memo = &DBMemoAgreement;
    invoices->noteRule = 70;
    invoices->multiSelect = true;
    invoices->indicator = true;
    invoices->digitCaption = QStringLiteral("Знайти рахунок/штрих-код");
    invoices->otherCaption = QStringLiteral("Знайти замовника");

    auto *payments = new Register;
    payments->tab = 1;
    payments->keyField = QStringLiteral("ID_AgrPay");
    payments->table = QStringLiteral("AgrPay");
    payments->dataSetOf = [](TDM1 &d) { return d.QbPayment; };
    payments->columns = {GridColumn(QStringLiteral("ID_AgrPay"), QStringLiteral("Код"), 33).aligned(centre),
                         GridColumn(QStringLiteral("PaymentDate"), QStringLiteral("Дата"), 68).aligned(centre),
                         GridColumn(QStringLiteral("Number"), QStringLiteral("Номер"), 65).aligned(centre),
                         GridColumn(QStringLiteral("Firm_Name"), QStringLiteral("Платник"), 371),
                         GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума"), 64),
                         GridColumn(QStringLiteral("Note"), QStringLiteral("Коментарі"), 394)};
    const QString byCreation = QStringLiteral("Сортування по порядку створення");
    const QString byDate = QStringLiteral("Сортування по даті платіжного доручення");
    const QString byNumber = QStringLiteral("Сортування по номеру платіжного доручення");
    const QString byPayer = QStringLiteral("Сортування по платнику");
    const QString bySum = QStringLiteral("Сортування по сумі");
    payments->sorts = {{&sbSortCode2, byCreation, QStringLiteral("ID_AgrPay"), 0, 0},
                       {&sbSortDate2, byDate, QStringLiteral("PaymentDate"), 1, 1},
                       {&sbSortNumber2, byNumber, QStringLiteral("Number"), 2, 2},
                       {&sbSortUser2, byPayer, QStringLiteral("Firm_Name"), 3, 3},
                       {&sbSortSumm2, bySum, QStringLiteral("Summ"), 4, 4}};
    payments->initialSort = 1;
    payments->details = {{QStringLiteral("Платіжне доручення"), QStringLiteral("PaymentDate"), 0},
                         {QStringLiteral("Номер"), QStringLiteral("Number"), 0},
                         {QStringLiteral("Платник"), QStringLiteral("Firm_Name"), 1},
                         {QStringLiteral("Сума"), QStringLiteral("Summ"), 2}};
    payments->memoField = QStringLiteral("Note");
    payments->memo = &DBMemoPayment;
    payments->noteRule = 71;
    payments->digitCaption = QStringLiteral("Знайти номер");
    payments->otherCaption = QStringLiteral("Знайти платника");
    payments->numberColumn = QStringLiteral("Number");
    payments->nameColumn = QStringLiteral("Firm_Name");

    auto *taxes = new Register;
    taxes->tab = 2;
    taxes->keyField = QStringLiteral("ID_AgrTax");
    taxes->table = QStringLiteral("AgrTax");
    taxes->dataSetOf = [](TDM1 &d) { return d.QbTaxBlank; };
    taxes->columns = {GridColumn(QStringLiteral("ID_AgrTax"), QStringLiteral("Код"), 33).aligned(centre),
                      GridColumn(QStringLiteral("DatePrint"), QStringLiteral("Дата"), 68).aligned(centre),
                      GridColumn(QStringLiteral("Number"), QStringLiteral("Номер"), 65).aligned(centre),
                      GridColumn(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 371),
                      GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума"), 64)};
    taxes->sorts = {{&sbSortCode3, byCreation, QStringLiteral("ID_AgrTax"), 0, 0},
                    {&sbSortDate3, byDate, QStringLiteral("DatePrint"), 1, 1},
                    {&sbSortNumber3, byNumber, QStringLiteral("Number"), 2, 2},
                    {&sbSortUser3, byPayer, QStringLiteral("Cust_Name"), 3, 3},
                    {&sbSortSumm3, bySum, QStringLiteral("Summ"), 4, 4}};
    taxes->initialSort = 1;
    taxes->details = {{QStringLiteral("Податкова накладна"), QStringLiteral("DatePrint"), 0},
                      {QStringLiteral("Номер"), QStringLiteral("Number"), 0},
                      {QStringLiteral("Замовник"), QStringLiteral("Cust_Name"), 1},
                      {QStringLiteral("Сума"), QStringLiteral("Summ"), 2}};
    taxes->multiSelect = true;
    taxes->digitCaption = QStringLiteral("Знайти номер");
    taxes->otherCaption = QStringLiteral("Знайти замовника");
    taxes->numberColumn = QStringLiteral("Number");
    taxes->nameColumn = QStringLiteral("Cust_Name");

    m_registers = {invoices, payments, taxes};

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    auto *controlBar = new QHBoxLayout;
    controlBar->addWidget(buildPrintPanel());
    controlBar->addWidget(buildFilterPanel(), 1);
    layout->addLayout(controlBar);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(buildRegister(*invoices), QStringLiteral("Рахунки та угоди"));
    PageControl1->addTab(buildRegister(*payments), QStringLiteral("Платіжні доручення"));
    PageControl1->addTab(buildRegister(*taxes), QStringLiteral("Податкові накладні"));
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        QScopedValueRollback<bool> posting(m_postingPending, true);
        postPendingEdits();
    });
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    DBGridAgreement = invoices->grid;
    DBGridAgreement->setObjectName(QStringLiteral("DBGridAgreement"));
    DBGridAgreement->setItemDelegate(new InvoiceDelegate(this, DBGridAgreement));
    DBGrid2 = payments->grid;
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid3 = taxes->grid;
    DBGrid3->setObjectName(QStringLiteral("DBGrid3"));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    auto *panels = new QWidget(StatusBar1);
    auto *panelLayout = new QHBoxLayout(panels);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(kStatusPanelGap);
    for (const auto &[text, width] : {std::pair{QString::fromLatin1(kWebAddress), 100},
                                      std::pair{QString::fromLatin1(kSupportMail), 100}, std::pair{QString(), 50}}) {
        auto *panel = new QLabel(text, panels);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(m_statusPanels.size()));
        panel->setFrameShape(QFrame::StyledPanel);
        // Never narrower than its address, whatever the font.
        panel->setFixedWidth(std::max(width, panel->sizeHint().width()));
        m_statusPanels << panel;
        panel->setCursor(text.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        panelLayout->addWidget(panel);
    }
    panelLayout->addStretch(1);
    StatusBar1->addWidget(panels, 1);
    StatusBar1->installEventFilter(this);
    panels->installEventFilter(this);
    setStatusBar(StatusBar1);

    buildMenus();
}

QWidget *TMain::buildFilterPanel()
{
    auto *panel = new QWidget(this);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(4, 2, 4, 2);
    sbFilterAll = flatButton(QStringLiteral("усі угоди"), {}, panel);
    sbFilterAll->setObjectName(QStringLiteral("sbFilterAll"));
    sbFilterDebt = flatButton(QStringLiteral("прострочені"), {}, panel);
    sbFilterDebt->setObjectName(QStringLiteral("sbFilterDebt"));
    sbFilterState = flatButton(QStringLiteral("за станом"), {}, panel);
    sbFilterState->setObjectName(QStringLiteral("sbFilterState"));
    auto *filterGroup = new QButtonGroup(panel);
    filterGroup->setExclusive(true);
    for (QToolButton *b : {sbFilterAll, sbFilterDebt, sbFilterState})
        filterGroup->addButton(b);
    sbFilterAll->setChecked(true);
    connect(sbFilterAll, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterAllClick(); }); });
    connect(sbFilterDebt, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterDebtClick(); }); });
    connect(sbFilterState, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterDebtClick(); }); });

    cbTypeState = new QComboBox(panel);
    cbTypeState->setObjectName(QStringLiteral("cbTypeState"));
    cbTypeState->setEditable(true);
    cbTypeState->setInsertPolicy(QComboBox::NoInsert);
    cbTypeState->setMinimumWidth(260);
    connect(cbTypeState, &QComboBox::activated, this, [this] { runSafely([this] { cbTypeStateClick(); }); });

    grid->addWidget(sbFilterAll, 0, 0);
    grid->addWidget(sbFilterDebt, 0, 1);
    grid->addWidget(sbFilterState, 0, 2);
    grid->addWidget(cbTypeState, 1, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    return panel;
}

QWidget *TMain::buildRegister(Register &reg)
{
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    reg.strip = new QWidget(page);
    reg.strip->setFixedHeight(14);
    reg.sortGroup = new QButtonGroup(reg.strip);
    reg.sortGroup->setExclusive(true);
    for (int i = 0; i < reg.sorts.size(); ++i) {
        auto *b = flatButton({}, reg.sorts[i].hint, reg.strip);
        b->setArrowType(Qt::DownArrow);
        b->setIconSize(QSize(8, 8));
        *reg.sorts[i].button = b;
        reg.sortGroup->addButton(b, i);
        connect(b, &QToolButton::clicked, this, [this] { runSafely([this] { sbSortCodeClick(); }); });
    }
    if (!reg.sorts.isEmpty())
        (*reg.sorts[reg.initialSort].button)->setChecked(true);
    layout->addWidget(reg.strip);

    reg.grid = new QTableView(page);
    reg.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    reg.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    reg.grid->verticalHeader()->setVisible(reg.indicator);
    if (reg.indicator)
        reg.grid->verticalHeader()->setFixedWidth(11);
    reg.grid->horizontalHeader()->setHighlightSections(false);
    // The selection stays visible when the grid loses focus.
    QPalette palette = reg.grid->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    reg.grid->setPalette(palette);
    connect(reg.grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this, &reg] { layoutSortStrip(reg); });
    connect(reg.grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, &reg] { layoutSortStrip(reg); });
    layout->addWidget(reg.grid, 1);

    auto *detail = new QWidget(page);
    auto *form = new QHBoxLayout(detail);
    form->setContentsMargins(4, 4, 4, 4);
    // A row holds one or two label-and-box pairs; a lone box spans the row.
    auto *boxes = new QGridLayout;
    for (int i = 0; i < reg.details.size(); ++i) {
        const Register::Detail &d = reg.details[i];
        const bool second = i > 0 && reg.details[i - 1].row == d.row;
        const bool alone = !second && (i + 1 >= reg.details.size() || reg.details[i + 1].row != d.row);
        auto *label = new QLabel(d.label, detail);
        auto *box = new QLineEdit(detail);
        box->setObjectName(d.field);
        box->setReadOnly(true);
        label->setBuddy(box);
        const int column = second ? 2 : 0;
        boxes->addWidget(label, d.row, column);
        boxes->addWidget(box, d.row, column + 1, 1, alone ? 3 : 1);
        reg.detailBoxes << box;
    }
    boxes->setColumnMinimumWidth(1, 110);
    boxes->setColumnMinimumWidth(3, 110);
    boxes->setRowStretch(reg.details.isEmpty() ? 0 : reg.details.last().row + 1, 1);
    form->addLayout(boxes);
    if (reg.memo) {
        auto *memoBox = new QVBoxLayout;
        memoBox->addWidget(new QLabel(QStringLiteral("Коментарі"), detail));
        *reg.memo = new QPlainTextEdit(detail);
        (*reg.memo)->setObjectName(reg.memoField);
        memoBox->addWidget(*reg.memo, 1);
        form->addLayout(memoBox, 1);
    } else {
        form->addStretch(1);
    }
    layout->addWidget(detail);
    return page;
}

void TMain::layoutSortStrip(Register &reg)
{
    QHeaderView *header = reg.grid->horizontalHeader();
    const int origin = reg.grid->frameWidth() + (reg.grid->verticalHeader()->isVisible() ? reg.grid->verticalHeader()->width() : 0);
    for (const Register::Sort &sort : std::as_const(reg.sorts)) {
        QToolButton *b = *sort.button;
        int left = 0, right = 0;
        if (sort.firstColumn < 0) {
            left = reg.grid->frameWidth();
            right = origin;
        } else {
            left = origin + header->sectionViewportPosition(sort.firstColumn);
            right = origin + header->sectionViewportPosition(sort.lastColumn) + header->sectionSize(sort.lastColumn);
        }
        b->setGeometry(left, 0, std::max(right - left, 4), reg.strip->height());
    }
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
// Sorting and filtering

void TMain::sbSortCodeClick()
{
    RefreshGrid();
}

void TMain::sbFilterAllClick()
{
    RefreshGrid();
}

void TMain::sbFilterDebtClick()
{
    RefreshGrid();
}

void TMain::cbTypeStateClick()
{
    if (cbTypeState->currentText().isEmpty())
        return;
    sbFilterState->setChecked(true);
    sbFilterDebtClick();
}

void TMain::RefreshGrid()
{
    const int tab = PageControl1->currentIndex();
    if (tab >= 0 && tab < m_registers.size())
        refreshRegister(*m_registers[tab]);
}

void TMain::refreshRegister(Register &reg)
{
    bindRegisters();
    ds::DataSet *set = reg.set;
    if (!set)
        return;
    qint64 remembered = 0;
    if (set->isActive() && set->recordCount() > 0)
        remembered = set->fieldByName(reg.keyField).value().toLongLong();
    set->close();

    QString text = QStringLiteral("Select *\nFrom ") + reg.table + QLatin1Char('\n');
    set->clearParams();
    if (reg.tab == 0) {
        if (sbFilterDebt->isChecked()) {
            // Overdue from five days before the due date on, whether completed or not.
            text += QStringLiteral("Where Termin_Date < :OverdueFrom\n");
            set->setParam(QStringLiteral("OverdueFrom"),
                          QDateTime(QDate::currentDate().addDays(kDueWarningDays), QTime(0, 0)));
        }
        if (sbFilterState->isChecked()) {
            ds::DataSet *states = DM2()->TbTypeAgrState;
            if (states->locate(QStringLiteral("Name"), cbTypeState->currentText(), ds::CaseInsensitive)) {
                text += QStringLiteral("Where ID_TypeAgrState = :State\n");
                set->setParam(QStringLiteral("State"), states->fieldByName(QStringLiteral("ID_TypeAgrState")).value());
            }
        }
    }
    const int sort = std::max(reg.sortGroup->checkedId(), 0);
    text += QStringLiteral("Order By ") + reg.sorts[sort].order;

    set->setSql(text);
    set->open();
    if (remembered > 0)
        set->locate(reg.keyField, remembered);
}

// ---------------------------------------------------------------------------------------------
// Painting the invoice rows

InvoiceCellPaint TMain::invoiceCellPaint(int viewRow, int column, bool selected, const QDateTime &now) const
{
    InvoiceCellPaint paint;
    Register *reg = m_registers.value(0);
    if (!reg || !reg->set || !reg->set->isActive() || viewRow < 0 || viewRow >= reg->set->viewRowCount())
        return paint;
    ds::DataSet &set = *reg->set;
    set.withRecord(viewRow, [&] {
        const double summ = set.fieldByName(QStringLiteral("Summ")).asFloat();
        const double paid = set.fieldByName(QStringLiteral("Payment_Sum")).asFloat();
        if (summ != 0 || paid != 0) {
            if (paid >= summ)
                paint.bold = true;
            else if (paid != 0)
                paint.italic = true;
        }
        const ds::Field &termin = set.fieldByName(QStringLiteral("Termin_Date"));
        if (!termin.displayText().trimmed().isEmpty()) {
            const QDateTime due = termin.value().toDateTime();
            if (now > due)
                paint.text = kOverdue;
            else if (now.addDays(kDueWarningDays) > due)
                paint.text = kDueSoon;
        }
        if (set.fieldByName(QStringLiteral("fComplite")).asBoolean())
            paint.text = kDesktop;
        if (set.fieldByName(QStringLiteral("fTake")).asBoolean())
            paint.text = kTaken;
        if (set.fieldByName(QStringLiteral("Flag")).asString() == printedFlag())
            paint.brush = selected ? kCaptionGradient : kPrinted;
        const int colour = set.fieldByName(QStringLiteral("Color")).asInteger();
        if (column == 0 && colour > 0) {
            // The stored colour is a Windows colour value: red in the low byte.
            paint.brush = selected ? kCaptionGradient
                                   : QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        }
        // A coloured text is lost on the dark selection colour: the current row of a painted
        // invoice takes the light one that printed rows take, so its colour still reads.
        if (selected && paint.text.isValid() && !paint.brush.isValid())
            paint.brush = kCaptionGradient;
    });
    return paint;
}

// ---------------------------------------------------------------------------------------------
// Quick search and the shared hit list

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

bool TMain::quickSearch(Register &reg, QChar key)
{
    if (!TNewForAll::opensOn(key))
        return false;
    bindRegisters();
    if (!reg.set)
        return false;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    TNewForAll *box = TNewForAll::shared(this);
    box->setWindowTitle(digit ? reg.digitCaption : reg.otherCaption);
    box->edit()->setText(QString(key));
    box->exec();
    if (box->hint() != QLatin1String("Ok"))
        return true;
    const QString text = box->edit()->text();
    // A miss only beeps and says so; the register stays where it was.
    const auto reportMiss = [this](const QString &message) {
        ui::beep();
        ui::messageBox(message, ui::Icon::None, ui::Buttons::Ok, {}, this);
    };

    if (reg.tab == 0) {
        if (digit) {
            if (text.size() < 13 && !reg.set->locate(QStringLiteral("Score_Num"), text, ds::PartialKey))
                reportMiss(QStringLiteral("Рахунок номер ") + text + QStringLiteral(" - не знайдено !"));
            if (text.size() > 12 && !reg.set->locate(QStringLiteral("BarCode"), text, ds::PartialKey))
                reportMiss(QStringLiteral("Штрих-код ") + text + QStringLiteral(" - не знайдено !"));
        } else {
            TSeekScore *seek = EnsureSeekScore(this);
            seek->RadioButton5->setChecked(true);
            seek->Edit5->setText(text);
            seek->sbFindClick();
            if (!seek->QbSelect->isActive() || seek->QbSelect->recordCount() == 0)
                reportMiss(QStringLiteral("Замовник ") + text + QStringLiteral(" - не знайдено !"));
        }
        return true;
    }

    // Payment orders and tax invoices: the register's own hit list, which F3 then steps through.
    TSeekScore *seek = EnsureSeekScore(this);
    seek->runContainsSearch(QStringLiteral("select %1, %2, %3\r\nfrom %4").arg(reg.keyField, reg.numberColumn,
                                                                              reg.nameColumn, reg.table),
                            digit ? reg.numberColumn : reg.nameColumn, reg.keyField, text);
    if (!seek->QbSelect->isActive() || seek->QbSelect->recordCount() == 0)
        reportMiss(QStringLiteral("Платник ") + text + QStringLiteral(" - не знайдено !"));
    return true;
}

void TMain::mFindClick()
{
    EnsureSeekScore(this)->exec();
}

void TMain::mFindNextClick()
{
    TSeekScore *seek = SeekScore();
    if (!seek)
        return;
    seek->sbFindNext->setEnabled(seek->QbSelect->isActive());
    seek->sbFindNextClick();
}

// ---------------------------------------------------------------------------------------------
// Status bar, errors, closing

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
