#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "dataset/DataSetModel.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QRadioButton;

// An editor of the price catalog and its templates: the boxes of EditorForm plus multi-line
// texts, radio groups and look-up drop-downs bound to the same record, and the control that
// takes the focus first.
class CatalogEditor : public EditorForm {
    Q_OBJECT
public:
    using EditorForm::EditorForm;

    QPlainTextEdit *addMemo(const QString &field, const QString &label, int height = 60);
    // Buttons in the order given, each storing its value; `columns` per row.
    QGroupBox *addRadioGroup(const QString &field, const QString &title, const QList<QPair<QString, int>> &choices,
                             int columns);
    QComboBox *addLookup(const QString &field, const QString &label, ds::DataSet &lookup, const QString &keyField,
                         const QString &displayField);
    QRadioButton *radio(const QString &field, int value) const;
    void setFirstFocus(QWidget *widget) { m_first = widget; }

    int exec() override;

private:
    QWidget *m_first = nullptr;
    QList<QPair<QString, QPair<int, QRadioButton *>>> m_radios;
};

// The choose button's hint of the price catalog's lists and of a sub-section's detail lists.
inline const QString kCatalogChooseHint = QStringLiteral("Вибір запису");

// The rules every list of the catalog and its templates follows: an empty list opens its editor
// and keeps the caller's mode, a double-click chooses in "Select" and changes otherwise, and any
// answer but "Ok" becomes "Cancel"; the delete question ends with the row's `questionField`.
ListDescriptor CatalogListDescriptor(ds::DataSet *set, const QString &caption, const QList<ds::GridColumn> &columns,
                                     const QString &question, const QString &questionField = QStringLiteral("Name"));
// Their editors post and abandon a pending change when closed otherwise; `stamps` puts the
// read-only "Дата створення" and "Дата зміни" boxes first.
EditorDescriptor CatalogEditorDescriptor(ds::DataSet *set, const QString &create, const QString &change, bool stamps = true);
