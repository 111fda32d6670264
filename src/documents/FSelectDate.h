#pragma once

#include <QDialog>
#include <QString>

class QCalendarWidget;
class QStatusBar;
class QToolButton;

// The period picker of the period reports: the first and the last day of the period. The caller
// sets both calendars, shows it modally and reads hint(): "Ok" or "Cancel".
class TSelectDate : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDate(QWidget *parent = nullptr);

    QString hint() const { return m_hint; }

    QCalendarWidget *MonthCalendar1 = nullptr;   // "з дати"
    QCalendarWidget *MonthCalendar2 = nullptr;   // "по дату"
    QToolButton *SpeedButton1 = nullptr;         // "Розрахувати"
    QToolButton *SpeedButton2 = nullptr;         // "Відмінити"
    QStatusBar *StatusBar1 = nullptr;

    void SpeedButton1Click();
    void SpeedButton2Click();

    int exec() override;

protected:
    void done(int result) override;

private:
    QString m_hint;
};

// The single instance: null until EnsureSelectDate first made it.
TSelectDate *SelectDate();
// Makes the window on first use as a child of owner (the main window), so that it goes with it.
TSelectDate *EnsureSelectDate(QWidget *owner);
