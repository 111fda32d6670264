/*
 * Builds the period picker with two calendars and two buttons, and keeps its answer in m_hint.
 * exec() clears the answer, and the buttons set "Ok" or "Cancel" before closing. done() turns
 * every close without "Ok" into "Cancel", so hint() is never empty after a showing. The one window
 * lives in g_selectDate and is reached through SelectDate() and EnsureSelectDate().
 */
#include "documents/FSelectDate.h"
#include "ui/SingleWindow.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Holds the one period picker; SelectDate() only reads it and never makes it.
ui::SingleWindow<TSelectDate> g_selectDate;

// A labelled calendar whose label and title carry the colour that tells the two days apart.
QCalendarWidget *addCalendar(QHBoxLayout *row, const QString &caption, const QColor &colour)
{
    // Caption and calendar sit in one column, so each colour marks its own calendar.
    auto *column = new QVBoxLayout;
    auto *label = new QLabel(caption);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    column->addWidget(label);
    auto *calendar = new QCalendarWidget;
    // Week numbers down the side follow ISO 8601 numbering.
    calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    calendar->setGridVisible(false);
    // No mark of the current day: today looks like any other day.
    calendar->setDateTextFormat(QDate::currentDate(), QTextCharFormat());
    // The month-and-year bar is the calendar's title; Qt fills it with the highlight colour.
    if (auto *title = calendar->findChild<QWidget *>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette titlePalette = title->palette();
        titlePalette.setColor(QPalette::Highlight, colour);
        title->setPalette(titlePalette);
    }
    column->addWidget(calendar);
    row->addLayout(column);
    return calendar;
}

}  // namespace

TSelectDate::TSelectDate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDate"));
    setWindowTitle(QStringLiteral("Вибір місяця для підрахунку звіту"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Оберіть проміжок часу для підрахунку звіту"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    auto *row = new QHBoxLayout;
    MonthCalendar1 = addCalendar(row, QStringLiteral("з дати"), QColor(0x3a, 0x6e, 0xa5));
    MonthCalendar2 = addCalendar(row, QStringLiteral("по дату"), QColor(0x80, 0x00, 0x80));
    layout->addLayout(row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    // Adds a flat, text-only button to the row; the stretch added before it pushes both buttons to
    // the right edge.
    const auto button = [&](const QString &text) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        buttons->addWidget(b);
        return b;
    };
    SpeedButton1 = button(QStringLiteral("Розрахувати"));
    SpeedButton2 = button(QStringLiteral("Відмінити"));
    layout->addLayout(buttons);
    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TSelectDate::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TSelectDate::SpeedButton2Click);
}

int TSelectDate::exec()
{
    // Each showing starts without an answer.
    m_hint.clear();
    return QDialog::exec();
}

void TSelectDate::SpeedButton1Click()
{
    // The answer is set before accept(), so done() sees "Ok" and keeps it.
    m_hint = QStringLiteral("Ok");
    accept();
}

void TSelectDate::SpeedButton2Click()
{
    // Set here as well, though done() would give "Cancel" in any case.
    m_hint = QStringLiteral("Cancel");
    reject();
}

// Closed any other way (close box, Esc, Alt+F4): no "Ok" means "Cancel".
void TSelectDate::done(int result)
{
    // Only the hint is checked, not result: Esc, for example, calls reject() and then
    // done(Rejected) with an empty hint, which becomes "Cancel".
    if (m_hint != QLatin1String("Ok"))
        m_hint = QStringLiteral("Cancel");
    QDialog::done(result);
}

TSelectDate *SelectDate()
{
    return g_selectDate.existing();
}

TSelectDate *EnsureSelectDate(QWidget *owner)
{
    return g_selectDate.get(owner);
}
