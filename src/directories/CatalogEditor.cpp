/*
 * Extends EditorForm with multi-line texts, radio groups and look-up drop-downs. Each control is
 * bound through binders() to a field of the editor's data set and placed as a row of the box
 * layout. Radio buttons are remembered by field and value so radio() can find them, and exec
 * queues the focus onto the chosen first control. The file also builds the list and editor
 * descriptors shared by every catalog list.
 */
#include "directories/CatalogEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"

QPlainTextEdit *CatalogEditor::addMemo(const QString &field, const QString &label, int height)
{
    auto *memo = new QPlainTextEdit(this);
    memo->setObjectName(field);
    memo->setFixedHeight(height);
    // Tab moves to the next control rather than typing a tab into the text.
    memo->setTabChangesFocus(true);
    binders()->memo(memo, *descriptor().dataSet, field);
    boxLayout()->addRow(new QLabel(label, this), memo);
    return memo;
}

QGroupBox *CatalogEditor::addRadioGroup(const QString &field, const QString &title,
                                        const QList<QPair<QString, int>> &choices, int columns)
{
    auto *group = new QGroupBox(title, this);
    group->setObjectName(field);
    auto *grid = new QGridLayout(group);
    QList<ds::RadioGroupBinder::Choice> bound;
    for (int i = 0; i < choices.size(); ++i) {
        auto *b = new QRadioButton(choices.at(i).first, group);
        // Buttons fill row by row: with 2 columns, the fourth choice (i = 3) goes to row 1, column
        // 1.
        grid->addWidget(b, i / columns, i % columns);
        bound.append({b, choices.at(i).second});
        // Each button is kept with its field and value for radio().
        m_radios.append({field, {choices.at(i).second, b}});
    }
    binders()->radioGroup(bound, *descriptor().dataSet, field, group);
    boxLayout()->addRow(group);
    return group;
}

QComboBox *CatalogEditor::addLookup(const QString &field, const QString &label, ds::DataSet &lookup,
                                    const QString &keyField, const QString &displayField)
{
    auto *combo = new QComboBox(this);
    combo->setObjectName(field);
    binders()->lookupCombo(combo, *descriptor().dataSet, field, lookup, keyField, displayField);
    boxLayout()->addRow(new QLabel(label, this), combo);
    return combo;
}

QRadioButton *CatalogEditor::radio(const QString &field, int value) const
{
    // Linear search; the first button matching both field and value wins, and nullptr comes back
    // when none does.
    for (const auto &r : m_radios)
        if (r.first == field && r.second.first == value)
            return r.second.second;
    return nullptr;
}

int CatalogEditor::exec()
{
    // Queued, so the focus is set once exec's event loop runs and the dialog is showing, not
    // before.
    if (m_first)
        QMetaObject::invokeMethod(m_first, "setFocus", Qt::QueuedConnection);
    return EditorForm::exec();
}

ListDescriptor CatalogListDescriptor(ds::DataSet *set, const QString &caption, const QList<ds::GridColumn> &columns,
                                     const QString &question, const QString &questionField)
{
    ListDescriptor l;
    l.caption = caption;
    l.dataSet = set;
    l.columns = columns;
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    // Any answer but "Ok" comes back as "Cancel", which is what the catalog walks test for.
    l.closeRule = ListCloseRule::CancelUnlessOk;
    l.deleteQuestion = question;
    l.deleteQuestionField = questionField;
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = ui::HelpTopic::Lists;
    return l;
}

EditorDescriptor CatalogEditorDescriptor(ds::DataSet *set, const QString &create, const QString &change, bool stamps)
{
    EditorDescriptor e;
    e.dataSet = set;
    e.createCaption = create;
    e.changeCaption = change;
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = ui::HelpTopic::Lists;
    // The stamp boxes are set here so that boxes callers append come after them.
    if (stamps)
        e.boxes = {{QStringLiteral("Created"), QStringLiteral("Дата створення"), {}, true},
                   {QStringLiteral("Edited"), QStringLiteral("Дата зміни"), {}, true}};
    return e;
}
