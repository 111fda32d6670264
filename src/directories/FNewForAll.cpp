#include "directories/FNewForAll.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <array>

#include "directories/ListRules.h"

namespace {

// The upper half of the Windows Cyrillic code page (0x80-0xFF) as Unicode; 0x98 is unassigned.
// The lower half is ASCII. Only whether a typed character lands at 165 or above matters, so a
// table is enough and no converter is needed at run time.
constexpr std::array<char16_t, 64> kCp1251From80 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,   // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,   // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,   // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,   // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,   // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,   // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,   // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,   // B8
};

// The code-page byte of c, or -1 when the code page has no such character.
int cp1251Code(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)   // А..я sit in one run at 0xC0-0xFF
        return 0xC0 + (u - 0x0410);
    for (std::size_t i = 0; i < kCp1251From80.size(); ++i) {
        if (kCp1251From80[i] == u && u != 0)
            return 0x80 + static_cast<int>(i);
    }
    return -1;
}

// Blanks and control characters, as a bar-code scanner may send them around the code.
QString trimBlanksAndControls(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// The bar codes the office scans are 16 characters long; the box takes them without Enter.
constexpr qsizetype kBarCodeLength = 16;

}  // namespace

QPointer<TNewForAll> TNewForAll::s_shared;

TNewForAll::TNewForAll(QWidget *parent) : QDialog(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("NewForAll"));
    setWindowTitle(QStringLiteral("Знайти штрих-код"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(this);
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(6, 4, 6, 6);
    m_caption = new QLabel(windowTitle(), frame);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    layout->addWidget(m_caption);
    m_edit = new QLineEdit(frame);
    m_edit->setObjectName(QStringLiteral("Edit"));
    m_edit->setFixedWidth(305);
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    outer->setSizeConstraint(QLayout::SetFixedSize);
}

int TNewForAll::exec()
{
    // Not QDialog::exec(): that makes the box modal, and keys still on their way to the grid's
    // window would be dropped (see the class comment).
    setResult(0);
    QEventLoop loop;
    m_loop = &loop;
    QPointer<TNewForAll> guard = this;
    // Going with its parent, the box hides only as a QDialog, past hideEvent().
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!guard)
        return QDialog::Rejected;
    m_loop = nullptr;
    return result();
}

void TNewForAll::hideEvent(QHideEvent *event)
{
    // However the box goes (answered, a click outside, its parent closing), the caller goes on.
    if (m_loop)
        m_loop->quit();
    QDialog::hideEvent(event);
}

void TNewForAll::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowTitleChange && m_caption)
        m_caption->setText(windowTitle());
    QDialog::changeEvent(event);
}

TNewForAll *TNewForAll::shared(QWidget *mainWindow)
{
    if (!s_shared)
        s_shared = new TNewForAll(mainWindow);
    return s_shared;
}

bool TNewForAll::ask(QWidget *mainWindow, QObject *caller, const QString &caption, QString &text, QWidget *over)
{
    QPointer<TNewForAll> box = shared(mainWindow);
    const QPointer<QObject> asking = caller;
    const QPointer<QWidget> home = box->parentWidget();
    if (over && over != home)
        box->setParent(over, box->windowFlags());
    box->setWindowTitle(caption);
    box->edit()->setText(text);
    box->exec();
    if (!box)
        return false;
    if (box->parentWidget() != home) {
        if (home)
            box->setParent(home, box->windowFlags());
        else
            box->deleteLater();   // the main window went while the box stood over a list
    }
    if (caller && !asking)
        return false;
    if (box->hint() != QLatin1String(formmode::Ok))
        return false;
    text = box->edit()->text();
    return true;
}

bool TNewForAll::opensOn(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    return cp1251Code(c) >= 165;
}

void TNewForAll::showEvent(QShowEvent *event)
{
    m_hint.clear();
    m_caretOnFocus = true;
    m_edit->setFocus();
    placeCaret();
    QDialog::showEvent(event);
}

void TNewForAll::placeCaret()
{
    // After the text, so typing goes on from it: the caller's first character, and whatever
    // keys came before the box had the focus.
    m_edit->deselect();
    m_edit->end(false);
}

bool TNewForAll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusIn && m_caretOnFocus) {
            m_caretOnFocus = false;
            // The window's activation hands the focus over as if by Tab, and a line edit selects
            // its whole text then: the next typed character would replace the first one.
            QFocusEvent plain(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(m_edit, &plain);
            placeCaret();
            return true;
        }
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            // The dialog would reject on the Esc press, before the release that gives the answer.
            if (event->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape)
                return true;
            // A held key answers once, when it is let go.
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                editKeyReleased(key->key());
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TNewForAll::editKeyReleased(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        m_hint = QLatin1String(formmode::Ok);
        accept();
        return;
    }
    if (windowTitle().contains(QStringLiteral("штрих-код"))
        && trimBlanksAndControls(m_edit->text()).size() == kBarCodeLength) {
        m_hint = QLatin1String(formmode::Ok);
        accept();
    }
    // Esc cancels even when the same release has just completed a bar code.
    if (key == Qt::Key_Escape) {
        m_hint = QLatin1String(formmode::Cancel);
        reject();
    }
}
