/*
 * Builds a browsable tree of the functions offered by every library that scriptLibraries()
 * returns, with one top-level row per category and one child row per function. Each function row
 * carries the function's bare name and help in item data roles. Category rows carry neither, and
 * that is how the help label and the double-click tell the two apart. Making a row current shows
 * its text and help in the label below. Double-clicking a function row emits insertRequested with
 * the name followed by "()".
 */
#include "DesignerFunctions.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "report/ScriptFunctionLibrary.h"

namespace report {

namespace {
// Data roles above Qt::UserRole for the function's bare name and its help text. Category rows
// leave both unset, so they read back as empty strings.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kHelpRole = Qt::UserRole + 2;
}  // namespace

DesignerFunctions::DesignerFunctions(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("designerFunctions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("functionTree"));
    m_tree->setHeaderHidden(true);
    layout->addWidget(m_tree, 1);
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("functionHelp"));
    m_help->setWordWrap(true);
    m_help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_help->setFrameShape(QFrame::StyledPanel);
    m_help->setMinimumHeight(3 * m_help->fontMetrics().height());
    m_help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_help);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { showHelp(item); });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString name = item->data(0, kNameRole).toString();
        // Category rows have no name, so double-clicking them inserts nothing.
        if (!name.isEmpty())
            Q_EMIT insertRequested(name + QStringLiteral("()"));
    });
    reload();
}

void DesignerFunctions::reload()
{
    m_tree->clear();
    QHash<QString, QTreeWidgetItem *> categories;
    for (ScriptFunctionLibrary *library : scriptLibraries())
        for (const ScriptFunctionInfo &f : library->functions()) {
            // This reference into the hash creates a null entry the first time a category is seen.
            // That null entry makes each category get exactly one top-level row, created lazily in
            // first-seen order.
            QTreeWidgetItem *&category = categories[f.category];
            if (!category) {
                category = new QTreeWidgetItem(m_tree, {f.category});
                // Only enabled, not selectable: a category row is a heading, not a choice.
                category->setFlags(Qt::ItemIsEnabled);
            }
            // The row shows the full declaration when the library gives one, otherwise only the
            // name.
            auto *item = new QTreeWidgetItem(category, {f.declaration.isEmpty() ? f.name : f.declaration});
            item->setData(0, kNameRole, f.name);
            item->setData(0, kHelpRole, f.help);
            item->setToolTip(0, f.help);
        }
    m_tree->expandAll();
    // clear() dropped the current item, so the label goes back to the hint.
    showHelp(nullptr);
}

bool DesignerFunctions::selectFunction(const QString &name)
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kNameRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            // Making the row current fires currentItemChanged, so the help updates just as it does
            // for a click.
            m_tree->setCurrentItem(*it);
            return true;
        }
    return false;
}

QString DesignerFunctions::helpText() const
{
    return m_help->text();
}

void DesignerFunctions::showHelp(QTreeWidgetItem *item)
{
    if (!item || item->data(0, kNameRole).toString().isEmpty()) {
        m_help->setText(QStringLiteral("Подвійне клацання вставляє виклик функції в сценарій."));
        return;
    }
    // The first line is the row's text (declaration or name), and the rest is the help.
    m_help->setText(item->text(0) + QLatin1Char('\n') + item->data(0, kHelpRole).toString());
}

}  // namespace report
