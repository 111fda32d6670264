#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include "directories/EditorForm.h"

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
