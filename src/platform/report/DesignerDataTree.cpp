/*
 * Fills a tree from the data set registry: one top item per report name and one child per field,
 * with the set and field names kept in item roles. Only field items are selectable and draggable.
 * The expression built from those roles is used three ways: as the tooltip, as the payload of a
 * drag (in the canvas's expression type and as plain text), and as the argument of the activation
 * signal sent on a double-click.
 */
#include "DesignerDataTree.h"

#include <QMimeData>

#include "dataset/DataSet.h"
#include "dataset/DataSetRegistry.h"
#include "report/DesignerCanvas.h"

namespace report {

namespace {
// Roles in which each item keeps its data set name and, for field items only, its field name;
// expression() reads these roles, not the displayed text.
constexpr int kDataSetRole = Qt::UserRole + 1;
constexpr int kFieldRole = Qt::UserRole + 2;
}  // namespace

DesignerDataTree::DesignerDataTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("designerDataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString e = expression(item);
        if (!e.isEmpty())
            Q_EMIT fieldActivated(e);
    });
    reload();
}

void DesignerDataTree::reload()
{
    clear();
    const ds::DataSetRegistry &registry = ds::DataSetRegistry::instance();
    for (const QString &name : registry.reportNames()) {
        auto *top = new QTreeWidgetItem(this, {name});
        top->setData(0, kDataSetRole, name);
        // Data set items are only enabled, so they can be neither selected nor dragged; a drag can
        // start only from a field.
        top->setFlags(Qt::ItemIsEnabled);
        // A name the registry lists but cannot find still gets its top item, left without
        // children.
        if (ds::DataSet *set = registry.findReport(name))
            for (const QString &field : set->fieldNames()) {
                auto *item = new QTreeWidgetItem(top, {field});
                item->setData(0, kDataSetRole, name);
                item->setData(0, kFieldRole, field);
                item->setToolTip(0, expression(item));
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
            }
    }
}

QString DesignerDataTree::expression(const QTreeWidgetItem *item)
{
    // A data set item has no field role, so it yields an empty expression; callers take empty to
    // mean there is nothing to drag or emit.
    if (!item || item->data(0, kFieldRole).toString().isEmpty())
        return {};
    return QStringLiteral("[%1.\"%2\"]").arg(item->data(0, kDataSetRole).toString(), item->data(0, kFieldRole).toString());
}

QTreeWidgetItem *DesignerDataTree::fieldItem(const QString &dataSet, const QString &field) const
{
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem *top = topLevelItem(i);
        // Matches the displayed text, ignoring case, and returns the first match; returns null
        // when no set or field matches.
        if (top->text(0).compare(dataSet, Qt::CaseInsensitive) != 0)
            continue;
        for (int j = 0; j < top->childCount(); ++j)
            if (top->child(j)->text(0).compare(field, Qt::CaseInsensitive) == 0)
                return top->child(j);
    }
    return nullptr;
}

QStringList DesignerDataTree::mimeTypes() const
{
    return {QString::fromLatin1(DesignerCanvas::kExpressionMimeType), QStringLiteral("text/plain")};
}

QMimeData *DesignerDataTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first dragged item counts; returning null for a data set item cancels the drag.
    const QString e = items.isEmpty() ? QString() : expression(items.first());
    if (e.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DesignerCanvas::kExpressionMimeType), e.toUtf8());
    data->setText(e);
    return data;
}

}  // namespace report
