#pragma once

#include <QList>

#include <functional>
#include <initializer_list>
#include <utility>

class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPoint;
class QPushButton;
class QString;
class QTableView;
class QToolButton;
class QUrl;
class QWidget;

namespace ui {
class UnsavedChanges;
}  // namespace ui

namespace ds {
class BinderGroup;
class DataSet;
struct GridColumn;
}  // namespace ds

// Pieces the document editors share.
namespace editorparts {

// Runs a command of a window; what it throws is shown in the application's error box.
void runReporting(QWidget *window, const std::function<void()> &step);

// A read-only detail list over `set`: titles, whole-row selection, no in-place editing.
QTableView *detailGrid(ds::DataSet *set, const QList<ds::GridColumn> &columns, QWidget *parent);

// Whether the point (screen coordinates) lies on the widget, its edges included.
bool covers(const QWidget *widget, const QPoint &globalPos);

// Shows or hides a floating completion panel; shown, it lies just under `anchor`, its left edge
// `leftShift` pixels left of the anchor's, at least 200 pixels wide and as wide as its list's
// lines where the window has room. Esc closes it before it closes the window.
void placeLookupPanel(QWidget *panel, const QWidget *anchor, int leftShift, bool show);

// Fills a completion list with the persons (firms) whose name begins with `prefix`: each line
// shows the name with the code and address that tell namesakes apart, and stands for its row.
void fillCustomerList(QListWidget *list, bool firms, const QString &prefix);
// The key of the person or firm a line of such a list stands for (0 for none), and its name.
int customerKey(const QListWidgetItem *line);
QString customerName(const QListWidgetItem *line);

// The window's binders; input a box refuses is shown in the application's error box.
ds::BinderGroup *reportingBinders(QWidget *window);

// The small "…" button beside a box that opens a list (or the record's history).
QToolButton *listButton(const QString &hint, QWidget *parent);

// A read-only box; its object name is the field it shows, so that bindReadOnly finds it.
QLineEdit *readOnlyBox(const char *name, QWidget *parent);

// The record's code box ("ID_…" field, captioned `codeCaption`; none when it is null), then
// "Дата створення" and "Дата зміни", along a row of an editor.
void addStampRow(QHBoxLayout *row, const char *codeCaption, const char *codeField, QWidget *window);
// "Дата створення" and "Дата зміни" as the first rows of a link editor's form.
void addStampRows(QFormLayout *form, QWidget *window);
// Binds the window's read-only boxes of those fields to `set`; the user never writes them.
void bindReadOnly(ds::BinderGroup *binders, QWidget *window, ds::DataSet &set, std::initializer_list<const char *> fields);

// "Зберегти" and "Відмінити" (in that order) at the right end of `row`. Neither is a default
// button: Enter in a box never saves or closes the window.
std::pair<QPushButton *, QPushButton *> addSaveCancel(QHBoxLayout *row, QWidget *window);
// Ctrl+Enter (either Enter key) anywhere in the window saves as "Зберегти" does.
void addSaveShortcut(QWidget *window, const std::function<void()> &save);

// A window under the mode protocol closed other than by its buttons (its mode is not yet "Ok" or
// "Cancel") asks before the typed changes go; false when it stays open.
bool mayClose(ui::UnsavedChanges *changes, const QString &hint);
// "Відмінити" of a window under the mode protocol: the edit is dropped, the mode becomes
// "Cancel", the window closes.
void cancelAndReject(QDialog *window, QString &hint, ds::DataSet &set);
// A window closed by any way but the buttons that leave one of the `settled` modes drops what is
// left in edit (when `set` exists: the data modules may be gone) and leaves the mode "Cancel".
void settleOnClose(QString &hint, ds::DataSet *set, std::initializer_list<const char *> settled);

// The document a value names, as "Просмотр документа" opens it: only a name with a "." that is an
// existing regular file, a relative name taken from the working folder ("\\" read as "/"), and
// one the desktop shows rather than runs (after following links: not executable, no launcher, no
// script). Empty when the value names no such file.
QString documentFile(const QString &name);
// Hands the document a value names (documentFile) to `open`; false, and nothing opened, when the
// value names no such file.
bool openDocumentFile(const QString &name, const std::function<void(const QUrl &)> &open);

}  // namespace editorparts
