#include "MessageBoxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <exception>

#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/FieldBinders.h"
#include "dataset/FieldRefusal.h"
#include "db/DbError.h"

namespace ui {

namespace {
MessageBoxScript *g_script = nullptr;

// The window a box belongs to: the modal window on top (every other window waits for it, the
// caller's included), else the caller's window while it shows, else the active window. A box
// owned by a window the user is not looking at, or by none, comes up behind the one the user
// works in, and the program looks frozen.
QWidget *owningWindow(QWidget *parent)
{
    if (QWidget *top = QApplication::activeModalWidget())
        return top;
    if (parent && parent->window()->isVisible())
        return parent->window();
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return parent;
}

// A message box takes a fixed size, as tall as its text: a long text (an import's summary lists
// up to forty rows) made it taller than the screen, and its last lines and buttons were cut off
// at the screen's edge. Such a text scrolls in a field that leaves the box on the screen.
void keepOnScreen(QMessageBox &box)
{
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QScreen *screen = box.screen();
    if (!label || !screen || !box.layout())
        return;
    const QRect room = screen->availableGeometry();
    // The width a box takes for a long text, by Qt's own rule; the height leaves the title bar,
    // the buttons and the margins on the screen.
    const int width = qMin(room.width() / 2, 500);
    const int height = room.height() * 2 / 3;
    label->setWordWrap(true);
    if (label->heightForWidth(width) <= height)
        return;
    auto *scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("MessageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    delete box.layout()->replaceWidget(label, scroll);
    scroll->setWidget(label);
    scroll->setFixedSize(width + scroll->verticalScrollBar()->sizeHint().width(), height);
}

Answer firstAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel: return Answer::Ok;
    case Buttons::YesNo:
    case Buttons::YesNoCancel: return Answer::Yes;
    }
    return Answer::Ok;
}
}  // namespace

MessageBoxScript::MessageBoxScript(QList<Answer> answers) : m_answers(std::move(answers)), m_previous(g_script)
{
    g_script = this;
}

MessageBoxScript::~MessageBoxScript()
{
    g_script = m_previous;
}

QStringList MessageBoxScript::texts() const
{
    QStringList out;
    for (const ShownMessage &m : m_shown)
        out << m.text;
    return out;
}

Answer messageBox(const QString &text, Icon icon, Buttons buttons, const QString &caption, QWidget *parent)
{
    if (g_script) {
        g_script->m_shown.append({caption, text, icon, buttons});
        return g_script->m_answers.isEmpty() ? firstAnswer(buttons) : g_script->m_answers.takeFirst();
    }
    QMessageBox box(owningWindow(parent));
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationName() : caption);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Icon::Error: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case Buttons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    }
    if (QAbstractButton *ok = box.button(QMessageBox::Ok))
        ok->setText(QStringLiteral("OK"));
    // Beside "Так" and "Ні" the third answer keeps things as they are.
    if (QAbstractButton *cancel = box.button(QMessageBox::Cancel))
        cancel->setText(buttons == Buttons::YesNoCancel ? QStringLiteral("Скасувати") : QStringLiteral("Відміна"));
    if (QAbstractButton *yes = box.button(QMessageBox::Yes))
        yes->setText(QStringLiteral("Так"));
    if (QAbstractButton *no = box.button(QMessageBox::No))
        no->setText(QStringLiteral("Ні"));
    keepOnScreen(box);
    switch (box.exec()) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
    }
}

void showError(const QString &text, QWidget *parent)
{
    messageBox(text, Icon::Error, Buttons::Ok, {}, parent);
}

void showCurrentException(QWidget *parent)
{
    // A change refused because another workstation changed the record meanwhile: the user may
    // take what is stored now and make the change again.
    try {
        throw;
    } catch (const ds::DataSetConflict &e) {
        auto *set = qobject_cast<ds::DataSet *>(e.dataSet());
        // Only a record still open with the change can be read again. One that a post's events
        // opened, changed and closed (an invoice whose payments a payment order's post applies)
        // is told plainly, once; what the user typed stays in the window.
        if (!set || !set->isActive() || !set->isEditing()) {
            messageBox(e.statement(), Icon::Warning, Buttons::Ok, {}, parent);
            return;
        }
        if (messageBox(e.message(), Icon::Warning, Buttons::YesNo, {}, parent) != Answer::Yes)
            return;
        try {
            set->rereadRecord();
        } catch (...) {
            showError(currentExceptionText(), parent);
        }
    } catch (const ds::FieldRefusal &e) {
        showError(e.message(), parent);
        // A refusal of one field's value (a text that is no number, a required field left
        // empty): the user goes on in the box of that field, on whatever tab it sits.
        if (parent)
            ds::focusBox(ds::BinderGroup::boxOf(parent->window(), qobject_cast<ds::DataSet *>(e.dataSet()), e.fieldName()));
    } catch (...) {
        showError(currentExceptionText(), parent);
    }
}

QString currentExceptionText()
{
    QString text;
    try {
        throw;
    } catch (const db::DbError &e) {
        text = e.message();
    } catch (const ds::DataSetError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("Невідома помилка");
    }
    return text;
}

void beep()
{
    if (g_script) {
        ++g_script->m_beeps;
        return;
    }
    QApplication::beep();
}

}  // namespace ui
