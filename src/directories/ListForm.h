#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

#include "dataset/DataSetModel.h"
#include "directories/ListRules.h"
#include "platform/ui/HelpViewer.h"

class EditorForm;
class QAction;
class QMenu;
class QStatusBar;
class QTableView;
class QToolBar;

namespace ds {
class DataSet;
class DataSetNavigator;
}  // namespace ds

struct ListDescriptor {
    QString caption;
    ds::DataSet *dataSet = nullptr;   // open, shared with the editor; must outlive the list
    QList<ds::GridColumn> columns;
    // Makes the editor the first time one is needed; the list keeps it from then on.
    std::function<EditorForm *(QWidget *parent)> createEditor;
    ListShowRule showRule = ListShowRule::OpensEditorClearsAnswer;
    DoubleClickRule doubleClickRule = DoubleClickRule::Choose;
    ListCloseRule closeRule = ListCloseRule::None;
    // The delete question: beginning + the text of this column of the row + ending.
    QString deleteQuestion;
    QString deleteQuestionField;
    QString deleteQuestionEnd;
    // The choose button's hint; "Обрати" when empty.
    QString chooseHint;
    ui::HelpTopic helpTopic = ui::HelpTopic::None;
};

// A list window over a data set, with its toolbar, context menu and the mode/answer protocol:
// the caller writes a mode into hint() before exec() and reads the answer there afterwards; the
// chosen row is the data set's current record.
class ListForm : public QDialog {
    Q_OBJECT
public:
    explicit ListForm(ListDescriptor descriptor, QWidget *parent = nullptr);
    ~ListForm() override;

    const ListDescriptor &descriptor() const { return m_desc; }

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }
    // The mode the list was opened with, kept until it closes even where the answer is cleared.
    QString openMode() const { return m_openMode; }

    int exec() override;
    void done(int result) override;

    // The commands, as their buttons run them.
    void deleteRow();
    void createRow();
    void changeRow();
    // Where a list answers more than "Ok" (the territorial lists) or chooses only in some modes.
    virtual void chooseRow();

    // Whether the data set is open and has rows.
    bool hasRows() const;

    // The editor, once a command has needed it.
    EditorForm *editor() const { return m_editor; }

    QTableView *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_toolBar; }
    ds::DataSetNavigator *navigator() const { return m_navigator; }
    QMenu *contextMenu() const { return m_menu; }
    QStatusBar *statusBar() const { return m_status; }
    ds::DataSetView *dataSetView() const { return m_view; }
    // Puts a widget (header lines, sort buttons) between the toolbar and the grid.
    void addHeaderWidget(QWidget *widget);
    QAction *deleteAction() const { return m_delete; }
    QAction *createAction() const { return m_create; }
    QAction *changeAction() const { return m_change; }
    QAction *chooseAction() const { return m_choose; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitToolBars();
    EditorForm *ensureEditor();
    void runEditor(const QString &mode);
    void gridDoubleClicked();

    ListDescriptor m_desc;
    QString m_hint;
    QString m_openMode;
    EditorForm *m_editor = nullptr;
    QToolBar *m_toolBar = nullptr;
    ds::DataSetNavigator *m_navigator = nullptr;
    QTableView *m_grid = nullptr;
    ds::DataSetModel *m_model = nullptr;
    ds::DataSetView *m_view = nullptr;
    QMenu *m_menu = nullptr;
    QStatusBar *m_status = nullptr;
    QAction *m_delete = nullptr;
    QAction *m_create = nullptr;
    QAction *m_change = nullptr;
    QAction *m_choose = nullptr;
};
