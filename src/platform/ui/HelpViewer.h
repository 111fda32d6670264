#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QWidget;

namespace ui {

// The program's help: one HTML page per topic, "<help folder>/<topic>.html", with "index.html"
// listing the topics. The help folder is "help" in the working folder (the current folder at
// start) unless set otherwise; an empty text goes back to that.
void setHelpDir(const QString &dir);
QString helpDir();

// A topic is a plain name: letters, digits, '_' and '-' only, so no path can be slipped in.
bool isValidHelpTopic(const QString &topic);

// The topics the program's windows ask for. Windows name a topic only through this list, so a
// test can walk every topic and find its page.
enum class HelpTopic { None, Contents, Lists, User, Administrator, Setup, Score, Seek, Select, Payment, TaxBlank };

// The page name of a topic ("tavo" for the contents); empty for None.
QString helpTopicName(HelpTopic topic);
// Every topic but None.
QList<HelpTopic> helpTopics();

// The page of the topic (the empty topic is the index), or an empty text when the name is not a
// valid topic or no regular file holds its page.
QString helpFilePath(const QString &topic);

// Opens the help window on the topic. The window is not modal and is reused; it belongs to the
// window of `from`, so it can be used while a modal dialog is open. A topic without a page shows
// "Розділ довідки не знайдено".
void showHelp(const QString &topic, QWidget *from = nullptr);
void showHelp(HelpTopic topic, QWidget *from = nullptr);

// F1 anywhere in the window opens the topic. The action belongs to the window.
QAction *bindHelpKey(QWidget *window, HelpTopic topic);

// For tests: records the requested topics instead of showing the window. Restores the previous
// state when it goes out of scope.
class HelpScript {
public:
    HelpScript();
    ~HelpScript();
    HelpScript(const HelpScript &) = delete;
    HelpScript &operator=(const HelpScript &) = delete;

    const QStringList &topics() const { return m_topics; }

private:
    friend void showHelp(const QString &, QWidget *);
    QStringList m_topics;
    HelpScript *m_previous = nullptr;
};

}  // namespace ui
