#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
class DataSet;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The shared frame of the agreement's follow-up editors (visit, work progress, document): a kind
// typed or chosen from its kind table (a new name is added to the table on saving), dates in
// pickers with check boxes, and "Зберегти" / "Відмінити". The caller writes the mode ("New" or
// "Edit") into hint() before exec(); after it the mode is "Ok" or "Cancel" and the detail row is
// back in browse state either way.
class TAgrDetailEditor : public QDialog {
    Q_OBJECT
public:
    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // "Зберегти": false when the required field is missing (its message shown, the row still in
    // edit). Database errors throw and leave the row in edit.
    bool Save();
    // "Відмінити".
    void CancelEdit();

    ds::DataSet *dataSet() const { return m_set; }

    // The staff list of the current firm of TDM1.QbFirm in mode "Select", set by the main window:
    // answers whether a row was chosen, then current in TDM1.TbWorking. Without it the staff
    // buttons are disabled.
    static std::function<bool(QWidget *parent)> chooseStaff;
    QComboBox *cbType = nullptr;
    QPushButton *btSave = nullptr, *btCancel = nullptr;

    struct Setup {
        ds::DataSet *set = nullptr;        // the detail table
        ds::DataSet *types = nullptr;      // its kind table
        QString typeTable, typeKey;        // kind table name and the row's kind column
        QString typeCaption;
        QString newCaption, editCaption;
        bool appendsOnShow = true;         // false: the caller has appended or put the row in edit
        QString descriptionField;          // set from the kind's name when left empty (or none)
    };
protected:
    TAgrDetailEditor(const Setup &setup, QWidget *parent);

    QFormLayout *form() const { return m_form; }
    ds::BinderGroup *binders() const { return m_binders; }
    ds::CheckDateEdit *addDate(const QString &field, const QString &caption);
    // A staff button: the staff list of the agreement's performer firm opens on the row's `field`;
    // the chosen person's key goes into `field`.
    QToolButton *staffButton(const QString &hint, const QString &field);
    // Call at the end of the subclass's constructor: the buttons go below the subclass's boxes.
    void finishLayout();

    // The message of a missing required field, or an empty text.
    virtual QString missingField() const = 0;
    // The box that message names, where the user goes on: the kind unless a subclass says.
    virtual QWidget *missingBox() const;
    // Columns written from the window before the kind (step of a subclass).
    virtual void writeExtra() {}
    virtual void showExtra() {}
    // The control that has the focus when the window shows.
    virtual QWidget *firstFocus() const;

    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void writeKind();

    Setup m_setup;
    ds::DataSet *m_set;
    QString m_hint;
    QFormLayout *m_form = nullptr;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    QList<QPair<ds::CheckDateEdit *, QString>> m_dates;
};
