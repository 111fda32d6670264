/*
 * The record selection dialog. Each bold check box turns on one criterion of the invoices tab, and
 * criteria() turns the ticked ones into a TDM1::SelectionCriteria; an unticked criterion stays
 * nullopt. Only the first tab has criteria; the other two are empty pages. When the window is
 * shown from code, it is centred and FormShow refills the customer, subject and address choices
 * from DM1, keeping what was typed. "&Знайти" runs the list window modally, "Новий" unticks every
 * criterion, and the two "..." buttons fill a box through the chooseFirm callback and through
 * DM2's SelectKuatu. One instance is kept in g_select.
 */
#include "FSelect.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "documents/LstSelect.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"
#include "ui/WindowPlacement.h"

namespace {

// Holds the single window; Select reads it without making it, and EnsureSelect makes it on first
// use.
ui::SingleWindow<TSelect> g_select;

QCheckBox *boldCheck(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    return box;
}

QDateEdit *datePicker(const char *name, const QDate &date, QWidget *parent)
{
    auto *picker = new QDateEdit(date, parent);
    picker->setObjectName(QLatin1String(name));
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return picker;
}

QLineEdit *textBox(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QComboBox *choiceBox(const char *name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The box is editable, so the user may type a value that is not among the choices; NoInsert
    // keeps typed text out of the list itself.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The box sizes to about 20 characters rather than to its longest choice, so long names do not
    // widen the dialog.
    box->setMinimumContentsLength(20);
    return box;
}

QToolButton *pickButton(const char *name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Список населённых пунктов"));
    return button;
}

QPushButton *bottomButton(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    return button;
}

// Fills a box with its choices; what the user typed or chose before stays in it.
void refill(QComboBox *box, const QStringList &choices)
{
    // Clearing a box also clears its edit text, so the text is saved first and put back
    // afterwards; a half-typed name stays after the choices are reloaded.
    const QString typed = box->currentText();
    box->clear();
    box->addItems(choices);
    box->setEditText(typed);
}

// An unticked check gives nullopt. When it is ticked, the two dates go as picked, with no check
// that the first comes before the second.
std::optional<std::pair<QDate, QDate>> dateRange(const QCheckBox *check, const QDateEdit *from, const QDateEdit *to)
{
    if (!check->isChecked())
        return std::nullopt;
    return std::pair{from->date(), to->date()};
}

std::optional<std::pair<double, double>> numberRange(const QCheckBox *check, const QLineEdit *from, const QLineEdit *to)
{
    if (!check->isChecked())
        return std::nullopt;
    // Each box's text goes through TxtToFloat with 0 as the second argument; the pair keeps the
    // order of the boxes, from first and to second.
    return std::pair{TxtToFloat(from->text(), 0), TxtToFloat(to->text(), 0)};
}

std::optional<QString> text(const QCheckBox *check, const QString &value)
{
    if (!check->isChecked())
        return std::nullopt;
    // When the check is ticked, the value goes as it is, even an empty text.
    return value;
}

}  // namespace

TSelect::TSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Select"));
    setWindowTitle(QStringLiteral("Параметри вибору записів "));
    resize(597, 514);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *invoices = new QWidget(PageControl1);
    PageControl1->addTab(invoices, QStringLiteral("Рахунки та угоди"));
    // The payment and tax tabs are empty pages; invoiceTabActive tells callers whether the invoice
    // tab is in front.
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Платіжні доручення"));
    PageControl1->addTab(new QWidget(PageControl1), QStringLiteral("Податкові накладні"));

    // The range pickers start a year apart, on the current year.
    const int year = QDate::currentDate().year();
    // Each date range starts at 1 January and ends at 31 December of the current year.
    const QDate first(year, 1, 1), last(year, 12, 31);

    auto *grid = new QGridLayout(invoices);
    // Columns 2 and 4 hold the from and to inputs, so they share the spare width equally. Columns
    // 1 and 3 hold the "від" and "по"/"до" labels, and column 5 holds the "..." button.
    grid->setColumnStretch(2, 1);
    grid->setColumnStretch(4, 1);
    int row = 0;
    const auto wide = [&](QCheckBox *check, QWidget *input, QToolButton *button) {
        grid->addWidget(check, row, 0);
        // A single input spans columns 1 to 4, the width of a whole range row.
        grid->addWidget(input, row, 1, 1, 4);
        if (button)
            grid->addWidget(button, row, 5);
        ++row;
    };
    const auto range = [&](QCheckBox *check, QWidget *from, QWidget *to, const QString &toWord) {
        grid->addWidget(check, row, 0);
        grid->addWidget(new QLabel(QStringLiteral("від"), invoices), row, 1, Qt::AlignRight);
        grid->addWidget(from, row, 2);
        grid->addWidget(new QLabel(toWord, invoices), row, 3, Qt::AlignRight);
        grid->addWidget(to, row, 4);
        ++row;
    };
    const QString till = QStringLiteral("по"), upTo = QStringLiteral("до");

