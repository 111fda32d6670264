/*
 * The invoice search window. It runs a statement on the business connection into the QbSelect hit
 * list and moves DM1's registers to each hit in turn. "&Знайти" picks a column from the ticked
 * kind. runContainsSearch adds the WHERE and ORDER BY lines, and runHitQuery opens the statement
 * and shows the first hit through sbFindNextClick. Each step of sbFindNextClick locates the
 * current hit's keys in the agreement, payment and tax registers, then moves to the next row,
 * wrapping at the end. One instance is kept through g_seekScore, so the last hit list stays for
 * later steps.
 */
#include "FSeekScore.h"

#include <QAction>
#include <QEvent>
#include <QFocusEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

// Holds the single window; SeekScore reads it without making it, and EnsureSeekScore makes it on
// first use.
ui::SingleWindow<TSeekScore> g_seekScore;

// The registers a hit can belong to, by the key field its row carries.
struct HitRegister {
    // The field name is used both in the hit row and in the register, so the same key locates the
    // register's row.
    const char *keyField;
    // A pointer to the DM1 member that holds the register. It is read from whichever DM1 exists at
    // the time of each step.
    ds::DataSet *TDM1::*register_;
};

// A hit row may carry any of these keys. Each key present moves its own register, so a statement
// with several key columns moves several registers at once.
const HitRegister kHitRegisters[] = {
    {"ID_Agreement", &TDM1::QbAgreement},
    {"ID_AgrPay", &TDM1::QbPayment},
    {"ID_AgrTax", &TDM1::QbTaxBlank},
};

// The columns of an invoice hit; the grid's columns below are bound to these names.
const QString kSelectLine = QStringLiteral(
    "select ID_Agreement, Score_Num, Score_Date, Agreement_Num, Agreement_Date, Cust_Name, Summ, Payment_Sum");
const QString kFromLine = QStringLiteral("from Agreement");
// The name of the one bound parameter, shared by the LIKE condition and the value passed to
// runHitQuery.
const QString kPatternParam = QStringLiteral("Pattern");

// Every column title is centred, whatever the field's type.
class CentredHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // Replaces whatever alignment the base class set, after it has filled in the rest of the
        // option.
        option->textAlignment = Qt::AlignCenter;
    }
};

