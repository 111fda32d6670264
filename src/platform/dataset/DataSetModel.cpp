/*
 * Presents a DataSet to Qt item views as a flat table and ties a QTableView's current row to the
 * data set's current record in both directions. DataSetModel keeps its own row count, so views
 * learn of each insert, removal and reset in the order Qt expects. While Qt is being told of a row
 * insert or removal, `m_shiftFrom` and `m_shift` map the model's rows to rows that have already
 * moved in the data set. Cell data, header indicators, row styles and in-place edits are all read
 * from or written to the data set through the column's field, found again by name. Data-set errors
 * are caught and passed to an error handler, so exceptions never cross the event loop. DataSetView
 * watches both sides, and the model's `m_following` counter and the view's `m_syncing` flag stop
 * each side's moves from echoing back.
 */
#include "DataSetModel.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPersistentModelIndex>
#include <QScopedValueRollback>
#include <QTableView>

#include <algorithm>
#include <exception>

#include "dataset/ValueConvert.h"
#include "db/DbError.h"

namespace ds {

QString currentErrorMessage()
{
    // Rethrows the exception in flight so its type picks the message; called outside a catch
    // block, `throw;` ends the program through std::terminate.
    try {
        throw;
    } catch (const DataSetError &e) {
        return e.message();
    } catch (const db::DbError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        // Any other exception type gets this fixed text.
        return QStringLiteral("Невідома помилка");
    }
}

void showErrorBox(QWidget *parent, const QString &message)
{
    // The box is owned by the parent's top-level window; with no parent it goes to the active
    // window, which may itself be null.
    QWidget *owner = parent ? parent->window() : QApplication::activeWindow();
    QMessageBox::critical(owner, QGuiApplication::applicationDisplayName(), message);
}

namespace {

bool isNumeric(FieldType type)
{
    // AutoInc counts as numeric, so such columns are right-aligned like integers.
    return type == FieldType::Integer || type == FieldType::AutoInc || type == FieldType::Float;
}

// The row indicator of the vertical header: the current record, and whether it is being edited
// or inserted.
QString indicatorText(const DataSet &ds)
{
    switch (ds.state()) {
    case State::Edit: return QStringLiteral("I");
    case State::Insert: return QStringLiteral("*");
    default: return QStringLiteral("\u25B6");
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// DataSetModel

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_ds(dataSet)
{
    // The counts are read without begin/endResetModel here, since no view can be attached to the
    // model yet.
    connectDataSet();
    resetFromDataSet();
}

DataSetModel::~DataSetModel() = default;

void DataSetModel::connectDataSet()
{
    if (!m_ds)
        return;
    DataSet *d = m_ds;
    // The counter is raised for the whole reset, so DataSetView ignores the current-index moves
    // the view makes on its own during it.
    m_connections << connect(d, &DataSet::rowsReset, this, [this] {
        QScopedValueRollback<int> following(m_following, m_following + 1);
        beginResetModel();
        resetFromDataSet();
        endResetModel();
    });
    m_connections << connect(d, &DataSet::rowInserted, this, &DataSetModel::onRowInserted);
    m_connections << connect(d, &DataSet::rowRemoved, this, &DataSetModel::onRowRemoved);
    m_connections << connect(d, &DataSet::rowChanged, this, &DataSetModel::onRowChanged);
    m_connections << connect(d, &DataSet::currentChanged, this, &DataSetModel::onCurrentChanged);
    m_connections << connect(d, &DataSet::stateChanged, this, &DataSetModel::onStateChanged);
    // Emptied directly, without asking the data set anything, because it is being destroyed; the
    // columns are kept, and fieldIndex returns -1 once `m_ds` is null.
    m_connections << connect(d, &QObject::destroyed, this, [this] {
        QScopedValueRollback<int> following(m_following, m_following + 1);
        beginResetModel();
        m_rows = 0;
        m_indicatorRow = -1;
        endResetModel();
    });
}

// Must run between begin/endResetModel, or before any view is attached. It rereads the row count
// and the current row, and it rebuilds one column per field only when no columns were given.
void DataSetModel::resetFromDataSet()
{
    m_rows = m_ds ? m_ds->viewRowCount() : 0;
    m_indicatorRow = m_ds ? m_ds->currentViewRow() : -1;
    if (m_defaultColumns) {
        m_columns.clear();
        if (m_ds)
            for (int i = 0; i < m_ds->fieldCount(); ++i)
                m_columns << GridColumn(m_ds->field(i).name());
    }
    // Every cached field index starts at -1, so fieldIndex looks each one up again by name.
    m_fieldIdx.assign(std::size_t(m_columns.size()), -1);
}

void DataSetModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    // An empty list switches back to one column per field, rebuilt on every data-set reset.
    m_defaultColumns = columns.isEmpty();
    m_columns = columns;
    resetFromDataSet();
    endResetModel();
}

int DataSetModel::columnOf(const QString &fieldName) const
{
    // Case-insensitive; when two columns show the same field, the first one wins.
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Fields are laid out anew when the data set opens; a column finds its field again by name.
int DataSetModel::fieldIndex(int column) const
{
    if (!m_ds || column < 0 || column >= m_columns.size())
        return -1;
    // The cached index is trusted only while the field at that index still bears the column's
    // name. For example, if "Name" was cached at 2 and a reopened data set now has "Code" at 2,
    // the field is looked up again.
    int &cached = m_fieldIdx[std::size_t(column)];
    if (cached >= 0 && cached < m_ds->fieldCount()
        && m_ds->field(cached).name().compare(m_columns[column].field, Qt::CaseInsensitive) == 0)
        return cached;
    const Field *f = m_ds->findField(m_columns[column].field);
    // A missing field caches -1, which is never trusted, so the next call searches again.
    cached = f ? f->index() : -1;
    return cached;
}

Field *DataSetModel::fieldAt(int column) const
{
    const int idx = fieldIndex(column);
    return idx < 0 ? nullptr : &m_ds->field(idx);
}

void DataSetModel::setEditable(int column, bool on)
{
    if (column < 0 || column >= m_columns.size())
        return;
    m_columns[column].editable = on;
    // Views ask for flags again through dataChanged, so the column's cells pick up or lose their
    // editable state.
    if (m_rows > 0)
        Q_EMIT dataChanged(index(0, column), index(m_rows - 1, column));
}

bool DataSetModel::isEditable(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns[column].editable;
}

void DataSetModel::setRowPainter(RowPainter painter)
{
    m_painter = std::move(painter);
    // A new painter may change every row's style, so the whole grid is repainted.
    if (m_rows > 0 && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void DataSetModel::report(const QString &message) const
{
    // Without a handler, the message box is shown over the active window.
    if (m_errorHandler)
        m_errorHandler(message);
    else
        showErrorBox(nullptr, message);
}

// The data set tells of a change after making it; the model keeps its own row count so that
// views hear of rows in the order Qt expects, and compares with the data set when the current
// record settles.
void DataSetModel::onRowInserted(int viewRow)
{
    QScopedValueRollback<int> following(m_following, m_following + 1);
    // A row the model cannot place means its count has drifted from the data set's count, so the
    // whole model is reset instead.
    if (viewRow < 0 || viewRow > m_rows) {
        beginResetModel();
        resetFromDataSet();
        endResetModel();
        return;
    }
    // Until Qt has heard of the new row, the rows after it are still where they were.
    m_shiftFrom = viewRow;
    // The data set already holds the new row. For example, after an insert at 3, an old model row
    // 3 read during beginInsertRows is the data set's row 4.
    m_shift = 1;
    beginInsertRows({}, viewRow, viewRow);
    // The shift is cleared before the count grows, so from here on model rows and data-set rows
    // match one to one.
    m_shiftFrom = -1;
    ++m_rows;
    endInsertRows();
}

void DataSetModel::onRowRemoved(int viewRow)
{
    QScopedValueRollback<int> following(m_following, m_following + 1);
    if (viewRow < 0 || viewRow >= m_rows) {
        beginResetModel();
        resetFromDataSet();
        endResetModel();
        return;
    }
    m_shiftFrom = viewRow;
    // During beginRemoveRows the removed row reads as gone and later rows as one less; for
    // example, removing 3 maps model row 5 to data-set row 4.
    m_shift = -1;
    beginRemoveRows({}, viewRow, viewRow);
    m_shiftFrom = -1;
    --m_rows;
    // An indicator left past the end is dropped; syncIndicator places it again when the current
    // record settles.
    if (m_indicatorRow >= m_rows)
        m_indicatorRow = -1;
    endRemoveRows();
}

void DataSetModel::onRowChanged(int viewRow)
{
    // A row the model has not announced yet is not repainted.
    if (viewRow < 0 || viewRow >= m_rows || m_columns.isEmpty())
        return;
    Q_EMIT dataChanged(index(viewRow, 0), index(viewRow, int(m_columns.size()) - 1));
}

void DataSetModel::onCurrentChanged()
{
    if (!m_ds)
        return;
    // If a count has drifted, the model is reset before the indicator is placed, so the indicator
    // row always exists in the model.
    if (m_rows != m_ds->viewRowCount()) {
        QScopedValueRollback<int> following(m_following, m_following + 1);
        beginResetModel();
        resetFromDataSet();
        endResetModel();
    }
    syncIndicator();
    Q_EMIT currentRowChanged(m_ds->currentViewRow());
}

void DataSetModel::onStateChanged()
{
    const int was = m_indicatorRow;
    syncIndicator();
    // syncIndicator repaints only when the row moves. A state change on the same row (for example,
    // from Edit to Browse) changes only the indicator's text, so that section is repainted here.
    if (m_indicatorRow >= 0 && m_indicatorRow == was)
        Q_EMIT headerDataChanged(Qt::Vertical, m_indicatorRow, m_indicatorRow);
}

void DataSetModel::syncIndicator()
{
    // An inactive data set shows no indicator.
    int row = m_ds && m_ds->isActive() ? m_ds->currentViewRow() : -1;
    if (row >= m_rows)
        row = -1;   // a row the model has not announced yet
    if (row == m_indicatorRow)
        return;
    const int was = m_indicatorRow;
    m_indicatorRow = row;
    // The old and new sections are repainted only when they lie inside the rows the model has
    // announced.
    if (was >= 0 && was < m_rows)
        Q_EMIT headerDataChanged(Qt::Vertical, was, was);
    if (row >= 0 && row < m_rows)
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

RowStyle DataSetModel::rowStyle(int row) const
{
    RowStyle style;
    // Without a painter, every member stays unset and the view draws the row its own way.
    if (!m_painter || !m_ds)
        return style;
    // A painter that fails on one row must not break the painting of the grid.
    try {
        DataSet &d = *m_ds;
        // withRecord has the data set read that row's fields while the painter runs, so the
        // painter can read any field of the row.
        d.withRecord(row, [&] { m_painter(d, row, style); });
    } catch (...) {
        // A partly filled style is thrown away, so a row whose painter failed is drawn plainly.
        style = RowStyle();
    }
    return style;
}

QVariant DataSetModel::cellData(int row, int column, int fieldIdx, int role, const RowStyle *style) const
{
    // The callers have already checked `m_ds` through dataSetRow and fieldIndex.
    DataSet &d = *m_ds;
    switch (role) {
    case Qt::DisplayRole:
        // A calculated field whose event fails shows nothing rather than breaking the paint.
        try {
            return d.viewDisplayText(row, fieldIdx);
        } catch (...) {
            return QString();
        }
    case Qt::EditRole:
        try {
            return d.viewValue(row, fieldIdx);
        } catch (...) {
            return QVariant();
        }
    case Qt::TextAlignmentRole: {
        // The column's own alignment wins; if it sets none, numbers go right and everything else
        // left.
        Qt::Alignment horizontal = columnAlignment(column);
        if (!horizontal)
            horizontal = isNumeric(d.field(fieldIdx).type()) ? Qt::AlignRight : Qt::AlignLeft;
        // Cells are always centered vertically.
        return QVariant::fromValue(Qt::Alignment(horizontal | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
        // An invalid QColor means the painter left the colour unset.
        if (style && style->background.isValid())
            return style->background;
        return {};
    case Qt::ForegroundRole:
        if (style && style->foreground.isValid())
            return style->foreground;
        return {};
    case Qt::FontRole:
        if (style && style->font)
            return *style->font;
        return {};
    default:
        return {};
    }
}

int DataSetModel::dataSetRow(int row) const
{
    if (!m_ds || row < 0 || row >= m_rows)
        return -1;
    // A shift is set only while Qt is being told of an insert or removal.
    if (m_shiftFrom >= 0) {
        if (m_shift < 0 && row == m_shiftFrom)
            return -1;   // the row being taken out is gone from the data set already
        // For an insert, rows from `m_shiftFrom` on move down; for a removal, rows after it move
        // up, because the row itself was handled above.
        if (row >= m_shiftFrom + (m_shift < 0 ? 1 : 0))
            row += m_shift;
    }
    // A last bounds check against the data set's own count.
    return row < m_ds->viewRowCount() ? row : -1;
}

Qt::Alignment DataSetModel::columnAlignment(int column) const
{
    // Only the horizontal bits are kept; the vertical part is always centered in cellData.
    return column >= 0 && column < m_columns.size() ? m_columns[column].alignment & Qt::AlignHorizontal_Mask
                                                    : Qt::Alignment();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    const int row = index.isValid() ? dataSetRow(index.row()) : -1;
    if (row < 0)
        return {};
    const int fieldIdx = fieldIndex(index.column());
    if (fieldIdx < 0)
        return {};
    std::optional<RowStyle> style;
    // The painter runs only for the three style roles, once per call.
    if (m_painter && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole))
        style = rowStyle(row);
    return cellData(row, index.column(), fieldIdx, role, style ? &*style : nullptr);
}

// A delegate asks for all roles of a cell at once: the row painter runs once per cell.
void DataSetModel::multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const
{
    // A row or column without a field clears every role asked for.
    const int row = index.isValid() ? dataSetRow(index.row()) : -1;
    const int fieldIdx = row >= 0 ? fieldIndex(index.column()) : -1;
    std::optional<RowStyle> style;
    for (QModelRoleData &rd : roleDataSpan) {
        if (fieldIdx < 0) {
            rd.clearData();
            continue;
        }
        const int role = rd.role();
        // The style is computed at the first style role and reused for the rest, so the painter
        // runs at most once per cell.
        if (m_painter && !style && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole))
            style = rowStyle(row);
        rd.setData(cellData(row, index.column(), fieldIdx, role, style ? &*style : nullptr));
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return m_ds && section == m_indicatorRow ? indicatorText(*m_ds) : QString();
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    const GridColumn &c = m_columns[section];
    switch (role) {
    case Qt::DisplayRole: {
        // The title comes from the column's own title, then the field's display label, then the
        // field name as written in the column.
        if (!c.title.isEmpty())
            return c.title;
        const Field *f = fieldAt(section);
        return f ? f->displayLabel() : c.field;
    }
    case Qt::TextAlignmentRole: {
        // Header alignment follows only the field type.
        const Field *f = fieldAt(section);
        return QVariant::fromValue(Qt::Alignment(
            (f && isNumeric(f->type()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

bool DataSetModel::canEdit() const
{
    // Editing needs an active, writable data set with a table to write to.
    return m_ds && m_ds->isActive() && !m_ds->isReadOnly()
           && (!m_ds->tableName().isEmpty() || !m_ds->updateTable().isEmpty());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // A cell is editable only if its column allows it, the data set can be edited, and the field
    // is a writable data field.
    if (isEditable(index.column()) && canEdit()) {
        const Field *field = fieldAt(index.column());
        if (field && field->kind() == FieldKind::Data && !field->isReadOnly())
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // The field is fetched by name only after the move, since posting on the way may reset the
    // model.
    const QString fieldName = m_columns[index.column()].field;
    try {
        if (index.row() != m_ds->currentViewRow() && !moveToRow(index.row()))
            return false;
        Field &f = m_ds->fieldByName(fieldName);
        const bool isText = f.type() == FieldType::String || f.type() == FieldType::Memo;
        // A string value for a non-text field is parsed by the field through setAsString, and it
        // is not compared with the current value first.
        const bool asText = value.metaType().id() == QMetaType::QString && !isText;
        // An editor closed without a change starts no edit.
        if (!asText) {
            QVariant wanted = toFieldType(f.type(), value);
            // Clearing a text cell stores null. For example, an empty string written over a null
            // value matches it, and no edit starts.
            if (isText && wanted.toString().isEmpty())
                wanted = QVariant();
            const QVariant now = f.value();
            const bool nowNull = !now.isValid() || now.isNull();
            const bool wantedNull = !wanted.isValid() || wanted.isNull();
            // Both values null, or both equal, counts as done: true without editing.
            if ((nowNull && wantedNull) || (!nowNull && !wantedNull && now == wanted))
                return true;
        }
        // `started` records whether this call began the edit, so only that edit is undone on
        // failure.
        const bool started = !m_ds->isEditing();
        if (started)
            m_ds->edit();
        try {
            if (asText)
                f.setAsString(value.toString());
            else
                f.setValue(value);
        } catch (...) {
            // A value that does not read leaves no edit behind that nobody asked for.
            if (started && m_ds->state() == State::Edit && !m_ds->isModified())
                m_ds->cancel();
            // Rethrown to the outer catch, which reports the message.
            throw;
        }
        return true;
    } catch (...) {
        report(currentErrorMessage());
        return false;
    }
}

bool DataSetModel::moveToRow(int viewRow)
{
    if (!m_ds || !m_ds->isActive() || viewRow < 0 || viewRow >= m_rows)
        return false;
    // Already there: nothing is posted.
    if (viewRow == m_ds->currentViewRow())
        return true;
    try {
        if (m_ds->isEditing()) {
            // Posting or dropping the record being edited may take a row out; the target row
            // is found again after that.
            const QPersistentModelIndex target(index(viewRow, 0));
            m_ds->checkBrowseMode();
            if (!target.isValid())
                return false;
            viewRow = target.row();
        }
        m_ds->setRecNo(viewRow);
        // True only if the data set reports the wanted row as current afterwards.
        return m_ds->currentViewRow() == viewRow;
    } catch (...) {
        report(currentErrorMessage());
        return false;
    }
}

bool DataSetModel::storePending()
{
    // Nothing pending counts as stored.
    if (!m_ds || !m_ds->isActive() || !m_ds->isEditing())
        return true;
    try {
        m_ds->checkBrowseMode();
        return true;
    } catch (...) {
        report(currentErrorMessage());
        return false;
    }
}

bool DataSetModel::hasEditableColumns() const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [](const GridColumn &c) { return c.editable; });
}

QList<Bookmark> DataSetModel::bookmarks(const QList<int> &viewRows) const
{
    QList<Bookmark> out;
    if (!m_ds)
        return out;
    for (int row : viewRows) {
        const Bookmark b = m_ds->viewBookmark(row);
        // Rows without a valid bookmark, such as the record being inserted, are skipped.
        if (b.valid)
            out << b;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// DataSetView

DataSetView::DataSetView(QTableView *view, DataSetModel *model, QObject *parent)
    : QObject(parent ? parent : view), m_view(view), m_model(model)
{
    // The selection model is connected only after setModel, because setModel gives the view a new
    // one.
    view->setModel(model);
    // One line per row, as dense as a register grid is expected to be.
    view->setWordWrap(false);
    // Row heights come from the view's font: the default is two pixels taller than the minimum.
    view->verticalHeader()->setMinimumSectionSize(view->fontMetrics().height() + 4);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { onViewCurrentChanged(current); });
    connect(model, &DataSetModel::currentRowChanged, this, &DataSetView::selectDataSetRow);
    // A reset may bring new columns, so the widths are applied again.
    connect(model, &QAbstractItemModel::modelReset, this, &DataSetView::applyColumnWidths);
    applyColumnWidths();
    // The data set's current record is selected at once.
    if (DataSet *d = model->dataSet(); d && d->isActive())
        selectDataSetRow(d->currentViewRow());
    view->installEventFilter(this);
}

bool DataSetView::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: a view being destroyed still sends events here, and the pointer to it
    // must not be looked at as a view then.
    if (event->type() != QEvent::KeyPress || watched != m_view)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Only single printable characters without Ctrl, Alt or Meta are taken; everything else goes
    // on to the view.
    if (text.size() != 1 || !text.at(0).isPrint()
        || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // A grid edited in place takes the key as the start of an edit (while a cell is being
    // edited, its editor has the keys, not the view).
    const QModelIndex current = m_view->currentIndex();
    // Here the key reaches the view's own edit trigger and opens the cell editor.
    if ((m_view->editTriggers() & QAbstractItemView::AnyKeyPressed) && current.isValid()
        && (current.flags() & Qt::ItemIsEditable))
        return false;
    if (m_typing)
        m_typing(text.at(0));
    // The key is consumed even with no handler set, so the view's keyboard search never runs.
    return true;
}

void DataSetView::setMultiSelect(bool on)
{
    if (m_view)
        m_view->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<Bookmark> DataSetView::selectedBookmarks() const
{
    if (!m_view || !m_model)
        return {};
    QList<int> rows;
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
        rows << i.row();
    // selectedRows comes in selection order; sorting puts the bookmarks top to bottom.
    std::sort(rows.begin(), rows.end());
    return m_model->bookmarks(rows);
}

void DataSetView::applyColumnWidths()
{
    if (!m_view || !m_model)
        return;
    // The widths are given for a small dialog font (six pixels a digit): they grow with a wider
    // font, and a column is never narrower than its title, so that dates and titles stay
    // readable. A title is measured bold: the header draws the titles of the selected row's
    // columns bold.
    const QList<GridColumn> columns = m_model->columns();
    // For example, if ten digits measure 80 pixels the scale is 80/60, about 1.33, so a column
    // given as 90 becomes 120. Fonts narrower than six pixels a digit keep a scale of 1.
    const double scale = std::max(1.0, m_view->fontMetrics().horizontalAdvance(QStringLiteral("0123456789")) / 60.0);
    QFont titleFont = m_view->horizontalHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titleMetrics(titleFont);
    for (int c = 0; c < columns.size(); ++c) {
        // A width of 0 or less keeps the view's default width.
        if (columns[c].width <= 0)
            continue;
        const QString title = m_model->headerData(c, Qt::Horizontal).toString();
        const int width = int(columns[c].width * scale + 0.5);
        // The width is never narrower than the bold title plus 16 pixels of padding.
        m_view->setColumnWidth(c, std::max(width, titleMetrics.horizontalAdvance(title) + 16));
    }
}

bool DataSetView::storeTyped()
{
    if (!m_view || !m_model || !m_model->hasEditableColumns())
        return true;
    // The open editor is committed first, so the typed text is in the record before it is posted.
    commitCellEditor(m_view);
    return m_model->storePending();
}

void commitCellEditor(QAbstractItemView *view)
{
    const QModelIndex current = view->currentIndex();
    QWidget *editor = current.isValid() ? view->indexWidget(current) : nullptr;
    QAbstractItemDelegate *delegate = view->itemDelegateForIndex(current);
    if (!editor || !delegate)
        return;
    Q_EMIT delegate->commitData(editor);
    // A persistent editor stays open after its text is committed.
    if (!view->isPersistentEditorOpen(current))
        Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool storeTypedGrids(QWidget *window)
{
    const QList<DataSetView *> views = window->findChildren<DataSetView *>();
    // all_of stops at the first refusal. Views belonging to other windows count as stored.
    return std::all_of(views.begin(), views.end(), [window](DataSetView *v) {
        return !v->view() || v->view()->window() != window || v->storeTyped();
    });
}

void DataSetView::onViewCurrentChanged(const QModelIndex &current)
{
    // Rows that come and go under the view move its current index too: only the user's choice
    // moves the data set.
    if (m_syncing || !m_model || m_model->isFollowing() || !current.isValid())
        return;
    DataSet *d = m_model->dataSet();
    if (!d || !d->isActive() || current.row() == d->currentViewRow())
        return;
    // When the move fails, the view goes back to the row the data set actually holds.
    if (!m_model->moveToRow(current.row()) && d->isActive())
        selectDataSetRow(d->currentViewRow());
}

void DataSetView::selectDataSetRow(int viewRow)
{
    if (!m_view || !m_model)
        return;
    QItemSelectionModel *sm = m_view->selectionModel();
    const QModelIndex current = sm->currentIndex();
    // The user's own choice (and with it a multiple selection) stays as it is.
    if (current.isValid() && current.row() == viewRow)
        return;
    // Set for the rest of the method, so the current-row signal this method causes is not taken as
    // the user's choice.
    QScopedValueRollback<bool> syncing(m_syncing, true);
    // A row outside the model clears the current index and the selection.
    if (viewRow < 0 || viewRow >= m_model->rowCount()) {
        sm->clearCurrentIndex();
        sm->clearSelection();
        return;
    }
    const int columns = m_model->columnCount();
    if (columns == 0)
        return;
    // The current column is kept where possible; an invalid current index gives -1, which is
    // clamped to 0.
    const QModelIndex target = m_model->index(viewRow, std::clamp(current.column(), 0, columns - 1));
    sm->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(target);
}

}  // namespace ds
