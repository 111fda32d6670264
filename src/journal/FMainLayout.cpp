// The main window's layout: the three register tabs with their grids, sort strips and detail
// panels, the filter panel and the status bar. Built once, in the constructor; what the tabs do
// once built is in FMainRegisters.cpp.
#include "FMain.h"
#include "FMainRegister.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/ZovFunctions.h"
#include "platform/ui/SystemInfo.h"

using namespace fmain;

namespace {

QToolButton *flatButton(const QString &text, const QString &hint, QWidget *parent)
{
    // Checkable and flat, for both the filter and the sort buttons. The sort buttons get no text
    // and show an arrow instead.
    auto *b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(true);
    b->setAutoRaise(true);
    return b;
}

// Draws the invoice register's cells as the main window paints them.
class InvoiceDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, which therefore owns it. m_main supplies the paint
    // decisions.
    InvoiceDelegate(TMain *main, QTableView *grid) : QStyledItemDelegate(grid), m_main(main), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The grid's current row counts as selected even without a selection, so every cell of
        // that row asks invoiceCellPaint with the same flag.
        const bool selected = (option->state & QStyle::State_Selected)
                              || (m_grid->currentIndex().isValid() && m_grid->currentIndex().row() == index.row());
        // The current time is passed on each paint, so any time-dependent look is worked out again
        // at every repaint.
        const InvoiceCellPaint paint = m_main->invoiceCellPaint(index.row(), index.column(), selected,
                                                                QDateTime::currentDateTime());
        option->font.setBold(paint.bold);
        option->font.setItalic(paint.italic);
        if (paint.text.isValid()) {
            // A text colour is set for both normal and highlighted text, in both the active and
            // inactive groups, so it holds through selection and loss of focus.
            for (QPalette::ColorRole role : {QPalette::Text, QPalette::HighlightedText}) {
                option->palette.setColor(QPalette::Active, role, paint.text);
                option->palette.setColor(QPalette::Inactive, role, paint.text);
            }
        }
        if (paint.brush.isValid()) {
            // On a selected cell the brush replaces the highlight colour; on other cells it
            // becomes the background.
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

// ---------------------------------------------------------------------------------------------
// Layout

void TMain::buildWindow()
{
    using ds::GridColumn;
    // Only the horizontal alignment is set; the vertical one stays at its default.
    const Qt::Alignment centre = Qt::AlignHCenter;

    // Each Register describes one tab. buildRegister's connections capture it by reference, so
    // these heap objects are kept in m_registers and are not freed here.
    auto *invoices = new Register;
    invoices->tab = 0;
    invoices->keyField = QStringLiteral("ID_Agreement");
    invoices->table = QStringLiteral("Agreement");
    // The data set is looked up from the module when needed rather than stored as a pointer.
    invoices->dataSetOf = [](TDM1 &d) { return d.QbAgreement; };
    // The columns are listed in grid order. Their positions are the column numbers that the sort
    // entries' first and last columns refer to.
    invoices->columns = {GridColumn(QStringLiteral("Barcode"), QStringLiteral("Шрих-код"), 123).aligned(centre),
                         GridColumn(QStringLiteral("Score_Num"), QStringLiteral("Рахунок №"), 65).aligned(centre),
                         GridColumn(QStringLiteral("Score_Date"), QStringLiteral("Дата"), 90).aligned(centre),
                         GridColumn(QStringLiteral("Agreement_Num"), QStringLiteral("Угода №"), 65).aligned(centre),
                         GridColumn(QStringLiteral("Agreement_Date"), QStringLiteral("Дата"), 90).aligned(centre),
                         GridColumn(QStringLiteral("Termin_Date"), QStringLiteral("Термін здачі робіт"), 96).aligned(centre),
                         GridColumn(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 207).aligned(Qt::AlignLeft),
                         GridColumn(QStringLiteral("Summ"), QStringLiteral("Сума дог."), 64).aligned(Qt::AlignRight),
                         GridColumn(QStringLiteral("Payment_Sum"), QStringLiteral("Сума опл."), 64).aligned(Qt::AlignRight)};
    // Each entry gives the button slot to fill, its tooltip, the order columns, and the first and
    // last grid columns it spans. The -1 range puts the creation-order button over the row
    // indicator. Score spans columns 1 to 2, the number and the date.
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
    // This indexes sorts, so 2 selects the invoice-number sort at start.
    invoices->initialSort = 2;
    // Each entry is a label, a field and a detail row. Entries that share a row sit side by side
    // in buildRegister.
    invoices->details = {{QStringLiteral("Рахунок"), QStringLiteral("Score_Date"), 0},
                         {QStringLiteral("номер"), QStringLiteral("Score_Num"), 0},
                         {QStringLiteral("Угода"), QStringLiteral("Agreement_Date"), 1},
                         {QStringLiteral("номер"), QStringLiteral("Agreement_Num"), 1},
                         {QStringLiteral("Замовник"), QStringLiteral("Cust_Name"), 2},
                         {QStringLiteral("Сума угоди"), QStringLiteral("Sum_Full"), 3},
                         {QStringLiteral("ПДВ"), QStringLiteral("Sum_PDV"), 3}};
    invoices->memoField = QStringLiteral("Note");
    invoices->memo = &DBMemoAgreement;
    // The same right as the invoice commands.
    invoices->noteRule = 70;
    invoices->multiSelect = true;
    // The indicator shows the vertical header, 11 pixels wide, which the -1 sort button sits over.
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
    // These hints are shared with the tax-invoice sorts below.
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
    // Starts on the date sort.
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
    // Only payment orders and tax invoices set the number and name columns.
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
    // Tax invoices have no memo, so buildRegister puts a stretch where the comment box would go.
    taxes->multiSelect = true;
    taxes->digitCaption = QStringLiteral("Знайти номер");
    taxes->otherCaption = QStringLiteral("Знайти замовника");
    taxes->numberColumn = QStringLiteral("Number");
    taxes->nameColumn = QStringLiteral("Cust_Name");

    // The order matches the tab indices used by the commands.
    m_registers = {invoices, payments, taxes};

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 0);
    auto *controlBar = new QHBoxLayout;
    // The print panel keeps its own width, and the filter panel takes the rest.
    controlBar->addWidget(buildPrintPanel());
    controlBar->addWidget(buildFilterPanel(), 1);
    layout->addLayout(controlBar);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(buildRegister(*invoices), QStringLiteral("Рахунки та угоди"));
    PageControl1->addTab(buildRegister(*payments), QStringLiteral("Платіжні доручення"));
    PageControl1->addTab(buildRegister(*taxes), QStringLiteral("Податкові накладні"));
    // On every tab change, pending edits are posted with m_postingPending raised. The rollback
    // restores the earlier value when the lambda ends, even on an exception.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        QScopedValueRollback<bool> posting(m_postingPending, true);
        postPendingEdits();
    });
    layout->addWidget(PageControl1, 1);
    setCentralWidget(central);

    // The grids exist only after buildRegister, so the named pointers are taken here. Only the
    // invoice grid gets the painting delegate.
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
    // Three panels: two with fixed texts and at least 100 pixels wide, and an empty one at least
    // 50 pixels wide.
    for (const auto &[text, width] : {std::pair{QString::fromLatin1(kWebAddress), 100},
                                      std::pair{QString::fromLatin1(kSupportMail), 100}, std::pair{QString(), 50}}) {
        auto *panel = new QLabel(text, panels);
        // Names the panels StatusPanel0, StatusPanel1 and StatusPanel2 from the count so far.
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(m_statusPanels.size()));
        panel->setFrameShape(QFrame::StyledPanel);
        // Never narrower than its address, whatever the font.
        panel->setFixedWidth(std::max(width, panel->sizeHint().width()));
        m_statusPanels << panel;
        panel->setCursor(text.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The labels ignore the mouse, so clicks reach the panel container and the status bar,
        // which both have this window as their event filter.
        panel->setAttribute(Qt::WA_TransparentForMouseEvents);
        panelLayout->addWidget(panel);
    }
    panelLayout->addStretch(1);
    StatusBar1->addWidget(panels, 1);
    StatusBar1->installEventFilter(this);
    panels->installEventFilter(this);
    setStatusBar(StatusBar1);

    // Menus are built last, after every widget and button pointer is set.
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
    // The exclusive group keeps exactly one filter checked, starting with all invoices.
    auto *filterGroup = new QButtonGroup(panel);
    filterGroup->setExclusive(true);
    for (QToolButton *b : {sbFilterAll, sbFilterDebt, sbFilterState})
        filterGroup->addButton(b);
    sbFilterAll->setChecked(true);
    // Each button click runs through runSafely.
    connect(sbFilterAll, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterAllClick(); }); });
    connect(sbFilterDebt, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterDebtClick(); }); });
    connect(sbFilterState, &QToolButton::clicked, this, [this] { runSafely([this] { sbFilterDebtClick(); }); });

    cbTypeState = new QComboBox(panel);
    cbTypeState->setObjectName(QStringLiteral("cbTypeState"));
    // The box is editable, but typed text is never added as an item.
    cbTypeState->setEditable(true);
    cbTypeState->setInsertPolicy(QComboBox::NoInsert);
    cbTypeState->setMinimumWidth(260);
    // activated fires on a user's choice, not on programmatic changes.
    connect(cbTypeState, &QComboBox::activated, this, [this] { runSafely([this] { cbTypeStateClick(); }); });

    grid->addWidget(sbFilterAll, 0, 0);
    grid->addWidget(sbFilterDebt, 0, 1);
    grid->addWidget(sbFilterState, 0, 2);
    // The combo box spans the three button columns, and column 3 takes the spare width.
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
    // The strip is 14 pixels high and has no layout: layoutSortStrip places its buttons by hand.
    reg.strip->setFixedHeight(14);
    reg.sortGroup = new QButtonGroup(reg.strip);
    reg.sortGroup->setExclusive(true);
    for (int i = 0; i < reg.sorts.size(); ++i) {
        auto *b = flatButton({}, reg.sorts[i].hint, reg.strip);
        b->setArrowType(Qt::DownArrow);
        b->setIconSize(QSize(8, 8));
        *reg.sorts[i].button = b;
        // The button's group id equals its index in sorts.
        reg.sortGroup->addButton(b, i);
        // Every sort button runs the same handler, which has to tell the buttons apart by itself.
        connect(b, &QToolButton::clicked, this, [this] { runSafely([this] { sbSortCodeClick(); }); });
    }
    // When sorts is not empty, initialSort must be a valid index into it.
    if (!reg.sorts.isEmpty())
        (*reg.sorts[reg.initialSort].button)->setChecked(true);
    layout->addWidget(reg.strip);

    reg.grid = new QTableView(page);
    reg.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    reg.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The row indicator column appears only for registers that ask for it.
    reg.grid->verticalHeader()->setVisible(reg.indicator);
    if (reg.indicator)
        reg.grid->verticalHeader()->setFixedWidth(11);
    reg.grid->horizontalHeader()->setHighlightSections(false);
    // The selection stays visible when the grid loses focus.
    QPalette palette = reg.grid->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    reg.grid->setPalette(palette);
    // The sort buttons are placed again whenever a column is resized or the grid scrolls sideways.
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
        // Example with the invoice rows 0, 0, 1, 1, 2, 3, 3: entry 1 is second and goes to columns
        // 2 and 3. Entry 4, the customer, is alone on row 2, and its box spans columns 1 to 3.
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
    // Both box columns keep at least 110 pixels.
    boxes->setColumnMinimumWidth(1, 110);
    boxes->setColumnMinimumWidth(3, 110);
    // A stretch row below the last detail row keeps the boxes at the top; with no details the
    // stretch is row 0.
    boxes->setRowStretch(reg.details.isEmpty() ? 0 : reg.details.last().row + 1, 1);
    form->addLayout(boxes);
    // The memo box is written into the window member the register points to, and is named after
    // the memo field.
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
    // Buttons are measured from the grid's frame plus the row indicator width when it is visible.
    // For example, a frame of 1 and an indicator of 11 give an origin of 12.
    const int origin = reg.grid->frameWidth() + (reg.grid->verticalHeader()->isVisible() ? reg.grid->verticalHeader()->width() : 0);
    for (const Register::Sort &sort : std::as_const(reg.sorts)) {
        QToolButton *b = *sort.button;
        int left = 0, right = 0;
        // A -1 range covers only the area from the frame to the origin; with the example above,
        // that is from 1 to 12.
        if (sort.firstColumn < 0) {
            left = reg.grid->frameWidth();
            right = origin;
        } else {
            // Viewport positions follow the horizontal scroll. If column 1 starts at 123 and
            // columns 1 and 2 are 65 and 90 wide, the button runs from origin + 123 with a width
            // of 155.
            left = origin + header->sectionViewportPosition(sort.firstColumn);
            right = origin + header->sectionViewportPosition(sort.lastColumn) + header->sectionSize(sort.lastColumn);
        }
        // Each button is at least 4 pixels wide, even when its columns are scrolled away or
        // collapsed.
        b->setGeometry(left, 0, std::max(right - left, 4), reg.strip->height());
    }
}
