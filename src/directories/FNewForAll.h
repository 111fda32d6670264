#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLineEdit;

// The one-line box that grids open when the user starts typing into them. It only collects the
// text; the caller sets the caption and the first character, shows it modally and reads the
// answer from hint(): "Ok" to search, "Cancel" after Esc, empty when closed by its close box.
class TNewForAll : public QDialog {
    Q_OBJECT
public:
    explicit TNewForAll(QWidget *parent = nullptr);

    // The box every caller shares; made on first use as a child of mainWindow, so it opens
    // centred over it and goes with it.
    static TNewForAll *shared(QWidget *mainWindow);

    // Whether a character typed into a grid starts a quick search: a digit, or a character whose
    // code in the Windows Cyrillic code page is 165 or above (the Ukrainian and Russian letters
    // and a few signs). Anything else stays with the grid.
    static bool opensOn(QChar c);

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    QLineEdit *edit() const { return m_edit; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editKeyReleased(int key);
    void placeCaret();

    QLineEdit *m_edit = nullptr;   // Edit
    QString m_hint;
    bool m_caretOnFocus = false;
    static QPointer<TNewForAll> s_shared;
};
