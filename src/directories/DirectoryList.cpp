/*
 * Extends ListForm with reload, search and find-next actions and with sort buttons taken from
 * Setup. Sorting and reloading both remember the key of the current row and locate it again
 * afterwards. One search window, made on first need by ensureSeek, serves the search, find-next
 * and the quick search by name.
 */
#include "directories/DirectoryList.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "core/ZovFunctions.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "directories/FNewForAll.h"
#include "ui/MessageBoxes.h"

DirectoryList::DirectoryList(const ListDescriptor &descriptor, Setup setup, QWidget *parent)
    : ListForm(descriptor, parent), m_setup(std::move(setup))
{
    // A shortcut, and the WidgetShortcut context, is set only when a key is given; "Зберегти" has
    // none.
    const auto action = [this](const QString &text, const QKeySequence &key) {
        auto *a = new QAction(text, this);
        a->setToolTip(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        return a;
    };
    m_reload = action(QStringLiteral("Зберегти"), {});
    m_search = action(QStringLiteral("Пошук ..."), QKeySequence(Qt::CTRL | Qt::Key_F));
    m_findNext = action(QStringLiteral("Продовжити пошук"), QKeySequence(Qt::Key_F3));
    toolBar()->insertActions(chooseAction(), {m_reload, m_search, m_findNext});
    toolBar()->insertSeparator(chooseAction());
    grid()->addActions({m_search, m_findNext});
    contextMenu()->insertActions(chooseAction(), {m_search, m_findNext});
    contextMenu()->insertSeparator(chooseAction());
    connect(m_reload, &QAction::triggered, this, &DirectoryList::reload);
    connect(m_search, &QAction::triggered, this, &DirectoryList::search);
    connect(m_findNext, &QAction::triggered, this, &DirectoryList::findNext);
    dataSetView()->setTypingHandler([this](QChar c) {
        if (TNewForAll::opensOn(c))
            quickSearch(c);
    });

    auto *sorts = new QWidget(this);
    auto *row = new QHBoxLayout(sorts);
    row->setContentsMargins(6, 0, 6, 0);
    auto *group = new QButtonGroup(this);
    // One checkable button per Sort in an exclusive group; each lambda gets its own copy of the
    // index.
    for (const Sort &s : std::as_const(m_setup.sorts)) {
        auto *b = new QToolButton(sorts);
        b->setToolTip(s.hint);
        b->setText(s.text);
        b->setCheckable(true);
        b->setAutoRaise(true);
        group->addButton(b);
        row->addWidget(b);
        m_sortButtons << b;
        const QString index = s.index;
        connect(b, &QToolButton::clicked, this, [this, index] { sortBy(index); });
    }
    row->addStretch();
    // value() gives null for an out-of-range firstSort, so then no button is down. setChecked
    // emits no clicked signal, so no sort runs here.
    if (QToolButton *b = m_sortButtons.value(m_setup.firstSort))
        b->setChecked(true);
    addHeaderWidget(sorts);
    resize(860, 460);
}

void DirectoryList::chooseRow()
{
    // With chooseEdits and the list opened for editing, "Обрати" opens the editor on the row
    // instead of choosing it.
    if (m_setup.chooseEdits && openMode() == QLatin1String(formmode::Edit)) {
        changeRow();
        return;
    }
    ListForm::chooseRow();
}

void DirectoryList::sortBy(const QString &index)
{
    ds::DataSet &d = *descriptor().dataSet;
    try {
        // The key is read only when there are rows. An invalid value skips the locate, and a
        // failed locate leaves the row where requery put it.
        const QVariant current = hasRows() ? d.fieldByName(m_setup.key).value() : QVariant();
        d.setIndexName(index);
        d.requery();
        if (current.isValid())
            d.locate(m_setup.key, current);
    } catch (...) {
        ui::showCurrentException(this);
    }
}

void DirectoryList::reload()
{
    ds::DataSet &d = *descriptor().dataSet;
    try {
        const QVariant current = hasRows() ? d.fieldByName(m_setup.key).value() : QVariant();
        // Closing and opening reads the table again; Setup's reread runs only after the row is
        // restored.
        d.close();
        d.open();
        if (current.isValid())
            d.locate(m_setup.key, current);
        if (m_setup.reread)
            m_setup.reread();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

TSeekDirectory *DirectoryList::ensureSeek()
{
    if (!m_seek) {
        m_seek = new TSeekDirectory(m_setup.seek, this);
        m_seek->setObjectName(m_setup.seekName);
    }
    return m_seek;
}

void DirectoryList::search()
{
    ensureSeek()->exec();
}

void DirectoryList::findNext()
{
    if (!m_seek)
        return;
    // Has no effect before a search window exists; the search proper runs inside FindNext.
    m_seek->sbFindNext->setEnabled(m_seek->QbSelect->isActive());
    m_seek->FindNext();
}

void DirectoryList::quickSearch(QChar first)
{
    QString text(first);
    if (!TNewForAll::ask(parentWidget(), this, m_setup.quickCaption, text))
        return;
    // The choice comes from the first typed key even if the user changed the box. The code search
    // uses DigitsOnly of the text, while the message shows the text as typed.
    if (first.isDigit()) {
        bool found = false;
        try {
            found = descriptor().dataSet->locate(m_setup.codeField, DigitsOnly(text), ds::PartialKey);
        } catch (...) {
            ui::showCurrentException(this);
            return;
        }
        if (!found) {
            ui::beep();
            ui::messageBox(m_setup.codeMissing.arg(text), ui::Icon::None, ui::Buttons::Ok, {}, this);
        }
        return;
    }
    TSeekDirectory *seek = ensureSeek();
    seek->findByName(text);
    // An inactive or empty result query counts as not found.
    if (!seek->QbSelect->isActive() || seek->QbSelect->isEmpty()) {
        ui::beep();
        ui::messageBox(m_setup.nameMissing.arg(text), ui::Icon::None, ui::Buttons::Ok, {}, this);
    }
}
