/*
 * Shared pieces of the document editors: builders for stamp boxes, detail grids, list buttons and
 * Save/Cancel rows; the lookup-panel and customer-list helpers; and the close protocol. Read-only
 * boxes are named after data fields, and bindReadOnly later finds them by those names, so a box
 * must be created before it is bound. Each editor keeps a hint string. cancelAndReject sets it to
 * "Cancel", mayClose lets "Ok" and "Cancel" close without asking, and settleOnClose cancels any
 * edit left pending by other closes. Customer list lines keep their key and plain name in item
 * roles, and customerKey and customerName read them back.
 */
#include "documents/EditorParts.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPoint>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "ui/DocumentTypes.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"

namespace editorparts {

QString documentFile(const QString &name)
{
    // A name with no dot yields no file.
    if (!name.contains(QLatin1Char('.')))
        return {};
    // Backslashes become slashes and the name is taken relative to WorkDir, so "docs\a.pdf"
    // becomes WorkDir/docs/a.pdf. An absolute name stays as it is, as QDir::filePath does.
    const QFileInfo info(QDir(DM2()->WorkDir).filePath(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    // A file is returned, as an absolute path, only when ui::opensAsDocument accepts it.
    return ui::opensAsDocument(info.filePath()) ? info.absoluteFilePath() : QString();
}

bool openDocumentFile(const QString &name, const std::function<void(const QUrl &)> &open)
{
    const QString file = documentFile(name);
    // false covers both a name that gives no file and a missing opener; open is not called in
    // either case.
    if (file.isEmpty() || !open)
        return false;
    open(QUrl::fromLocalFile(file));
    return true;
}

void runReporting(QWidget *window, const std::function<void()> &step)
{
    try {
        step();
    } catch (...) {
        ui::showCurrentException(window);
    }
}

QTableView *detailGrid(ds::DataSet *set, const QList<ds::GridColumn> &columns, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    // With no data set the view stays an empty, read-only table.
    if (set) {
        auto *model = new ds::DataSetModel(set, view);
        model->setColumns(columns);
        new ds::DataSetView(view, model, view);
    }
    return view;
}

bool covers(const QWidget *widget, const QPoint &globalPos)
{
    const QPoint topLeft = widget->mapToGlobal(QPoint(0, 0));
    // Both edges are inclusive, so a widget at x 100 that is 50 wide covers x 100 through 150.
    return globalPos.x() >= topLeft.x() && globalPos.x() <= topLeft.x() + widget->width() && globalPos.y() >= topLeft.y()
           && globalPos.y() <= topLeft.y() + widget->height();
}

namespace {

constexpr int kCustomerKeyRole = Qt::UserRole;
constexpr int kCustomerNameRole = Qt::UserRole + 1;
// The lines measured for the panel's width: enough to see, few enough for every mouse move.
constexpr int kMeasuredLines = 100;

// The width a panel's list asks for to show its lines whole.
int linesWidth(const QListWidget *list)
{
    int widest = 0;
    const QFontMetrics metrics = list->fontMetrics();
    // Only the first kMeasuredLines lines are measured, so a wider line further down is not taken
    // into account.
    for (int i = 0; i < std::min(list->count(), kMeasuredLines); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(list->item(i)->text()));
    // The widest text, plus the frame on both sides, the vertical scroll bar and a 12-pixel
    // margin.
    return widest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 12;
}

}  // namespace

void placeLookupPanel(QWidget *panel, const QWidget *anchor, int leftShift, bool show)
{
    ui::closesOnEscape(panel);
    if (show) {
        // The panel is placed only as it appears: under the anchor, overlapping its bottom pixel,
        // and shifted left by leftShift. While visible it keeps its place.
        if (!panel->isVisible())
            panel->move(anchor->mapTo(panel->parentWidget(), QPoint(-leftShift, anchor->height() - 1)));
        int width = std::max(anchor->width(), 200);
        if (const auto *list = panel->findChild<QListWidget *>())
            width = std::max(width, std::min(linesWidth(list), panel->parentWidget()->width() - panel->x()));
        if (width != panel->width())
            panel->resize(width, panel->height());
        // Raised once, as it appears, so it lies over its sibling widgets.
        if (!panel->isVisible())
            panel->raise();
    }
    panel->setVisible(show);
}

void fillCustomerList(QListWidget *list, bool firms, const QString &prefix)
{
    const std::vector<TDM1::NamedCustomer> rows = DM1()->CustomersStartingWith(firms, prefix);
    list->clear();
    for (const TDM1::NamedCustomer &row : rows) {
        QStringList marks;
        if (!row.code.isEmpty())
            marks << row.code;
        if (!row.address.isEmpty())
            marks << row.address;
        // The label adds code and address when present, as "name — code, address"; a row with
        // neither shows the name alone.
        auto *line = new QListWidgetItem(marks.isEmpty() ? row.name : row.name + QStringLiteral(" — ") + marks.join(QStringLiteral(", ")),
                                         list);
        // Key and plain name go into their own roles, so customerKey and customerName need not
        // parse the label.
        line->setData(kCustomerKeyRole, row.key);
        line->setData(kCustomerNameRole, row.name);
    }
}

int customerKey(const QListWidgetItem *line)
{
    // A null line gives key 0, and customerName gives an empty name.
    return line ? line->data(kCustomerKeyRole).toInt() : 0;
}

QString customerName(const QListWidgetItem *line)
{
    return line ? line->data(kCustomerNameRole).toString() : QString();
}

ds::BinderGroup *reportingBinders(QWidget *window)
{
    auto *binders = new ds::BinderGroup(window);
    // Errors from any binder of the group are shown as messages on window.
    binders->setErrorHandler([window](const QString &message) { ui::showError(message, window); });
    return binders;
}

QToolButton *listButton(const QString &hint, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("…"));
    b->setToolTip(hint);
    return b;
}

QLineEdit *readOnlyBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    // The object name is the field name that bindReadOnly searches for.
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    return box;
}

void addStampRow(QHBoxLayout *row, const char *codeCaption, const char *codeField, QWidget *window)
{
    for (const auto &[caption, name] :
         {std::pair{codeCaption, codeField}, std::pair{"Дата створення", "Created"}, std::pair{"Дата зміни", "Edited"}}) {
        // A null code caption leaves out the code pair, keeping only the two date stamps.
        if (!caption)
            continue;
        row->addWidget(new QLabel(QString::fromUtf8(caption), window));
        row->addWidget(readOnlyBox(name, window), 1);
    }
}

void addStampRows(QFormLayout *form, QWidget *window)
{
    for (const auto &[caption, name] : {std::pair{"Дата створення", "Created"}, std::pair{"Дата зміни", "Edited"}})
        form->addRow(QString::fromUtf8(caption), readOnlyBox(name, window));
}

void bindReadOnly(ds::BinderGroup *binders, QWidget *window, ds::DataSet &set, std::initializer_list<const char *> fields)
{
    for (const char *name : fields)
        binders->lineEdit(window->findChild<QLineEdit *>(QLatin1String(name)), set, QLatin1String(name))->setWritable(false);
}

std::pair<QPushButton *, QPushButton *> addSaveCancel(QHBoxLayout *row, QWidget *window)
{
    row->addStretch(1);
    auto *save = new QPushButton(QStringLiteral("Зберегти"), window);
    auto *cancel = new QPushButton(QStringLiteral("Відмінити"), window);
    // With autoDefault off, Enter in a box does not press Save or Cancel.
    save->setAutoDefault(false);
    cancel->setAutoDefault(false);
    row->addWidget(save);
    row->addWidget(cancel);
    return {save, cancel};
}

void addSaveShortcut(QWidget *window, const std::function<void()> &save)
{
    auto *action = new QAction(window);
    action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    // WindowShortcut makes it work anywhere in the window, for both Return and keypad Enter.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, window, save);
}

bool mayClose(ui::UnsavedChanges *changes, const QString &hint)
{
    // "Ok" or "Cancel" mean the editor has already posted or cancelled, so it closes without
    // asking; it also closes without asking when there is no tracker.
    if (hint == QLatin1String("Ok") || hint == QLatin1String("Cancel") || !changes)
        return true;
    return changes->allowClose();
}

void cancelAndReject(QDialog *window, QString &hint, ds::DataSet &set)
{
    // Set before reject, so that done, which reject reaches, sees "Cancel" and skips the
    // unsaved-changes question.
    hint = QStringLiteral("Cancel");
    if (set.isEditing())
        set.cancel();
    window->reject();
}

void settleOnClose(QString &hint, ds::DataSet *set, std::initializer_list<const char *> settled)
{
    // A hint listed as settled leaves both the record and the hint untouched.
    for (const char *mode : settled)
        if (hint == QLatin1String(mode))
            return;
    // Otherwise a pending edit or append is cancelled and the hint ends as "Cancel".
    if (set && set->isEditing())
        set->cancel();
    hint = QStringLiteral("Cancel");
}

}  // namespace editorparts
