#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// Every file dialog of the program goes through here, so tests can answer them instead of a user.
//
// `filter` lists pairs of a label and a mask separated by '|', several masks of one pair by ';'
// ("Шаблони FastReport 3 (*.fr3)|*.fr3"). `defaultSuffix` is added to a typed name without one
// (no leading dot). `dir` is the folder the dialog opens in (empty: the current folder).
// Returns the chosen existing file, or an empty text when the user cancelled.
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &defaultSuffix = {}, const QString &dir = {});

// The name of a file to write, the default suffix added to a typed name without one; the dialog
// asks before an existing file is overwritten unless `confirmOverwrite` is off (a file the caller
// fills in place, such as a price book that must exist). An empty text when the user cancelled.
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &defaultSuffix = {}, const QString &dir = {}, bool confirmOverwrite = true);

// One file dialog as it would have been shown (kept for tests).
struct FileDialogRequest {
    QString caption;
    QString filter;
    QString defaultSuffix;
    QString dir;
};

// For tests: answers the dialogs in turn (a missing answer cancels), records what was asked.
// No dialog is shown while one is alive. Restores the previous state when it goes out of scope.
class FileDialogScript {
public:
    explicit FileDialogScript(QList<QString> answers = {});
    ~FileDialogScript();
    FileDialogScript(const FileDialogScript &) = delete;
    FileDialogScript &operator=(const FileDialogScript &) = delete;

    void push(const QString &answer) { m_answers.append(answer); }
    const QList<FileDialogRequest> &requests() const { return m_requests; }

private:
    friend QString getOpenFileName(QWidget *, const QString &, const QString &, const QString &,
                                   const QString &);
    friend QString getSaveFileName(QWidget *, const QString &, const QString &, const QString &,
                                   const QString &, bool);
    QList<QString> m_answers;
    QList<FileDialogRequest> m_requests;
    FileDialogScript *m_previous = nullptr;
};

}  // namespace ui