QRadioButton *boldRadio(const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new QRadioButton(text, parent);
    button->setObjectName(name);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

QLineEdit *box(const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Enter belongs to the boxes (its release starts the search), not to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

}  // namespace

TSeekScore::TSeekScore(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SeekScore"));
    setWindowTitle(QStringLiteral("Пошук"));
    resize(680, 430);

    // --- top panel: what to look for ------------------------------------------------------
    auto *top = new QWidget(this);
    auto *boxes = new QGridLayout(top);
    RadioButton2 = boldRadio(QStringLiteral("RadioButton2"), QStringLiteral("Рахунок №"), top);
    RadioButton3 = boldRadio(QStringLiteral("RadioButton3"), QStringLiteral("Договір №"), top);
    RadioButton4 = boldRadio(QStringLiteral("RadioButton4"), QStringLiteral("Акт №"), top);
    RadioButton5 = boldRadio(QStringLiteral("RadioButton5"), QStringLiteral("Замовник"), top);
    Edit2 = box(QStringLiteral("Edit2"), top);
    Edit3 = box(QStringLiteral("Edit3"), top);
    Edit4 = box(QStringLiteral("Edit4"), top);
    Edit5 = box(QStringLiteral("Edit5"), top);
    RadioButton2->setChecked(true);
    boxes->addWidget(RadioButton2, 0, 0);
    boxes->addWidget(Edit2, 0, 1);
    boxes->addWidget(RadioButton3, 0, 2);
    boxes->addWidget(Edit3, 0, 3);
    boxes->addWidget(RadioButton4, 1, 0);
    boxes->addWidget(Edit4, 1, 1);
    boxes->addWidget(RadioButton5, 1, 2);
    boxes->addWidget(Edit5, 1, 3);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(3, 2);
    // The dialog filters the boxes' events: focusing a box ticks its radio button, and releasing
    // Enter in any of the four boxes searches.
    for (QLineEdit *edit : {Edit2, Edit3, Edit4, Edit5})
        edit->installEventFilter(this);

    // --- the hits -----------------------------------------------------------------------------
    QbSelect = new ds::DataSet(QStringLiteral("QbSelect"), this);
    // Attaches the business connection if DM2 already exists; runHitQuery tries again before each
    // query in case it does not yet.
    useBusinessConnection();
    // The columns come from whichever statement ran last; the sums are shown as money.
    QbSelect->afterOpen = [](ds::DataSet &set) {
        // Fields the last statement lacks are skipped, so a statement without the sums still
        // opens.
        for (const char *name : {"Summ", "Payment_Sum"})
            if (ds::Field *field = set.findField(QLatin1String(name)))
                field->setDisplayFormat(QStringLiteral("0.00"));
    };

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Every title of this grid is centred by CentredHeader, while the cell alignment comes from
    // the column list below.
    DBGrid1->setHorizontalHeader(new CentredHeader(Qt::Horizontal, DBGrid1));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model = new ds::DataSetModel(QbSelect, this);
    const auto column = [](const QString &field, const QString &title, int width) {
        return ds::GridColumn(field, title, width);
    };
    // The number and date columns are centred.
    const auto centred = [&](const QString &field, const QString &title, int width) {
        return column(field, title, width).aligned(Qt::AlignHCenter);
    };
    m_model->setColumns({centred(QStringLiteral("Score_Num"), QStringLiteral("Рахунок №"), 65),
                         centred(QStringLiteral("Score_Date"), QStringLiteral("Дата"), 90),
                         centred(QStringLiteral("Agreement_Num"), QStringLiteral("Угода №"), 65),
                         centred(QStringLiteral("Agreement_Date"), QStringLiteral("Дата"), 90),
                         column(QStringLiteral("Cust_Name"), QStringLiteral("Замовник"), 207),
                         column(QStringLiteral("Summ"), QStringLiteral("Сума дог."), 64),
                         column(QStringLiteral("Payment_Sum"), QStringLiteral("Сума опл."), 64)});
    auto *view = new ds::DataSetView(DBGrid1, m_model, this);
    // Applies the widths given in the column list, for example 207 for the customer.
    view->applyColumnWidths();
    // The customer's name takes what the other columns leave, so that the sums always show.
    DBGrid1->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // A double-click moves only the agreement register, to the hit's ID_Agreement, whatever kind
    // of search ran.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded(&TSeekScore::DBGrid1DblClick); });

    // --- bottom panel -------------------------------------------------------------------------
    sbFind = button(QStringLiteral("sbFind"), QStringLiteral("&Знайти"), this);
    sbFindNext = button(QStringLiteral("sbFindNext"), QStringLiteral("&Продовжити пошук"), this);
    sbClose = button(QStringLiteral("sbClose"), QStringLiteral("&Відмінити"), this);
    // There is nothing to step through until a statement has opened.
    sbFindNext->setEnabled(false);
    connect(sbFind, &QPushButton::clicked, this, [this] { runGuarded(&TSeekScore::sbFindClick); });
    connect(sbFindNext, &QPushButton::clicked, this, [this] { runGuarded(&TSeekScore::sbFindNextClick); });
    connect(sbClose, &QPushButton::clicked, this, [this] { sbCloseClick(); });
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->setSpacing(6);
    buttons->addStretch(1);
    buttons->addWidget(sbFind);
    buttons->addWidget(sbFindNext);
    buttons->addWidget(sbClose);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    aHelp = ui::bindHelpKey(this, ui::HelpTopic::Seek);
    aHelp->setObjectName(QStringLiteral("aHelp"));
}

TSeekScore::~TSeekScore()
{
    // The grid and its model go before the hit list they show.
    delete DBGrid1;
    DBGrid1 = nullptr;
    delete m_model;
    m_model = nullptr;
    delete QbSelect;
    QbSelect = nullptr;
}

void TSeekScore::useBusinessConnection()
{
    // The connection is set only once. A set that already has a backend keeps it, and nothing is
    // attached while DM2 is missing.
    if (!QbSelect->backend() && DM2())
        QbSelect->setConnection(&DM2()->ADOConnection.connection());
}

void TSeekScore::runHitQuery(const QString &sql, const QVariantMap &params)
{
    // The list is closed and the step button disabled first. A statement that fails in open
    // therefore leaves a closed list with "Продовжити пошук" disabled.
    QbSelect->close();
    sbFindNext->setEnabled(false);
    useBusinessConnection();
    QbSelect->setSql(sql);
    // Parameters of an earlier statement are dropped, so that only the ones given here are bound.
    QbSelect->clearParams();
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        QbSelect->setParam(it.key(), it.value());
    QbSelect->open();
    // The button is enabled only when the statement opened. The first step then shows the first
    // hit and moves the hit list on to the second row.
    sbFindNext->setEnabled(QbSelect->isActive());
    if (sbFindNext->isEnabled())
        sbFindNextClick();
}

void TSeekScore::sbFindClick()
{
    // Defaults to the invoice number; each other ticked button picks its own box, column and
    // order.
    QLineEdit *edit = Edit2;
    QString column = QStringLiteral("Score_Num");
    QString order = column;
    if (RadioButton3->isChecked()) {
        edit = Edit3;
        column = order = QStringLiteral("Agreement_Num");
    } else if (RadioButton4->isChecked()) {
        edit = Edit4;
        column = order = QStringLiteral("Akt_Num");
    } else if (RadioButton5->isChecked()) {
        edit = Edit5;
        column = QStringLiteral("Cust_Name");
        // Customer hits come in agreement order rather than by name.
        order = QStringLiteral("ID_Agreement");
    }
    // The select and from lines are joined with CRLF, the same way runContainsSearch joins its own
    // lines.
    runContainsSearch(kSelectLine + QLatin1String("\r\n") + kFromLine, column, order, edit->text());
}

void TSeekScore::runContainsSearch(const QString &selectAndFrom, const QString &column, const QString &order,
                                   const QString &text)
{
    TDM2 *dm2 = DM2();
    // Without DM2 the condition cannot be built, so nothing runs and the old hit list stays.
    if (!dm2)
        return;
    // A row without the value counts as an empty text, so that an empty box finds every row.
    const QString condition = dm2->LikeCondition(QStringLiteral("COALESCE(%1, '')").arg(column), kPatternParam);
    const QString sql = QStringList{selectAndFrom, QStringLiteral("WHERE ") + condition,
                                    QStringLiteral("ORDER BY ") + order}
                            .join(QLatin1String("\r\n"));
    // The text is trimmed before WildcardPattern turns it into the bound pattern, so spaces around
    // the typed value do not count.
    runHitQuery(sql, {{kPatternParam, dm2->WildcardPattern(text.trimmed(), true)}});
}

void TSeekScore::sbFindNextClick()
{
    // There is nothing to step through while the list is closed or empty.
    if (!QbSelect->isActive() || QbSelect->isEmpty())
        return;
    if (TDM1 *dm1 = DM1()) {
        for (const HitRegister &hit : kHitRegisters) {
            const QString key = QLatin1String(hit.keyField);
            const ds::Field *field = QbSelect->findField(key);
            // Reads the register from the current DM1 through the member pointer, so a register
            // made after this window still counts.
            ds::DataSet *target = dm1->*(hit.register_);
            // A closed register shows no hit; it stays as it is.
            if (field && target && target->isActive())
                target->locate(key, field->value(), ds::CaseInsensitive);
        }
    }
    // The registers were moved to the current row first, so each step shows the row it stood on
    // and leaves the list on the next. When recNo reaches recordCount - 1 (recNo 2 with three
    // hits), the step starts again at the first row.
    if (QbSelect->recNo() >= QbSelect->recordCount() - 1)
        QbSelect->first();
    else
        QbSelect->next();
}

void TSeekScore::DBGrid1DblClick()
{
    // Needs an open, non-empty hit list and DM1; otherwise the double-click does nothing.
    if (!QbSelect->isActive() || QbSelect->isEmpty() || !DM1())
        return;
    const QString key = QStringLiteral("ID_Agreement");
    const ds::Field *field = QbSelect->findField(key);
    ds::DataSet *invoices = DM1()->QbAgreement;
    if (field && invoices && invoices->isActive())
        invoices->locate(key, field->value(), ds::CaseInsensitive);
}

void TSeekScore::Edit2Enter()
{
    RadioButton2->setChecked(true);
}

void TSeekScore::Edit3Enter()
{
    RadioButton3->setChecked(true);
}

void TSeekScore::Edit4Enter()
{
    RadioButton4->setChecked(true);
}

void TSeekScore::Edit5Enter()
{
    RadioButton5->setChecked(true);
}

void TSeekScore::Edit5KeyUp(int key)
{
    // Both Enter keys, on the main keyboard and on the keypad, start the search.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        sbFind->click();
}

void TSeekScore::sbCloseClick()
{
    // The window is only hidden, so it and its hit list stay for later steps.
    reject();
}

void TSeekScore::runGuarded(void (TSeekScore::*handler)())
{
    // Any exception, of any type, ends in the error box here instead of travelling through the
    // event loop.
    try {
        (this->*handler)();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

bool TSeekScore::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        // Whichever of the four boxes gains focus ticks its radio button, so the search uses the
        // box the user is in.
        if (watched == Edit2)
            Edit2Enter();
        else if (watched == Edit3)
            Edit3Enter();
        else if (watched == Edit4)
            Edit4Enter();
        else if (watched == Edit5)
            Edit5Enter();
    } else if (event->type() == QEvent::KeyRelease) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Auto-repeated releases from a held key are skipped, so holding Enter searches once
        // rather than many times.
        if (!key->isAutoRepeat())
            Edit5KeyUp(key->key());
    }
    return QDialog::eventFilter(watched, event);
}

TSeekScore *SeekScore()
{
    // Null until EnsureSeekScore has made the window.
    return g_seekScore.existing();
}

TSeekScore *EnsureSeekScore(QWidget *owner)
{
    // Makes the window as a child of owner on the first call, then returns that same window.
    return g_seekScore.get(owner);
}

// Typing goes straight into the box of the chosen kind of search.
void TSeekScore::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const QList<QPair<QRadioButton *, QLineEdit *>> pairs{
        {RadioButton2, Edit2}, {RadioButton3, Edit3}, {RadioButton4, Edit4}, {RadioButton5, Edit5}};
    for (const auto &[radio, box] : pairs) {
        // Only the first ticked button counts. Its box gets focus with its whole text selected, so
        // typing replaces the last search.
        if (radio->isChecked()) {
            box->setFocus();
            box->selectAll();
            break;
        }
    }
}