    cScoreCust = boldCheck("cScoreCust", QStringLiteral("Замовник"), invoices);
    cbScoreCust = choiceBox("cbScoreCust", invoices);
    SpeedButton2 = pickButton("SpeedButton2", invoices);
    wide(cScoreCust, cbScoreCust, SpeedButton2);

    // The five date ranges, top to bottom.
    struct DateRow {
        QCheckBox *TSelect::*check;
        const char *checkName;
        const char *caption;
        QDateEdit *TSelect::*from;
        const char *fromName;
        QDateEdit *TSelect::*to;
        const char *toName;
    };
    // Each entry names its members through member pointers, so one loop builds all five rows. The
    // picker numbers are not in row order; criteria() reads the same pairs.
    const DateRow dateRows[] = {
        {&TSelect::cScoreScore, "cScoreScore", "Дата рахунку", &TSelect::DateTimePicker3, "DateTimePicker3",
         &TSelect::DateTimePicker4, "DateTimePicker4"},
        {&TSelect::cScoreAgreement, "cScoreAgreement", "Дата угоди", &TSelect::DateTimePicker5, "DateTimePicker5",
         &TSelect::DateTimePicker6, "DateTimePicker6"},
        {&TSelect::cScoreAkt, "cScoreAkt", "Дата акту", &TSelect::DateTimePicker1, "DateTimePicker1",
         &TSelect::DateTimePicker2, "DateTimePicker2"},
        {&TSelect::cScorePay, "cScorePay", "Дата оплати", &TSelect::DateTimePicker9, "DateTimePicker9",
         &TSelect::DateTimePicker10, "DateTimePicker10"},
        {&TSelect::cScoreTermin, "cScoreTermin", "Дата здачі робіт", &TSelect::DateTimePicker11, "DateTimePicker11",
         &TSelect::DateTimePicker12, "DateTimePicker12"},
    };
    for (const DateRow &d : dateRows) {
        this->*d.check = boldCheck(d.checkName, QString::fromUtf8(d.caption), invoices);
        this->*d.from = datePicker(d.fromName, first, invoices);
        this->*d.to = datePicker(d.toName, last, invoices);
        // Date ranges use "по" as their second word; the number ranges below use "до".
        range(this->*d.check, this->*d.from, this->*d.to, till);
    }

    cScoreSum = boldCheck("cScoreSum", QStringLiteral("Сума рахунку"), invoices);
    cbScoreSumFrom = textBox("cbScoreSumFrom", invoices);
    cbScoreSumTo = textBox("cbScoreSumTo", invoices);
    range(cScoreSum, cbScoreSumFrom, cbScoreSumTo, upTo);

    auto *line = new QFrame(invoices);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The rule separates the invoice criteria above it from the land-object criteria below.
    grid->addWidget(line, row++, 0, 1, 6);

    cObjectIKN = boldCheck("cObjectIKN", QStringLiteral("Кадастровый номер"), invoices);
    edObjectIKN = textBox("edObjectIKN", invoices);
    SpeedButton3 = pickButton("SpeedButton3", invoices);
    wide(cObjectIKN, edObjectIKN, SpeedButton3);

    cObjectUser = boldCheck("cObjectUser", QStringLiteral("Суб'ект права"), invoices);
    cbObjectUser = choiceBox("cbObjectUser", invoices);
    wide(cObjectUser, cbObjectUser, nullptr);

    cObjectAddress = boldCheck("cObjectAddress", QStringLiteral("Адреса"), invoices);
    cbObjectAddress = choiceBox("cbObjectAddress", invoices);
    wide(cObjectAddress, cbObjectAddress, nullptr);

    cObjectArea = boldCheck("cObjectArea", QStringLiteral("Площа, кв.м."), invoices);
    edObjAreaFrom = textBox("edObjAreaFrom", invoices);
    edObjAreaTo = textBox("edObjAreaTo", invoices);
    range(cObjectArea, edObjAreaFrom, edObjAreaTo, upTo);
    // The stretching row under the last criterion keeps all the rows packed at the top of the tab.
    grid->setRowStretch(row, 1);

