#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QEventLoop;
class QLabel;
class QLineEdit;

// The one-line box that grids open when the user starts typing into them. It only collects the
// text; the caller sets the caption and the first character, runs it with exec() and reads the
// answer from hint(): "Ok" to search, "Cancel" after Esc, empty when closed otherwise (a click
// outside it).
//
// The box is a pop-up, not a modal window. A bar-code scanner types a key every few milliseconds,
// and the window system keeps addressing them to the window that had the keyboard (the grid's)
// until the window manager has activated the new window; a modal box blocks that window at once,
// and the application drops key events for a blocked window before any filter sees them. While a
// pop-up is open every key for any of the application's windows goes to the pop-up, and a click
// outside closes it, so nothing reaches the windows under it either.
class TNewForAll : public QDialog {
    Q_OBJECT
public:
    explicit TNewForAll(QWidget *parent = nullptr);

    // The box every caller shares; made on first use as a child of mainWindow, so it opens
    // centred over it and goes with it.
    static TNewForAll *shared(QWidget *mainWindow);

    // What every caller runs: the shared box (made as a child of mainWindow on first use) with
    // the caption and the text to start from, shown over `over` when given (its child while it
    // waits). True, with the text as typed, when the user answered "Ok". False when not, and when
    // the box or the caller (a list, a window) went while it waited, the session ending or the
    // program quitting: the answer is "cancelled", and nothing of what went is read.
    static bool ask(QWidget *mainWindow, QObject *caller, const QString &caption, QString &text,
                    QWidget *over = nullptr);

    // Whether a character typed into a grid starts a quick search: a digit, or a character whose
    // code in the Windows Cyrillic code page is 165 or above (the Ukrainian and Russian letters
    // and a few signs). Anything else stays with the grid.
    static bool opensOn(QChar c);

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    QLineEdit *edit() const { return m_edit; }

    // Shows the box over its parent and waits until it is answered or closed.
    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editKeyReleased(int key);
    void placeCaret();

    QLabel *m_caption = nullptr;   // a pop-up has no title bar: the caption shows above the edit
    QLineEdit *m_edit = nullptr;   // Edit
    QString m_hint;
    bool m_caretOnFocus = false;
    QEventLoop *m_loop = nullptr;   // exec()'s, while it waits
    static QPointer<TNewForAll> s_shared;
};
