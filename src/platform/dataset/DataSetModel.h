#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

#include "dataset/DataSet.h"

namespace ds {

// Where data-aware controls send the errors of the data-set operations they start on the
// user's behalf (a refused post when moving, a value that does not parse); exceptions must not
// travel through Qt's event loop.
using ErrorHandler = std::function<void(const QString &message)>;

// The message of the exception being handled; call inside a catch block.
QString currentErrorMessage();
// The default handler: a critical message box over the parent (the active window when null).
void showErrorBox(QWidget *parent, const QString &message);

// One column of a grid: a field of the data set with its title and width.
struct GridColumn {
    QString field;
    QString title;          // empty: the field's display label
    int width = 0;          // pixels; 0: the view's default
    bool editable = false;  // in-place editing of this column
    Qt::Alignment alignment;  // none: numbers right, everything else left

    GridColumn() = default;
    GridColumn(const QString &fieldName, const QString &columnTitle = {}, int columnWidth = 0)
        : field(fieldName), title(columnTitle), width(columnWidth) {}
    GridColumn &aligned(Qt::Alignment a)
    {
        alignment = a;
        return *this;
    }
};

// How one row is drawn; what the row painter leaves unset stays the view's own.
struct RowStyle {
    QColor background;
    QColor foreground;
    std::optional<QFont> font;
};

// Called for a row while the data set reads that row's fields (any field of it, as
// dataSet["Name"].asString()).
using RowPainter = std::function<void(DataSet &dataSet, int viewRow, RowStyle &style)>;

// A grid's view of a data set: one row per row of the data set (the record being inserted
// included, at its place), one column per GridColumn. It follows every change of the data set;
// moving the data set from the grid is DataSetView's part.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);
    ~DataSetModel() override;

    DataSet *dataSet() const { return m_ds; }

    // No columns given: every field of the data set, titled by its display label.
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const { return m_columns; }
    // The column showing a field, -1 when none does.
    int columnOf(const QString &fieldName) const;
    // The field a column shows; nullptr when the data set has no such field (closed, another text).
    Field *fieldAt(int column) const;
    void setEditable(int column, bool on);
    bool isEditable(int column) const;

    void setRowPainter(RowPainter painter);
    // Errors of moves and in-place edits the user started; by default a critical message box.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // Makes viewRow the data set's current record, posting (or dropping an untouched new record)
    // first as the data set does; errors go to the error handler. False when the data set did
    // not move there.
    bool moveToRow(int viewRow);
    // Posts the data set's pending insert or edit, or drops an untouched new record, as moving
    // to another row would; false, with the message given to the error handler, when the post is
    // refused (the record keeps the typed values).
    bool storePending();
    bool hasEditableColumns() const;
    // The bookmarks of the given rows; rows without one (the record being inserted) are left out.
    QList<Bookmark> bookmarks(const QList<int> &viewRows) const;
    // True while the model passes on a change of the data set (views then move on their own).
    bool isFollowing() const { return m_following > 0; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void multiData(const QModelIndex &index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

Q_SIGNALS:
    // The data set's current record is now this row (-1: none).
    void currentRowChanged(int viewRow);

private:
    void connectDataSet();
    void resetFromDataSet();
    void onRowInserted(int viewRow);
    void onRowRemoved(int viewRow);
    void onRowChanged(int viewRow);
    void onCurrentChanged();
    void onStateChanged();
    void syncIndicator();
    int fieldIndex(int column) const;
    Qt::Alignment columnAlignment(int column) const;
    // The data set's row behind a row of the model, -1 when there is none.
    int dataSetRow(int row) const;
    bool canEdit() const;
    RowStyle rowStyle(int row) const;
    QVariant cellData(int row, int column, int fieldIdx, int role, const RowStyle *style) const;
    void report(const QString &message) const;

    QPointer<DataSet> m_ds;
    QList<GridColumn> m_columns;
    bool m_defaultColumns = true;
    mutable std::vector<int> m_fieldIdx;   // column -> field index, checked against the name
    int m_rows = 0;
    int m_indicatorRow = -1;
    int m_shiftFrom = -1;   // while Qt is told of a row inserted (+1) or removed (-1) here
    int m_shift = 0;
    RowPainter m_painter;
    ErrorHandler m_errorHandler;
    int m_following = 0;
    QList<QMetaObject::Connection> m_connections;
};

// Ties a QTableView to a DataSetModel: choosing a row in the view moves the data set, and the
// data set moving selects its row in the view.
class DataSetView : public QObject {
    Q_OBJECT
public:
    // Sets the model on the view; the view keeps its other settings. Whole rows are selected.
    // Owned by the view unless a parent is given.
    DataSetView(QTableView *view, DataSetModel *model, QObject *parent = nullptr);

    QTableView *view() const { return m_view; }
    DataSetModel *model() const { return m_model; }

    // Several rows may be selected (Ctrl, Shift); the current record follows the last one chosen.
    void setMultiSelect(bool on);
    // The bookmarks of the selected rows, top to bottom.
    QList<Bookmark> selectedBookmarks() const;
    // Column widths from the model's columns.
    void applyColumnWidths();

    // Stores what was typed into a grid edited in place: the cell being edited, then the row
    // (DataSetModel::storePending). True at once for a grid without editable columns.
    bool storeTyped();

    // Typed characters (no Ctrl or Alt) never move the current row through the view's own
    // keyboard search: they go to this handler (a quick-search box, say), or nowhere.
    using TypingHandler = std::function<void(QChar)>;
    void setTypingHandler(TypingHandler handler) { m_typing = std::move(handler); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onViewCurrentChanged(const QModelIndex &current);
    void selectDataSetRow(int viewRow);

    QPointer<QTableView> m_view;
    QPointer<DataSetModel> m_model;
    bool m_syncing = false;
    TypingHandler m_typing;
};

// Writes the text of the cell being edited in `view`, if one is, into the model and closes the
// cell's editor, so that the focus leaving it later cannot write it a second time.
void commitCellEditor(QAbstractItemView *view);

// Every grid of `window` that is edited in place stores what was typed into it (the views of
// other windows among its children are left alone); false at the first refusal, which the
// grid's error handler has told. A window calls it as it closes, and stays open on false.
bool storeTypedGrids(QWidget *window);

}  // namespace ds
