#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace ui {

enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

// One message box as the user saw it (kept for tests).
struct ShownMessage {
    QString caption;
    QString text;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

// Every message box of the program goes through here, so tests can answer them instead of a
// user: with an answerer installed no window is shown.
Answer messageBox(const QString &text, Icon icon = Icon::Information, Buttons buttons = Buttons::Ok,
                  const QString &caption = {}, QWidget *parent = nullptr);

// The application's default error box: the message of the exception being handled (a database
// error, a data-set error or any std::exception). Call from a catch block.
void showCurrentException(QWidget *parent = nullptr);
// The message of the exception being handled, as showCurrentException shows it.
QString currentExceptionText();
void showError(const QString &text, QWidget *parent = nullptr);

// Short beep of a search that found nothing.
void beep();

// For tests: answers the boxes in turn (missing answers: the first button), records what was
// shown. Restores the previous state when it goes out of scope.
class MessageBoxScript {
public:
    explicit MessageBoxScript(QList<Answer> answers = {});
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript &) = delete;
    MessageBoxScript &operator=(const MessageBoxScript &) = delete;

    void push(Answer answer) { m_answers.append(answer); }
    const QList<ShownMessage> &shown() const { return m_shown; }
    QStringList texts() const;
    int beeps() const { return m_beeps; }

private:
    friend Answer messageBox(const QString &, Icon, Buttons, const QString &, QWidget *);
    friend void beep();
    QList<Answer> m_answers;
    QList<ShownMessage> m_shown;
    int m_beeps = 0;
    MessageBoxScript *m_previous = nullptr;
};

}  // namespace ui
