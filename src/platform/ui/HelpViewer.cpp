/*
 * Shows the program's HTML help pages in one reusable, non-modal window and maps topic names to
 * files in the help folder. helpDir picks the folder: the override, or "help" under the current
 * directory. helpFilePath checks a topic name and finds its page, and showHelp reuses or rebuilds
 * the single HelpWindow before loading that page. The window handles clicked links itself and
 * follows only .html pages that lie directly in the help folder. While a HelpScript lives,
 * showHelp only records topics.
 */
#include "HelpViewer.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace ui {

namespace {
HelpScript *g_script = nullptr;

// A function-local static, so the override exists before its first use; an empty value means the
// default folder.
QString &helpDirOverride()
{
    static QString dir;
    return dir;
}

const QString kIndexTopic = QStringLiteral("index");

class HelpWindow : public QDialog {
public:
    explicit HelpWindow(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(QStringLiteral("Довідка"));
        setModal(false);
        // The window is deleted on close, which makes the QPointer in helpWindow() null, so the
        // next showHelp builds a new window.
        setAttribute(Qt::WA_DeleteOnClose);
        resize(640, 520);
        m_browser = new QTextBrowser(this);
        m_browser->setObjectName(QStringLiteral("HelpBrowser"));
        // Links are followed here, not by the browser, so that a page can only lead to another
        // topic page of the help folder.
        m_browser->setOpenLinks(false);
        m_browser->setOpenExternalLinks(false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browser);
        connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) { follow(url); });
    }

    void showTopic(const QString &topic)
    {
        // Pictures of a page are looked up next to it.
        m_browser->setSearchPaths({helpDir()});
        const QString path = helpFilePath(topic);
        QFile file(path);
        if (!path.isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QByteArray data = file.readAll();
            // An encoding declared by the page wins; a page without one is read as UTF-8.
            QStringDecoder decoder(QStringConverter::encodingForHtml(data).value_or(QStringConverter::Utf8));
            m_browser->setHtml(decoder.decode(data));
            return;
        }
        QString html = QStringLiteral("<p>Розділ довідки не знайдено</p>");
        // The link to the contents appears only when index.html exists; clicking it goes through
        // follow, which loads the index topic.
        if (!helpFilePath(QString()).isEmpty())
            html += QStringLiteral("<p><a href=\"index.html\">Зміст довідки</a></p>");
        m_browser->setHtml(html);
    }

private:
    void follow(const QUrl &url)
    {
        // A bare anchor such as "#prices" stays on the current page and only scrolls.
        if (url.isRelative() && url.path().isEmpty() && url.hasFragment()) {
            m_browser->scrollToAnchor(url.fragment());
            return;
        }
        // Only pages that lie directly in the help folder, named by a valid topic.
        const QUrl base = QUrl::fromLocalFile(QDir(helpDir()).absolutePath() + QLatin1Char('/'));
        const QUrl target = base.resolved(url);
        if (!target.isLocalFile())
            return;
        const QFileInfo info(target.toLocalFile());
        if (info.suffix().compare(QLatin1String("html"), Qt::CaseInsensitive) != 0
            || QDir::cleanPath(info.absolutePath()) != QDir::cleanPath(QDir(helpDir()).absolutePath()))
            return;
        // completeBaseName strips only the last ".html". showTopic still checks the result through
        // helpFilePath, so "a.b.html" gives the topic "a.b", which fails validation and shows the
        // not-found page.
        showTopic(info.completeBaseName());
        if (target.hasFragment())
            m_browser->scrollToAnchor(target.fragment());
    }

    QTextBrowser *m_browser = nullptr;
};

QPointer<HelpWindow> &helpWindow()
{
    static QPointer<HelpWindow> window;
    return window;
}
}  // namespace

void setHelpDir(const QString &dir)
{
    helpDirOverride() = dir;
}

QString helpDir()
{
    if (!helpDirOverride().isEmpty())
        return helpDirOverride();
    return QDir::current().filePath(QStringLiteral("help"));
}

bool isValidHelpTopic(const QString &topic)
{
    if (topic.isEmpty())
        return false;
    for (const QChar c : topic)
        if (!c.isLetter() && !c.isDigit() && c != QLatin1Char('_') && c != QLatin1Char('-'))
            return false;
    return true;
}

QString helpFilePath(const QString &topic)
{
    const QString name = topic.isEmpty() ? kIndexTopic : topic;
    if (!isValidHelpTopic(name))
        return {};
    const QFileInfo info(QDir(helpDir()).filePath(name + QStringLiteral(".html")));
    return info.isFile() ? info.absoluteFilePath() : QString();
}

void showHelp(const QString &topic, QWidget *from)
{
    if (g_script) {
        g_script->m_topics.append(topic);
        return;
    }
    // A window belonging to another window would stay blocked behind a modal dialog.
    QWidget *owner = from ? from->window() : nullptr;
    QPointer<HelpWindow> &window = helpWindow();
    // A window owned by a different window is deleted rather than reparented, which clears the
    // QPointer so a new one is made for the current owner.
    if (window && window->parentWidget() != owner)
        delete window.data();
    if (!window)
        window = new HelpWindow(owner);
    window->showTopic(topic);
    window->show();
    window->raise();
    window->activateWindow();
}

QString helpTopicName(HelpTopic topic)
{
    switch (topic) {
    // None maps to an empty name, which showTopic resolves to the index page.
    case HelpTopic::None: return {};
    case HelpTopic::Contents: return QStringLiteral("tavo");
    case HelpTopic::Lists: return QStringLiteral("Lists");
    case HelpTopic::User: return QStringLiteral("User");
    case HelpTopic::Administrator: return QStringLiteral("Administrator");
    case HelpTopic::Setup: return QStringLiteral("Setup");
    case HelpTopic::Score: return QStringLiteral("Score");
    case HelpTopic::Seek: return QStringLiteral("Seek");
    case HelpTopic::Select: return QStringLiteral("Select");
    case HelpTopic::Payment: return QStringLiteral("Payment");
    case HelpTopic::TaxBlank: return QStringLiteral("TaxBlank");
    }
    return {};
}

QList<HelpTopic> helpTopics()
{
    return {HelpTopic::Contents, HelpTopic::Lists,  HelpTopic::User,   HelpTopic::Administrator,
            HelpTopic::Setup,    HelpTopic::Score,  HelpTopic::Seek,   HelpTopic::Select,
            HelpTopic::Payment,  HelpTopic::TaxBlank};
}

void showHelp(HelpTopic topic, QWidget *from)
{
    showHelp(helpTopicName(topic), from);
}

QAction *bindHelpKey(QWidget *window, HelpTopic topic)
{
    auto *action = new QAction(window);
    action->setShortcut(QKeySequence(Qt::Key_F1));
    // WindowShortcut lets F1 fire from any child of this window while the window is active.
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, window, [window, topic] { showHelp(topic, window); });
    window->addAction(action);
    return action;
}

HelpScript::HelpScript() : m_previous(g_script)
{
    g_script = this;
}

HelpScript::~HelpScript()
{
    // Restores the script that was current when this one was made, so nested scripts must end in
    // reverse order.
    g_script = m_previous;
}

}  // namespace ui