    sbNew = bottomButton("sbNew", QStringLiteral("Новий"), this);
    sbFind = bottomButton("sbFind", QStringLiteral("&Знайти"), this);
    sbCancel = bottomButton("sbCancel", QStringLiteral("&Відмінити"), this);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addWidget(sbNew);
    buttons->addStretch(1);
    buttons->addWidget(sbFind);
    buttons->addWidget(sbCancel);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    connect(sbNew, &QPushButton::clicked, this, [this] { sbNewClick(); });
    // Handlers that reach the data modules or other windows run through runGuarded, which shows
    // any exception in the error box.
    connect(sbFind, &QPushButton::clicked, this, [this] { runGuarded([this] { sbFindClick(); }); });
    connect(sbCancel, &QPushButton::clicked, this, [this] { sbCancelClick(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { runGuarded([this] { SpeedButton2Click(); }); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { runGuarded([this] { SpeedButton3Click(); }); });

    aHelp = ui::bindHelpKey(this, ui::HelpTopic::Select);
    aHelp->setObjectName(QStringLiteral("aHelp"));
}

QList<QCheckBox *> TSelect::checkBoxes() const
{
    // Every criterion's check box, in screen order; sbNewClick unticks all eleven.
    return {cScoreCust, cScoreScore, cScoreAgreement, cScoreAkt, cScorePay, cScoreTermin,
            cScoreSum, cObjectIKN, cObjectUser, cObjectAddress, cObjectArea};
}

TDM1::SelectionCriteria TSelect::criteria() const
{
    TDM1::SelectionCriteria c;
    // The customer is the box's current text, whether it was typed or chosen from the list.
    c.customer = text(cScoreCust, cbScoreCust->currentText());
    c.scoreDate = dateRange(cScoreScore, DateTimePicker3, DateTimePicker4);
    c.agreementDate = dateRange(cScoreAgreement, DateTimePicker5, DateTimePicker6);
    c.aktDate = dateRange(cScoreAkt, DateTimePicker1, DateTimePicker2);
    c.paymentDate = dateRange(cScorePay, DateTimePicker9, DateTimePicker10);
    c.terminDate = dateRange(cScoreTermin, DateTimePicker11, DateTimePicker12);
    c.sum = numberRange(cScoreSum, cbScoreSumFrom, cbScoreSumTo);
    c.ikn = text(cObjectIKN, edObjectIKN->text());
    c.subject = text(cObjectUser, cbObjectUser->currentText());
    c.address = text(cObjectAddress, cbObjectAddress->currentText());
    c.area = numberRange(cObjectArea, edObjAreaFrom, edObjAreaTo);
    return c;
}

bool TSelect::invoiceTabActive() const
{
    // The first tab is the invoice tab, the only one that has criteria.
    return PageControl1->currentIndex() == 0;
}

void TSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show, coming from the window system, keeps the position and the choices; only
    // a show from code centres the window and reloads them.
    if (!event->spontaneous()) {
        ui::centreOnScreen(this);
        runGuarded([this] { FormShow(); });
    }
}

void TSelect::FormShow()
{
    // The firm button is usable only while a chooseFirm callback is set.
    SpeedButton2->setEnabled(bool(chooseFirm));
    TDM1 *dm1 = DM1();
    // Without DM1 the boxes keep their old choices.
    if (!dm1)
        return;
    refill(cbScoreCust, dm1->SelectionCustomers());
    refill(cbObjectUser, dm1->SelectionSubjects());
    refill(cbObjectAddress, dm1->SelectionAddresses());
}

void TSelect::sbNewClick()
{
    // Only the ticks are cleared; typed texts, numbers and dates stay for the next search.
    for (QCheckBox *check : checkBoxes())
        check->setChecked(false);
}

void TSelect::sbFindClick()
{
    // The list window is made on first use as a child of this dialog; exec blocks until it closes.
    EnsureListSelect(this)->exec();
}

void TSelect::sbCancelClick()
{
    reject();
}

void TSelect::SpeedButton2Click()
{
    // Does nothing when there is no callback or no DM1, or when the chooser returns false.
    if (!chooseFirm || !DM1() || !chooseFirm(this))
        return;
    // After a true return, the firm is read from the current row of DM1's QbFirm; its Name_Who
    // replaces the customer text.
    cbScoreCust->setEditText(DM1()->QbFirm->fieldByName(QStringLiteral("Name_Who")).asString());
}

void TSelect::SpeedButton3Click()
{
    if (TDM2 *dm2 = DM2())
        edObjectIKN->setText(dm2->SelectKuatu(edObjectIKN->text(), 0));
}

void TSelect::runGuarded(const std::function<void()> &step)
{
    // Any exception from the step is shown in the error box, so none escapes a slot or showEvent.
    try {
        step();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

TSelect *Select()
{
    // Null until EnsureSelect has made the window.
    return g_select.existing();
}

TSelect *EnsureSelect(QWidget *owner)
{
    // Makes the dialog as a child of owner on the first call, then returns that same dialog.
    return g_select.get(owner);
}
