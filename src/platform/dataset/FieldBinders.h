#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTextEdit;

namespace ds {

// Sends the user to a box: shows every page (a tab, a stacked page) that holds it, the tab strip
// turned with its page, and gives the box the focus. Every refusal that names a box ends here.
// A page that is its stack's current one is left alone: a refusal told while the user turns away
// from it (the box losing the focus as its page goes) comes back once the turn is over.
void focusBox(QWidget *box);

// A date picker with a check box: ticked, the field holds the picker's date; unticked, it holds
// no date and the picker shows today.
class CheckDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit CheckDateEdit(QWidget *parent = nullptr);

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_edit; }

    bool isChecked() const;
    void setChecked(bool on);
    QDate date() const;
    void setDate(const QDate &date);
    // The date when ticked, a null date otherwise.
    QDate value() const;
    // A null date unticks the box and shows today.
    void setValue(const QDate &date);
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }

Q_SIGNALS:
    // The user ticked or unticked the box or chose a date (a chosen date ticks the box).
    void edited();

private:
    void userChangedDate();

    QCheckBox *m_check;
    QDateEdit *m_edit;
    bool m_readOnly = false;
    bool m_setting = false;
};

// Ties a widget to a field of a data set. The widget shows the current record's field whenever
// the data set moves or changes. What the user does in the widget goes into the field at once,
// starting an edit when the data set was browsing; a value the program puts into the widget, and
// typed text that does not yet read as the field's type, wait as pending input until the widget
// is left or commitEditors() runs. A read-only data set or field makes the widget read-only.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    FieldBinder(DataSet &dataSet, const QString &fieldName, QWidget *widget);

    DataSet *dataSet() const { return m_ds; }
    QString fieldName() const { return m_field; }
    QWidget *widget() const { return m_widget; }
    // The bound field; nullptr while the data set has no such field (closed).
    Field *field() const;

    // Shows the current record's value; pending input is dropped.
    void refresh();
    // The widget holds input that is not in the field yet.
    bool isPending() const;
    // Writes pending input into the field, starting an edit when the data set is browsing.
    // Throws DataSetError (or the data set's errors) when the input cannot be written.
    void commit();
    // Whether the widget is shown read-only (data set or field not writable, or writing is
    // withheld from this widget by setWritable(false)).
    bool isReadOnly() const;
    // Withholds writing through this widget whatever the data set allows (a user without the
    // right to change the record); on by default.
    void setWritable(bool on);

    // Errors of input the user gave (a text that is no number, an edit the data set refused);
    // by default a critical message box.
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // The caption the user reads beside the widget (its label, the form row's or grid cell's
    // label before it, a check box's own text, a group's title); empty when there is none.
    QString caption() const;
    // The widget's input was refused (the caller says why): the focus goes back to the widget
    // with its text selected, and leaving it unchanged does not tell the same refusal again.
    void refused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual QVariant widgetValue() const = 0;
    // field is nullptr when there is no record or field to show.
    virtual void showValue(const Field *field) = 0;
    virtual void writeValue(Field &field) = 0;
    virtual void applyReadOnly(bool readOnly) = 0;

    // The user changed the widget: write now. quietParse: input that does not read yet (a
    // number half typed) stays pending without an error.
    void userEdited(bool quietParse = false);
    // The user left the widget: write what is pending, errors to the handler.
    void finishEditing();
    bool isShowing() const { return m_showing; }
    // Call at the end of a subclass's constructor.
    void start();

    // Set while the binder itself puts a value into the widget.
    bool m_showing = false;

private:
    void follow(bool keepPending);
    void write();
    void report(const QString &message);
    // Messages about the field name what the user reads beside this widget.
    void giveLabel();
    bool fieldWritable() const;
    bool hasRecord() const;

    QPointer<DataSet> m_ds;
    QString m_field;
    QPointer<QWidget> m_widget;
    QVariant m_shown;        // the widget's value as last shown or written
    QVariant m_refused;      // input already refused and told; invalid when none is
    bool m_hasRefused = false;
    bool m_writing = false;
    int m_readOnlyShown = -1;
    bool m_writable = true;
    ErrorHandler m_errorHandler;
};

class LineEditBinder : public FieldBinder {
    Q_OBJECT
public:
    LineEditBinder(DataSet &dataSet, const QString &fieldName, QLineEdit *edit);

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QLineEdit> m_edit;
};

// A memo: a QPlainTextEdit or a QTextEdit holding plain text.
class MemoBinder : public FieldBinder {
    Q_OBJECT
public:
    MemoBinder(DataSet &dataSet, const QString &fieldName, QPlainTextEdit *edit);
    MemoBinder(DataSet &dataSet, const QString &fieldName, QTextEdit *edit);

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;
    void applyReadOnly(bool readOnly) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void textChanged();

    QPointer<QPlainTextEdit> m_plain;
    QPointer<QTextEdit> m_rich;
};

// A check box storing one value when ticked and another when not (1/0, "T"/"F", true/false).
// Any other stored value, and no value, shows unticked.
class CheckBoxBinder : public FieldBinder {
    Q_OBJECT
public:
    CheckBoxBinder(DataSet &dataSet, const QString &fieldName, QCheckBox *box,
                   const QVariant &checkedValue = true, const QVariant &uncheckedValue = false);

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<QCheckBox> m_box;
    QVariant m_checkedValue;
    QVariant m_uncheckedValue;
    Qt::FocusPolicy m_focusPolicy;
};

