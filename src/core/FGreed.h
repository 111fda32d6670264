#pragma once

#include <QElapsedTimer>
#include <QProgressBar>
#include <QWidget>

class QAction;
class QPushButton;

// A gauge whose progress stays within its range: stepping past the maximum leaves it full (a
// plain QProgressBar ignores such a value and would stay where it was). It reads as a percentage,
// or as "n з N" once a caller gives it the number of rows to come.
class TGreedGauge : public QProgressBar {
    Q_OBJECT
public:
    explicit TGreedGauge(QWidget *parent = nullptr);

    void setProgress(int progress);
    void addProgress(int steps = 1) { setProgress(m_progress + steps); }
    int progress() const { return m_progress; }
    // Counts rows from here on: the maximum is `rows`, the text "n з N".
    void showRows(int rows);
    // Back to a percentage, at 0.
    void restart();
    // Draws the progress reached, whenever it was last drawn.
    void showProgress();
    QString text() const override;

private:
    int m_progress = 0;
    // A gauge that draws every step costs a fast loop more than the step: it is drawn again at
    // most this often, and always at its ends.
    QElapsedTimer m_drawn;
};

// The progress window of the long imports and exports. The caller shows it before its loop,
// drives the gauges, and closes it afterwards, also when the loop ends by an error. "Зупинити",
// Esc and the close box all close it, which is how a loop learns that it is to stop. While it
// shows, the program's other windows take no input (it is application-modal without a loop of
// its own: show() returns at once).
// Loops that may be stopped ask stopRequested() after each step.
class TGreed : public QWidget {
    Q_OBJECT
public:
    explicit TGreed(QWidget *parent = nullptr);
    ~TGreed() override;

    TGreedGauge *PBar = nullptr;      // the main progress of a run
    TGreedGauge *PSubBar = nullptr;   // the progress of an inner level
    QPushButton *btStop = nullptr;    // "Зупинити": as Esc
    QAction *aExit = nullptr;         // Esc

    // Both progress values back to 0; the maxima stay as the last run left them.
    void FormShow();
    void aExitExecute();

    // The stop check of a loop, after each step: lets pending messages through (so the window
    // repaints and Esc or the close box take effect), then tells whether the window is no
    // longer showing or Esc is held down. The loop ends after the step in progress.
    bool stopRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Whether Esc is down at this moment, as far as the application's key events tell.
    bool m_escapeHeld = false;
    bool m_watchingKeys = false;
};

// The single progress window, created on first use and kept until the application ends.
TGreed *Greed();
