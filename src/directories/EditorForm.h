#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <utility>

#include "directories/ListRules.h"
#include "platform/ui/HelpViewer.h"

class QComboBox;
class QFormLayout;
class QToolButton;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QWidget;

namespace ds {
class BinderGroup;
class DataSet;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// One box of an editor: a line edit bound to a field of the list's data set.
struct EditorBox {
    QString field;
    QString label;
    QString note;            // shown beside the box
    bool readOnly = false;
};

// A column the editor will not store empty, with the message shown when it is.
struct RequiredField {
    QString field;
    QString message;
    // For a column chosen from a list: where that list is filled ("Списки" → "Видів проїзду").
    // While the list is empty its box and the refusal say so.
    QString filledIn = {};
};

// Several required columns that share one message naming them all.
QList<RequiredField> requiredWith(const QStringList &fields, const QString &message);

// What a rule on the record answers: the refusal's message (empty: the record may be stored)
// and the column whose box the user is sent to (none: the focus stays).
struct RecordRefusal {
    RecordRefusal() = default;
    RecordRefusal(QString text, QString column = {}) : message(std::move(text)), field(std::move(column)) {}
    QString message;
    QString field;
};

struct EditorDescriptor {
    ds::DataSet *dataSet = nullptr;   // the list's data set; must outlive the editor
    QString createCaption;            // caption for "New"
    QString changeCaption;            // caption for "Edit"
    QList<EditorBox> boxes;           // in tab order
    QList<RequiredField> required;    // checked in this order
    // A rule on the record the required columns cannot say (a code of exactly ten characters):
    // the message to show, or an empty text when the record may be stored. Checked after them.
    std::function<RecordRefusal(const ds::DataSet &)> check;
    PostingRule postingRule = PostingRule::Post;
    // What follows a stored record before the editor closes (other cursors on the table read
    // again); it may throw, which is shown and leaves the editor closing.
    std::function<void()> afterSave;
    EditorCloseRule closeRule = EditorCloseRule::Abandon;
    ui::HelpTopic helpTopic = ui::HelpTopic::None;
};

// The editor of a list's current record. The list puts the data set into insert or edit state
// and writes the mode into hint() before exec(); the editor edits the record in place and
// returns the data set in browse state however it was closed.
class EditorForm : public QDialog {
    Q_OBJECT
public:
    explicit EditorForm(EditorDescriptor descriptor, QWidget *parent = nullptr);
    ~EditorForm() override;

    const EditorDescriptor &descriptor() const { return m_desc; }

    // Mode before exec(); "Ok" or "Cancel" after the buttons.
    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    int exec() override;
    void done(int result) override;

    // "Зберегти" and "Відмінити" as a click does.
    void save();
    void cancelEdit();

    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLineEdit *box(const QString &field) const;
    QStatusBar *statusBar() const { return m_status; }
    ds::BinderGroup *binders() const { return m_binders; }

protected:
    void showEvent(QShowEvent *event) override;
    // Where a subclass adds boxes the descriptor cannot describe (bind them through binders()).
    QFormLayout *boxLayout() const { return m_form; }
    // Puts widgets before and after a box in its row (a kind box before a name, a picker after
    // a code), keeping the row's label; answers the row.
    int extendBoxRow(QWidget *box, const QList<QWidget *> &before, const QList<QWidget *> &after);
    // Whether a required column holds something: texts once blanks and control characters are
    // trimmed, numbers when not zero.
    static bool isFilled(const ds::DataSet &dataSet, const QString &field);
    // A row for a key chosen from another table: the number (pale blue), the names to choose
    // from and a button; `choose` shows the table's list and answers the chosen key, or nothing.
    QComboBox *addLookupRow(const QString &field, const QString &label, ds::DataSet &lookup, const QString &lookupKey,
                            const QString &displayField, const QString &hint, std::function<QVariant()> choose,
                            int row = -1);
    // A small button beside a box (a list, a declension, a composition), named for scripts.
    QToolButton *sideButton(QLineEdit *box, const QString &name, const QString &text, const QString &hint);
    // Puts the record into edit (a new or edited one stays so), writes a value and shows it.
    void setColumn(const QString &field, const QVariant &value);
    // The pending input of the boxes reaches the record, as moving the focus away and back does;
    // false (the error shown) when it does not convert.
    bool commitInput();
    // The form row holding a widget (alone or in a row of widgets); the last row when none does.
    int rowOf(QWidget *widget) const;
    // Shows or hides a row's label and widgets while the row keeps its place, so that a box
    // shown by a choice above it never moves the boxes below.
    void showRowInPlace(int row, bool shown);
    static void tint(QWidget *box, const char *colour);
    // Where the typing order deliberately leaves the window's order: `second` comes right after
    // `first` when Tab is pressed (set over the order of the rows on every showing).
    void keepTabOrder(QWidget *first, QWidget *second);

private:
    // Tab goes through the boxes in the order of the form's rows and left to right within a row,
    // whichever the boxes were made in (a subclass adds rows after the buttons exist), then to
    // the buttons.
    void orderTabs();
    void abandonPending();
    // Captions of the form's rows: bold where the row edits a required column, plain where it
    // edits others, whoever added the row; rows bound to no column keep their look.
    void markRequiredCaptions();
    // The drop-down a required column is chosen in when it offers nothing, with the sentence
    // that says where its list is filled; none when the column has no such drop-down.
    QComboBox *choiceOf(const QString &field) const;
    QComboBox *emptyChoice(const RequiredField &required) const;
    QString emptyChoiceText(const RequiredField &required, const QComboBox *combo) const;
    void markEmptyChoices();

    EditorDescriptor m_desc;
    QString m_hint;
    bool m_byButton = false;
    ds::BinderGroup *m_binders = nullptr;
    QFormLayout *m_form = nullptr;
    QList<QLineEdit *> m_boxes;
    QList<QPair<QWidget *, QWidget *>> m_keptTabOrder;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QStatusBar *m_status = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
};