// Radio buttons each storing its own value; a stored value no button has ticks none.
class RadioGroupBinder : public FieldBinder {
    Q_OBJECT
public:
    using Choice = QPair<QAbstractButton *, QVariant>;
    // group: the widget that frames the buttons (default: the first button's parent).
    RadioGroupBinder(DataSet &dataSet, const QString &fieldName, const QList<Choice> &choices,
                     QWidget *group = nullptr);

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;
    void applyReadOnly(bool readOnly) override;

private:
    int checkedChoice() const;

    QList<QPair<QPointer<QAbstractButton>, QVariant>> m_choices;
    QList<Qt::FocusPolicy> m_focusPolicies;
};

// A list of the rows of a look-up data set, showing one field and storing another: the
// combo and list box look-ups. The list follows the look-up data set.
class LookupBinder : public FieldBinder {
    Q_OBJECT
public:
    LookupBinder(DataSet &dataSet, const QString &fieldName, QWidget *widget, DataSet &lookup,
                 const QString &keyField, const QString &displayField);

    DataSet *lookupDataSet() const { return m_lookup; }

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;

    // The widget's list and choice.
    virtual void setItems(const QList<QPair<QString, QVariant>> &items) = 0;
    virtual int currentItem() const = 0;
    virtual void setCurrentItem(int index) = 0;
    void fillItems();

private:
    // The list now follows another master value of the record being edited (another performer
    // chosen): a choice that is not on the new list goes, or the record would keep what no box
    // shows.
    void dropChoiceOffTheList();

    QPointer<DataSet> m_lookup;
    QString m_keyField;
    QString m_displayField;
    QList<QVariant> m_keys;
    // The record's values the list was filled for, when the look-up is a detail of the bound set.
    QList<QPair<QString, QVariant>> m_filledFor;
    bool m_filled = false;
};

class LookupComboBinder : public LookupBinder {
    Q_OBJECT
public:
    LookupComboBinder(DataSet &dataSet, const QString &fieldName, QComboBox *combo, DataSet &lookup,
                      const QString &keyField, const QString &displayField);

protected:
    void applyReadOnly(bool readOnly) override;
    void setItems(const QList<QPair<QString, QVariant>> &items) override;
    int currentItem() const override;
    void setCurrentItem(int index) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QComboBox> m_combo;
    Qt::FocusPolicy m_focusPolicy;
};

class LookupListBinder : public LookupBinder {
    Q_OBJECT
public:
    LookupListBinder(DataSet &dataSet, const QString &fieldName, QListWidget *list, DataSet &lookup,
                     const QString &keyField, const QString &displayField);

protected:
    void applyReadOnly(bool readOnly) override;
    void setItems(const QList<QPair<QString, QVariant>> &items) override;
    int currentItem() const override;
    void setCurrentItem(int index) override;

private:
    QPointer<QListWidget> m_list;
    Qt::FocusPolicy m_focusPolicy;
};

class DateEditBinder : public FieldBinder {
    Q_OBJECT
public:
    DateEditBinder(DataSet &dataSet, const QString &fieldName, CheckDateEdit *edit);

protected:
    QVariant widgetValue() const override;
    void showValue(const Field *field) override;
    void writeValue(Field &field) override;
    void applyReadOnly(bool readOnly) override;

private:
    QPointer<CheckDateEdit> m_edit;
};

// The binders of one form. commitEditors() is the "focus bounce" before a save: whatever the
// widgets hold goes into the fields, even when no widget was left.
class BinderGroup : public QObject {
    Q_OBJECT
public:
    explicit BinderGroup(QObject *parent = nullptr);

    // Takes ownership.
    template <class Binder>
    Binder *add(Binder *binder)
    {
        adopt(binder);
        return binder;
    }

    LineEditBinder *lineEdit(QLineEdit *edit, DataSet &dataSet, const QString &field);
    MemoBinder *memo(QPlainTextEdit *edit, DataSet &dataSet, const QString &field);
    MemoBinder *memo(QTextEdit *edit, DataSet &dataSet, const QString &field);
    CheckBoxBinder *checkBox(QCheckBox *box, DataSet &dataSet, const QString &field,
                             const QVariant &checkedValue = true, const QVariant &uncheckedValue = false);
    RadioGroupBinder *radioGroup(const QList<RadioGroupBinder::Choice> &choices, DataSet &dataSet,
                                 const QString &field, QWidget *group = nullptr);
    LookupComboBinder *lookupCombo(QComboBox *combo, DataSet &dataSet, const QString &field, DataSet &lookup,
                                   const QString &keyField, const QString &displayField);
    LookupListBinder *lookupList(QListWidget *list, DataSet &dataSet, const QString &field, DataSet &lookup,
                                 const QString &keyField, const QString &displayField);
    DateEditBinder *dateEdit(CheckDateEdit *edit, DataSet &dataSet, const QString &field);

    QList<FieldBinder *> binders() const;
    // The widget the user types the field into: the first bound to it that takes the focus and
    // is not read-only (a number box before its drop-down); nullptr when none is.
    QWidget *widgetOf(const QString &field, const DataSet *dataSet = nullptr) const;
    // The box of `window` (any of its binder groups) bound to that field of that data set, as
    // widgetOf gives it; nullptr when the window shows no such field.
    static QWidget *boxOf(QWidget *window, const DataSet *dataSet, const QString &field);
    // Writes every widget's pending input into its field; throws the first error (the rest
    // stay pending).
    void commitEditors();
    void refresh();
    void setErrorHandler(const ErrorHandler &handler);

private:
    void adopt(FieldBinder *binder);

    QList<QPointer<FieldBinder>> m_binders;
    ErrorHandler m_errorHandler;
};

}  // namespace ds
