// The list and editor windows over a small table, driven as a user drives them: modal windows
// shown for real, keys and clicks sent to them, message boxes answered in advance.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

#include <functional>
#include <memory>

#include "KeyTyping.h"
#include "ModalDriver.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using ds::FieldDef;

namespace {

// Drives the list and editor forms over an SQLite Kind table the way a user would, with real modal
// exec() calls. Each case builds a Fixture: the table, a DataSet over it, and a ListForm whose
// createEditor callback records the EditorForm it makes. A Robot's ModalDriver is handed the top
// modal window and runs that window's queued steps, then closes it by default. A MessageBoxScript
// records every box shown and supplies the answers given to its constructor. After exec() returns,
// each case compares hints, open modes, DataSet state, row counts in the DataSet and in the table,
// and the recorded boxes.
const QString kNameMessage = QStringLiteral("Перед збереженням необхідно заповнити поле \"Найменування\" !");
const QString kCodeMessage = QStringLiteral("Перед збереженням необхідно заповнити поле \"Код\" !");
// Returned by the extra record check in requiredFields when Code exceeds 100; Code 101 passes the
// required-field test and so reaches this rule.
const QString kRuleMessage = QStringLiteral("Код не може бути більшим за 100 !");
// The delete question is this prefix, then the current row's Name, then " ?", as makeList sets it;
// deletion expects exactly "…Вид 2 ?".
const QString kQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид ");
// The question the editor asks when Esc or the close box would drop changed boxes; closing through
// the cancel button never asks it.
const QString kSaveQuestion = QStringLiteral("Зберегти зміни?");

// A kinds table like the simple reference tables: a key, a number code and a unique name.
struct Fixture {
    testsupport::TestDatabase tdb{QStringLiteral("sqlite")};
    // Members initialise in declaration order, so tdb exists before c is opened from it.
    // Destruction runs in reverse: list goes before d, and d before the connection it reads
    // through.
    std::unique_ptr<db::Connection> c = tdb.open();
    std::unique_ptr<DataSet> d;
    std::unique_ptr<ListForm> list;
    // Set by createEditor to the newest EditorForm the list made, so Robot::editorWindow always
    // compares against the current one. It stays nullptr until the list opens an editor and is
    // never deleted here.
    EditorForm *editor = nullptr;

    // Rows are inserted before open() so the DataSet reads them. In the fresh table, row i gets
    // Code i, Name "Вид i" and ID_Kind i. So setRecNo(1), the second row as these cases use it, is
    // ID 2 and "Вид 2".
    explicit Fixture(int rows)
    {
        // The UNIQUE constraint on Name is what refuses the save of a duplicate "Вид 2" in
        // refusedSaveKeepsEditorOpen.
        c->exec(QStringLiteral("CREATE TABLE Kind (ID_Kind INTEGER PRIMARY KEY AUTOINCREMENT, Code INTEGER, "
                               "Name VARCHAR(40) NOT NULL UNIQUE)"));
        for (int i = 1; i <= rows; ++i)
            insertRow(i, QStringLiteral("Вид %1").arg(i));
        d = std::make_unique<DataSet>(QStringLiteral("TbKind"));
        d->setConnection(c.get());
        // ID_Kind is both the key the DataSet locates rows by and the identity field the database
        // fills in on insert.
        d->setTable(QStringLiteral("Kind"), QStringLiteral("ID_Kind"));
        d->setIdentityField(QStringLiteral("ID_Kind"));
        d->addField(FieldDef::autoInc(QStringLiteral("ID_Kind")));
        d->addField(FieldDef::integer(QStringLiteral("Code")));
        d->addField(FieldDef::string(QStringLiteral("Name"), 40));
        // Opened last, after the connection, table and all three fields are set.
        d->open();
    }

    // Writes straight through the connection with named parameters, bypassing the DataSet.
    // postingRules uses this to add a row the open DataSet has not seen.
    void insertRow(int code, const QString &name)
    {
        c->exec(QStringLiteral("INSERT INTO Kind (Code, Name) VALUES (:c, :n)"),
                {{QStringLiteral("c"), code}, {QStringLiteral("n"), name}});
    }

    // Counts rows in the table itself, not in the DataSet, so it shows what was actually written.
    int storedRows()
    {
        return c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kind")).toInt();
    }

    // Builds the editor setup shared by most cases. It has three boxes, and only the key's box
    // gets the fourth value. Name and Code are required, in that order; "both empty" expects the
    // Name message, the first one listed. The defaults are no close rule and post-then-reread.
    EditorDescriptor editorDescriptor(EditorCloseRule close = EditorCloseRule::None,
                                      PostingRule posting = PostingRule::PostAndReread)
    {
        EditorDescriptor e;
        e.dataSet = d.get();
        e.createCaption = QStringLiteral("Створення виду");
        e.changeCaption = QStringLiteral("Зміна виду");
        e.boxes = {{QStringLiteral("ID_Kind"), QStringLiteral("Код запису"), {}, true},
                   {QStringLiteral("Code"), QStringLiteral("Код"), QStringLiteral("(для файлу обміну)")},
                   {QStringLiteral("Name"), QStringLiteral("Найменування")}};
        // Each entry pairs a required column with the refusal shown when it is blank;
        // emptyRequiredChoice adds a third value naming where a choice list is filled.
        e.required = {{QStringLiteral("Name"), kNameMessage}, {QStringLiteral("Code"), kCodeMessage}};
        e.postingRule = posting;
        e.closeRule = close;
        e.helpTopic = ui::HelpTopic::Setup;
        return e;
    }

    // Builds the list over d with two columns of widths 60 and 287. Its delete question is
    // assembled from kQuestion, the Name field and " ?". The editor rules passed here reach every
    // editor the list opens.
    ListForm *makeList(ListShowRule show, DoubleClickRule dbl, ListCloseRule close,
                       EditorCloseRule editorClose = EditorCloseRule::None,
                       PostingRule posting = PostingRule::PostAndReread)
    {
        ListDescriptor l;
        l.caption = QStringLiteral("Види");
        l.dataSet = d.get();
        l.columns = {{QStringLiteral("Code"), QStringLiteral("Код"), 60},
                     {QStringLiteral("Name"), QStringLiteral("Найменування"), 287}};
        // Built once and copied into the lambda, so every editor the list creates gets the same
        // descriptor.
        const EditorDescriptor ed = editorDescriptor(editorClose, posting);
        // Captures this, so the Fixture must outlive the list. Each call overwrites editor with
        // the new form, which is parented to the widget the list passes in.
        l.createEditor = [this, ed](QWidget *parent) { return editor = new EditorForm(ed, parent); };
        l.showRule = show;
        l.doubleClickRule = dbl;
        l.closeRule = close;
        l.deleteQuestion = kQuestion;
        l.deleteQuestionField = QStringLiteral("Name");
        l.deleteQuestionEnd = QStringLiteral(" ?");
        l.helpTopic = ui::HelpTopic::Lists;
        // Owned by the Fixture, so the list is destroyed before d, which it reads.
        list = std::make_unique<ListForm>(l);
        return list.get();
    }
};

// Acts in whichever of the two windows is the top modal one: runs its next step, and once its
// steps are used up closes it (the list by its close box, the editor by "Відмінити").
class Robot {
public:
    using Step = std::function<void()>;
    // Default callbacks return nullptr, so a case that sets only one of them never matches the
    // other window.
    std::function<QWidget *()> listWindow = [] { return nullptr; };
    std::function<QWidget *()> editorWindow = [] { return nullptr; };
    // Steps are taken from the front, one per call for that window; once empty, the window's
    // default close step runs instead.
    QList<Step> listSteps;
    QList<Step> editorSteps;
    // Counts how many times the editor became the top modal window after another window was;
    // repeated calls while the editor stays on top do not count.
    int editorOpenings = 0;
    // Sampled only at the first editor opening. emptyListOpensEditorBeforeShowing expects it
    // false, because that editor opens before the list shows.
    bool listVisibleAtFirstEditor = true;

    // m_driver is declared after every other member, so by the time the driver can call next(),
    // all fields it reads are initialised.
    Robot() : m_driver([this](QWidget *top) { return next(top); }) {}
    // A window was left waiting with nothing acting on it (the watchdog closed it).
    bool timedOut() const { return m_driver.timedOut(); }

private:
    // Picks the step for the window the driver reports on top. For the editor it takes the next
    // editor step, or clicks its cancel button. For the list it takes the next list step, or
    // closes the list. Any other window gets an empty Act, so nothing is done to it. For example:
    // list on top, then the editor opens. m_last is the list, so editorOpenings goes from 0 to 1
    // and the list's visibility is recorded; a second call with the editor still on top adds
    // nothing.
    testsupport::ModalDriver::Act next(QWidget *modal)
    {
        QWidget *editor = editorWindow();
        QWidget *list = listWindow();
        Step step;
        if (modal == editor) {
            // The post-increment compares the old count, so only the very first opening samples
            // the list's visibility.
            if (m_last != editor && editorOpenings++ == 0)
                listVisibleAtFirstEditor = list && list->isVisible();
            step = !editorSteps.isEmpty() ? editorSteps.takeFirst()
                                          : Step([editor] { static_cast<EditorForm *>(editor)->cancelButton()->click(); });
        } else if (modal == list) {
            step = !listSteps.isEmpty() ? listSteps.takeFirst() : Step([list] { list->close(); });
        }
        // Remembered on every call, including for unknown windows, so a return to the editor after
        // any other window counts as a new opening.
        m_last = modal;
        if (!step)
            return {};
        // Wraps the step to fit the Act signature, ignoring the widget the driver passes back.
        return [step](QWidget *) { step(); };
    }

    QWidget *m_last = nullptr;
    testsupport::ModalDriver m_driver;
};

using testsupport::typeInto;

// Double-clicks the Name column (model column 1) of the given model row, at the centre of its cell
// in viewport coordinates.
void doubleClickRow(QTableView *grid, int row)
{
    const QRect r = grid->visualRect(grid->model()->index(row, 1));
    // A double click is a press and release followed by the double-click event.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

// Each slot with a _data partner runs once per row that partner adds, and reads that row through
// QFETCH.
class ListEditorFrameworkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ruleVariants_data();
    void ruleVariants();
    void emptyListOpensEditorBeforeShowing();
    void requiredFields_data();
    void requiredFields();
    void refusedSaveKeepsEditorOpen();
    void requiredCaptionsBold();
    void emptyRequiredChoice_data();
    void emptyRequiredChoice();
    void postingRules_data();
    void postingRules();
    void editorClosedOtherwiseCancels_data();
    void editorClosedOtherwiseCancels();
    void closeAsksBeforeDroppingTyping_data();
    void closeAsksBeforeDroppingTyping();
    void deletion_data();
    void deletion();
    void shortcuts_data();
    void shortcuts();
    void refusedInputKeepsTheBox_data();
    void refusedInputKeepsTheBox();
    void pickListBelongsToItsOpener_data();
    void pickListBelongsToItsOpener();
    void toolBarShowsEveryCommand();
};

void ListEditorFrameworkTest::ruleVariants_data()
{
    // Enum rules are stored as ints and cast back to their enum types in ruleVariants.
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("dbl");
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("how");          // what the user does in the list before its close box
    // "save" makes the editor step type Code 5 and a new name before saving; "cancel" leaves the
    // Robot's default, the cancel button.
    QTest::addColumn<QString>("editorAction");  // "save" or "cancel", when the editor opens
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("editorOpenings");
    QTest::addColumn<int>("rowsAfter");
    // Read from ID_Kind after the list closed. Choosing after setRecNo(1) leaves ID 2 current; a
    // row saved into an empty table gets ID 1.
    QTest::addColumn<int>("currentKey");        // after the list closed; 0: not checked

    // Short names keep the rows below to one line each.
    const int clears = int(ListShowRule::OpensEditorClearsAnswer);
    const int keeps = int(ListShowRule::OpensEditorKeepsMode);
    const int only = int(ListShowRule::ClearsAnswerOnly);
    const int choose = int(DoubleClickRule::Choose);
    const int byMode = int(DoubleClickRule::ByMode);
    const int none = int(ListCloseRule::None);
    const int okSel = int(ListCloseRule::CancelUnlessOkOrSelected);
    const int okOnly = int(ListCloseRule::CancelUnlessOk);
    const QString cancel = QStringLiteral("cancel");
    const QString save = QStringLiteral("save");

    // show rules, empty or not
    QTest::newRow("clears/empty/Edit: editor, answer cleared") << clears << choose << none << 0 << "Edit" << "closebox" << cancel << "" << 1 << 0 << 0;
    // Empty table, so the list opens the editor first. The robot saves one row, then chooses it in
    // the list: answer Ok, one stored row, current ID 1.
    QTest::newRow("clears/empty/Select: saved row chosen") << clears << choose << none << 0 << "Select" << "choose" << save << "Ok" << 1 << 1 << 1;
    QTest::newRow("clears/rows/Edit: no editor") << clears << choose << none << 3 << "Edit" << "closebox" << cancel << "" << 0 << 3 << 0;
    QTest::newRow("clears/rows: last Ok not kept") << clears << choose << none << 3 << "Ok" << "closebox" << cancel << "" << 0 << 3 << 0;
    QTest::newRow("keeps/empty/Select: editor, mode stays") << keeps << choose << none << 0 << "Select" << "closebox" << cancel << "Select" << 1 << 0 << 0;
    QTest::newRow("keeps/rows/Edit: mode stays") << keeps << choose << none << 3 << "Edit" << "closebox" << cancel << "Edit" << 0 << 3 << 0;
    QTest::newRow("keeps/rows: last Ok kept") << keeps << choose << none << 3 << "Ok" << "closebox" << cancel << "Ok" << 0 << 3 << 0;
    QTest::newRow("only/empty/Edit: shows empty") << only << choose << none << 0 << "Edit" << "closebox" << cancel << "" << 0 << 0 << 0;
    // ClearsAnswerOnly does not open an editor on an empty list, and choosing with no row does
    // nothing. The robot then closes the list, which CancelUnlessOk turns into "Cancel".
    QTest::newRow("only/empty/Select: choose does nothing") << only << choose << okOnly << 0 << "Select" << "choose" << cancel << "Cancel" << 0 << 0 << 0;
    // close rules
    QTest::newRow("none/Select/choose") << clears << choose << none << 3 << "Select" << "choose" << cancel << "Ok" << 0 << 3 << 2;
    QTest::newRow("none/Select/escape") << clears << choose << none << 3 << "Select" << "escape" << cancel << "" << 0 << 3 << 0;
    QTest::newRow("okOnly/Select/closebox") << clears << choose << okOnly << 3 << "Select" << "closebox" << cancel << "Cancel" << 0 << 3 << 0;
    QTest::newRow("okOnly/Edit/enter chooses") << clears << choose << okOnly << 3 << "Edit" << "enter" << cancel << "Ok" << 0 << 3 << 2;
    QTest::newRow("okOnly/Selected becomes Cancel") << keeps << choose << okOnly << 3 << "Selected" << "closebox" << cancel << "Cancel" << 0 << 3 << 0;
    QTest::newRow("okSel/Selected stays") << keeps << choose << okSel << 3 << "Selected" << "closebox" << cancel << "Selected" << 0 << 3 << 0;
    QTest::newRow("okSel/Edit/escape") << keeps << choose << okSel << 3 << "Edit" << "escape" << cancel << "Cancel" << 0 << 3 << 0;
    QTest::newRow("okSel/Select/choose") << keeps << choose << okSel << 3 << "Select" << "choose" << cancel << "Ok" << 0 << 3 << 2;
    // double-click rules
    QTest::newRow("dbl choose/Edit") << clears << choose << none << 3 << "Edit" << "dblclick" << cancel << "Ok" << 0 << 3 << 2;
    QTest::newRow("dbl byMode/Select chooses") << clears << byMode << okOnly << 3 << "Select" << "dblclick" << cancel << "Ok" << 0 << 3 << 2;
    // ByMode in Edit mode makes the double click open the editor instead of choosing. The robot
    // cancels it, and closing the list leaves "Cancel" under CancelUnlessOk.
    QTest::newRow("dbl byMode/Edit changes") << clears << byMode << okOnly << 3 << "Edit" << "dblclick" << cancel << "Cancel" << 1 << 3 << 0;
    // No open mode at all: ByMode still opens the editor, and with no close rule the answer stays
    // empty.
    QTest::newRow("dbl byMode/no mode changes") << only << byMode << none << 3 << "" << "dblclick" << cancel << "" << 1 << 3 << 0;
}

// Opens the list modally with the row's rules and mode, lets the Robot act, then checks the list's
// answer and open mode. It also checks how many editors opened, that the DataSet is back in
// Browse, and the row counts in both the DataSet and the table. No message box may have appeared.
void ListEditorFrameworkTest::ruleVariants()
{
    QFETCH(int, show);
    QFETCH(int, dbl);
    QFETCH(int, close);
    QFETCH(int, rows);
    QFETCH(QString, mode);
    QFETCH(QString, how);
    QFETCH(QString, editorAction);
    QFETCH(QString, answer);
    QFETCH(int, editorOpenings);
    QFETCH(int, rowsAfter);
    QFETCH(int, currentKey);

    Fixture fx(rows);
    ui::MessageBoxScript boxes;
    ListForm *list = fx.makeList(ListShowRule(show), DoubleClickRule(dbl), ListCloseRule(close));
    if (rows > 0)
        fx.d->setRecNo(1);   // the row a choice should leave current

    Robot robot;
    robot.listWindow = [list] { return list; };
    robot.editorWindow = [&fx] { return fx.editor; };
    // Only the first editor opening gets this step; any later one is cancelled by the Robot's
    // default.
    if (editorAction == QLatin1String("save")) {
        robot.editorSteps = {[&fx] {
            typeInto(fx.editor->box(QStringLiteral("Code")), QStringLiteral("5"));
            typeInto(fx.editor->box(QStringLiteral("Name")), QStringLiteral("Новий вид"));
            fx.editor->saveButton()->click();
        }};
    }
    QTableView *grid = list->grid();
    // "closebox" adds no list step, so the Robot's default close of the list is the user's only
    // action.
    if (how == QLatin1String("choose")) {
        robot.listSteps = {[list] {
            QTest::mouseClick(list->toolBar()->widgetForAction(list->chooseAction()), Qt::LeftButton);
        }};
    } else if (how == QLatin1String("enter")) {
        // Focus first, so Return reaches the grid and not another child of the list.
        robot.listSteps = {[grid] { grid->setFocus(); QTest::keyClick(grid, Qt::Key_Return); }};
    } else if (how == QLatin1String("escape")) {
        robot.listSteps = {[grid] { QTest::keyClick(grid, Qt::Key_Escape); }};
    } else if (how == QLatin1String("dblclick")) {
        robot.listSteps = {[grid] { doubleClickRow(grid, 1); }};
    }

    // The hint carries the open mode in. After exec() it holds the answer, while openMode() keeps
    // the mode passed in, as the checks compare.
    list->setHint(mode);
    list->exec();

    QVERIFY(!robot.timedOut());
    QCOMPARE(list->hint(), answer);
    QCOMPARE(list->openMode(), mode);
    QCOMPARE(robot.editorOpenings, editorOpenings);
    QCOMPARE(fx.d->state(), ds::State::Browse);
    // Compared in both places, so a row the DataSet shows but never wrote, or the reverse, fails.
    QCOMPARE(fx.d->recordCount(), rowsAfter);
    QCOMPARE(fx.storedRows(), rowsAfter);
    if (currentKey)
        QCOMPARE(fx.d->fieldByName(QStringLiteral("ID_Kind")).asInteger(), currentKey);
    QVERIFY(boxes.shown().isEmpty());
}

// An empty list with OpensEditorClearsAnswer opens the editor in "New" mode and Insert state
// before the list is shown. The cancelled editor leaves the list empty, and its change, delete and
// choose commands then act on nothing.
void ListEditorFrameworkTest::emptyListOpensEditorBeforeShowing()
{
    Fixture fx(0);
    ui::MessageBoxScript boxes;
    ListForm *list = fx.makeList(ListShowRule::OpensEditorClearsAnswer, DoubleClickRule::Choose, ListCloseRule::None);
    Robot robot;
    robot.listWindow = [list] { return list; };
    robot.editorWindow = [&fx] { return fx.editor; };
    QString editorMode;
    QString caption;
    ds::State stateInEditor = ds::State::Browse;
    // Reads the editor's mode, caption and DataSet state while it is open, because after cancel
    // the mode becomes "Cancel" and the state Browse.
    robot.editorSteps = {[&] {
        editorMode = fx.editor->hint();
        caption = fx.editor->windowTitle();
        stateInEditor = fx.d->state();
        fx.editor->cancelButton()->click();
    }};
    // After "Відмінити" the list shows empty, and Змінити, Видалити and Обрати do nothing.
    int editorsAfterCancel = -1;
    robot.listSteps = {[&] {
        // Taken before the three clicks; the final count, still 1, shows that change, delete and
        // choose opened no editor on the empty list.
        editorsAfterCancel = robot.editorOpenings;
        QTest::mouseClick(list->toolBar()->widgetForAction(list->changeAction()), Qt::LeftButton);
        QTest::mouseClick(list->toolBar()->widgetForAction(list->deleteAction()), Qt::LeftButton);
        QTest::mouseClick(list->toolBar()->widgetForAction(list->chooseAction()), Qt::LeftButton);
    }};
    list->setHint(QStringLiteral("Edit"));
    list->exec();

    QVERIFY(!robot.timedOut());
    QVERIFY(!robot.listVisibleAtFirstEditor);
    QCOMPARE(editorMode, QStringLiteral("New"));
    QCOMPARE(caption, QStringLiteral("Створення виду"));
    QCOMPARE(stateInEditor, ds::State::Insert);
    QCOMPARE(fx.editor->hint(), QStringLiteral("Cancel"));
    QCOMPARE(editorsAfterCancel, 1);
    QCOMPARE(robot.editorOpenings, 1);
    // The show rule clears the answer, so even after "Edit" came in, the hint is empty.
    QCOMPARE(list->hint(), QString());
    QCOMPARE(fx.d->recordCount(), 0);
    QVERIFY(boxes.shown().isEmpty());
}

void ListEditorFrameworkTest::requiredFields_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");   // empty: saved
    QTest::addColumn<QString>("focused");   // the box the refusal sends the user to

    QTest::newRow("both empty: name first") << "" << "" << kNameMessage << "Name";
    QTest::newRow("name of spaces") << "3" << "   " << kNameMessage << "Name";
    // A no-break space, an em space and a plain space: blanks other than U+0020 must also count as
    // an empty name.
    QTest::newRow("name of other blanks") << "3" << QStringLiteral("\u00A0\u2003 ") << kNameMessage << "Name";
    QTest::newRow("code zero") << "0" << "Межа" << kCodeMessage << "Code";
    QTest::newRow("code empty") << "" << "Межа" << kCodeMessage << "Code";
    // Code 101 is filled, so only the descriptor's check refuses it. The refusal names "Code", so
    // focus goes to that box.
    QTest::newRow("rule on the record, naming its box") << "101" << "Межа" << kRuleMessage << "Code";
    // Leading and trailing spaces do not make a name blank; this record saves.
    QTest::newRow("filled") << "3" << " Межа " << "" << "";
}

// Opens the editor on a freshly appended record, types Code and Name, and presses save. It then
// captures whether the editor stayed open, the DataSet state, the Name box text and the focused
// box's objectName. A refusal must keep all of them; a saved record closes the editor with "Ok".
void ListEditorFrameworkTest::requiredFields()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFETCH(QString, focused);

    Fixture fx(1);
    ui::MessageBoxScript boxes;
    EditorDescriptor descriptor = fx.editorDescriptor();
    // A rule the required columns cannot say; its refusal names the box it is about.
    descriptor.check = [](const ds::DataSet &d) -> RecordRefusal {
        if (d.fieldByName(QStringLiteral("Code")).asInteger() > 100)
            return {kRuleMessage, QStringLiteral("Code")};
        return {};
    };
    EditorForm editor(descriptor);
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    bool openAfterSave = false;
    ds::State stateAfterSave = ds::State::Inactive;
    QString nameAfterSave;
    QString focusAfterSave;
    robot.editorSteps = {[&] {
        typeInto(editor.box(QStringLiteral("Code")), code);
        typeInto(editor.box(QStringLiteral("Name")), name);
        editor.saveButton()->setFocus(Qt::MouseFocusReason);   // as a click on it takes the focus
        editor.saveButton()->click();
        // Sampled inside the step, before the Robot's default cancel closes an editor that a
        // refusal left open.
        openAfterSave = editor.isVisible();
        stateAfterSave = fx.d->state();
        nameAfterSave = editor.box(QStringLiteral("Name"))->text();
        focusAfterSave = editor.focusWidget() ? editor.focusWidget()->objectName() : QString();
    }};
    // The editor works on whatever record the caller put into Insert state; it does not append one
    // itself.
    fx.d->append();
    editor.setHint(QStringLiteral("New"));
    editor.exec();

    QVERIFY(!robot.timedOut());
    if (message.isEmpty()) {
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!openAfterSave);
        QCOMPARE(editor.hint(), QStringLiteral("Ok"));
        // One fixture row plus the new record.
        QCOMPARE(fx.storedRows(), 2);
    } else {
        QCOMPARE(boxes.texts(), QStringList{message});
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
        QVERIFY(openAfterSave);
        QCOMPARE(stateAfterSave, ds::State::Insert);
        QCOMPARE(nameAfterSave, name);
        // Compared by objectName, so each box's objectName is expected to equal its field name.
        QCOMPARE(focusAfterSave, focused);
        // the robot then pressed "Відмінити"
        QCOMPARE(editor.hint(), QStringLiteral("Cancel"));
        QCOMPARE(fx.storedRows(), 1);
    }
    QCOMPARE(fx.d->state(), ds::State::Browse);
}

// A caption is bold exactly where its row edits a required column, also for a row a window adds
// itself with a caption of its own look.
void ListEditorFrameworkTest::requiredCaptionsBold()
{
    // One row, so first() below has a current record for the memo and the boxes to show.
    Fixture fx(1);
    EditorDescriptor e = fx.editorDescriptor();
    // Removes the Name box, so the only Name editor is the memo added below. Code is dropped from
    // required, so its caption must turn plain.
    e.boxes.removeLast();   // "Найменування" comes as a memo below
    e.required = {{QStringLiteral("Name"), kNameMessage}};
    EditorForm editor(e);
    auto *memo = new QPlainTextEdit(&editor);
    // Binds the memo to Name before the row is added to the form. The bold marking is checked only
    // after show(), once the rows exist.
    editor.binders()->memo(memo, *fx.d, QStringLiteral("Name"));
    auto *form = editor.findChild<QFormLayout *>();
    QVERIFY(form);
    form->addRow(new QLabel(QStringLiteral("Найменування"), &editor), memo);
    auto *fixed = new QLabel(QStringLiteral("Пояснення"), &editor);
    QFont bold = fixed->font();
    bold.setBold(true);
    fixed->setFont(bold);
    // A caption made bold by the window for a row bound to no column; it must stay bold although
    // nothing required sits there.
    form->addRow(fixed, new QLabel(QStringLiteral("не поле"), &editor));
    fx.d->first();
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QStringList boldCaptions, plainCaptions;
    for (int row = 0; row < form->rowCount(); ++row) {
        QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        // Skips rows whose label role is empty or not a QLabel.
        if (auto *caption = item ? qobject_cast<QLabel *>(item->widget()) : nullptr)
            (caption->font().bold() ? boldCaptions : plainCaptions) << caption->text();
    }
    // A row bound to no column keeps the look its window gave it.
    QCOMPARE(boldCaptions, QStringList({QStringLiteral("Найменування"), QStringLiteral("Пояснення")}));
    QCOMPARE(plainCaptions, QStringList({QStringLiteral("Код запису"), QStringLiteral("Код")}));
    editor.hide();
}

// A required column chosen from a list that is empty says where that list is filled, on its box
// and in the refusal; a list with rows says nothing more than the refusal.
void ListEditorFrameworkTest::emptyRequiredChoice_data()
{
    QTest::addColumn<int>("choices");
    QTest::newRow("empty list") << 0;
    QTest::newRow("list with a row") << 1;
}

void ListEditorFrameworkTest::emptyRequiredChoice()
{
    QFETCH(int, choices);
    Fixture fx(1);
    // The Sort table is created on the same connection, so the lookup DataSet reads it through
    // fx.c.
    fx.c->exec(QStringLiteral("CREATE TABLE Sort (Code INTEGER PRIMARY KEY, Name VARCHAR(40))"));
    if (choices > 0)
        fx.c->exec(QStringLiteral("INSERT INTO Sort (Code, Name) VALUES (7, 'Сорт')"));
    DataSet sorts(QStringLiteral("TbSort"));
    sorts.setConnection(fx.c.get());
    sorts.setTable(QStringLiteral("Sort"), QStringLiteral("Code"));
    sorts.open();
    EditorDescriptor e = fx.editorDescriptor();
    const QString where = QStringLiteral("\"Списки\" → \"Сортів\"");
    // Code is the only required column here, and it carries where its choice list is filled.
    e.required = {{QStringLiteral("Code"), kCodeMessage, where}};
    EditorForm editor(e);
    auto *combo = new QComboBox(&editor);
    // Binds Kind.Code to a choice among Sort rows, matched on Sort.Code and shown by Sort.Name;
    // the combo then holds one entry per Sort row.
    editor.binders()->lookupCombo(combo, *fx.d, QStringLiteral("Code"), sorts, QStringLiteral("Code"), QStringLiteral("Name"));
    editor.findChild<QFormLayout *>()->addRow(new QLabel(QStringLiteral("Сорт"), &editor), combo);
    ui::MessageBoxScript boxes;
    fx.d->append();
    editor.setHint(QStringLiteral("New"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(combo->count(), choices);
    // Built from the combo's caption "Сорт" and the menu path, ending with a full stop; it must be
    // the tooltip only when the list is empty.
    const QString said = QStringLiteral("Список \"Сорт\" порожній: його заповнюють у меню ") + where + QLatin1Char('.');
    QCOMPARE(combo->placeholderText().contains(where), choices == 0);
    QCOMPARE(combo->toolTip(), choices == 0 ? said : QString());
    // Called directly on a shown, non-modal editor, so the refusal box comes back before the
    // checks. With Code blank it is always refused.
    editor.save();
    // With an empty list, the refusal is the required message, a blank line, then the same
    // sentence as the tooltip.
    QCOMPARE(boxes.texts(), QStringList{choices == 0 ? kCodeMessage + QStringLiteral("\n\n") + said : kCodeMessage});
    // Returns the appended record to Browse before the DataSet and editor are destroyed.
    editor.cancelEdit();
}

// Saving a name that already exists fails in the database (Name is UNIQUE). The editor must show
// one error box, stay open in Insert with the typed name still in the record, and store nothing.
// The Robot's default cancel then brings the DataSet back to Browse.
void ListEditorFrameworkTest::refusedSaveKeepsEditorOpen()
{
    Fixture fx(2);
    ui::MessageBoxScript boxes;
    EditorForm editor(fx.editorDescriptor());
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    bool openAfterSave = false;
    ds::State stateAfterSave = ds::State::Inactive;
    QString typed;
    robot.editorSteps = {[&] {
        typeInto(editor.box(QStringLiteral("Code")), QStringLiteral("9"));
        typeInto(editor.box(QStringLiteral("Name")), QStringLiteral("Вид 2"));   // already stored
        editor.saveButton()->click();
        openAfterSave = editor.isVisible();
        stateAfterSave = fx.d->state();
        typed = fx.d->fieldByName(QStringLiteral("Name")).asString();
    }};
    // Appended before exec(), so the editor opens on a new record in Insert state.
    fx.d->append();
    editor.setHint(QStringLiteral("New"));
    editor.exec();

    QVERIFY(!robot.timedOut());
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
    QVERIFY(openAfterSave);
    QCOMPARE(stateAfterSave, ds::State::Insert);
    QCOMPARE(typed, QStringLiteral("Вид 2"));
    // Still the two fixture rows: the duplicate was never stored.
    QCOMPARE(fx.storedRows(), 2);
    QCOMPARE(fx.d->state(), ds::State::Browse);
}

void ListEditorFrameworkTest::postingRules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("posts");
    // The fixture has 2 rows; a third is inserted behind the DataSet after editing began, so only
    // a re-read shows 3.
    QTest::addColumn<int>("rowsSeen");   // a row another workstation added meanwhile shows after a re-read

    QTest::newRow("post/unchanged") << int(PostingRule::Post) << false << 1 << 2;
    QTest::newRow("post/changed") << int(PostingRule::Post) << true << 1 << 2;
    // PostAndReread with nothing changed skips the post, beforePost runs 0 times, yet the re-read
    // still shows the third row.
    QTest::newRow("reread/unchanged writes nothing") << int(PostingRule::PostAndReread) << false << 0 << 3;
    QTest::newRow("reread/changed") << int(PostingRule::PostAndReread) << true << 1 << 3;
}

// Edits the second row (ID 2), optionally changes its name and saves. beforePost counts posts, and
// the row count shows whether the DataSet re-read. The current row must still be ID 2 with the
// expected name afterwards.
void ListEditorFrameworkTest::postingRules()
{
    QFETCH(int, rule);
    QFETCH(bool, change);
    QFETCH(int, posts);
    QFETCH(int, rowsSeen);

    Fixture fx(2);
    ui::MessageBoxScript boxes;
    int beforePost = 0;
    // Counts each post the editor makes through the DataSet.
    fx.d->beforePost = [&beforePost](DataSet &) { ++beforePost; };
    EditorForm editor(fx.editorDescriptor(EditorCloseRule::None, PostingRule(rule)));
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    robot.editorSteps = {[&] {
        if (change)
            typeInto(editor.box(QStringLiteral("Name")), QStringLiteral("Інший"));
        editor.saveButton()->click();
    }};
    fx.d->setRecNo(1);
    fx.d->edit();
    // Inserted through the connection after edit() began, so only a re-read brings it into the
    // DataSet.
    fx.insertRow(7, QStringLiteral("Чужий"));
    editor.setHint(QStringLiteral("Edit"));
    editor.exec();

    QVERIFY(!robot.timedOut());
    QVERIFY(boxes.shown().isEmpty());
    QCOMPARE(editor.hint(), QStringLiteral("Ok"));
    QCOMPARE(beforePost, posts);
    QCOMPARE(fx.d->state(), ds::State::Browse);
    QCOMPARE(fx.d->recordCount(), rowsSeen);
    // After a re-read the current row must still be ID 2, not the first row or the newly seen one.
    QCOMPARE(fx.d->fieldByName(QStringLiteral("ID_Kind")).asInteger(), 2);
    QCOMPARE(fx.d->fieldByName(QStringLiteral("Name")).asString(),
             change ? QStringLiteral("Інший") : QStringLiteral("Вид 2"));
}

void ListEditorFrameworkTest::editorClosedOtherwiseCancels_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("how");

    // Two close rules × two modes × three ways = 12 rows, named rule/mode/way.
    for (int rule : {int(EditorCloseRule::Abandon), int(EditorCloseRule::None)}) {
        const char *r = rule == int(EditorCloseRule::Abandon) ? "abandon" : "none";
        for (const char *mode : {"New", "Edit"})
            for (const char *how : {"closebox", "escape", "Відмінити"})
                QTest::addRow("%s/%s/%s", r, mode, how) << rule << QString::fromLatin1(mode) << QString::fromUtf8(how);
    }
}

// The editor writes its boxes into the record (as a save's first step would) and is then closed
// without saving ("Відмінити", or "Ні" to the question a close by Esc or the close box asks): the
// data set must be back in browse state with the stored values, so that the next move on the
// shared data set does not store the abandoned change.
void ListEditorFrameworkTest::editorClosedOtherwiseCancels()
{
    QFETCH(int, rule);
    QFETCH(QString, mode);
    QFETCH(QString, how);

    Fixture fx(2);
    // Answers the save question with No. With the cancel button no question is asked, and the
    // answer goes unused.
    ui::MessageBoxScript boxes({ui::Answer::No});
    EditorForm editor(fx.editorDescriptor(EditorCloseRule(rule)));
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    robot.editorSteps = {[&] {
        typeInto(editor.box(QStringLiteral("Code")), QStringLiteral("8"));
        typeInto(editor.box(QStringLiteral("Name")), QStringLiteral("Покинутий"));
        // Writes the typed values into the record before closing, so a cancel that left the
        // DataSet in Edit or Insert would carry the abandoned values.
        editor.binders()->commitEditors();
        if (how == QLatin1String("closebox"))
            editor.close();
        else if (how == QLatin1String("escape"))
            QTest::keyClick(editor.box(QStringLiteral("Name")), Qt::Key_Escape);
        else
            editor.cancelButton()->click();
    }};
    // Moves to the first row before edit(), so Edit mode changes "Вид 1", the name checked below.
    fx.d->setRecNo(0);
    if (mode == QLatin1String("New"))
        fx.d->append();
    else
        fx.d->edit();
    editor.setHint(mode);
    editor.exec();

    QVERIFY(!robot.timedOut());
    QVERIFY(!editor.isVisible());
    QCOMPARE(fx.d->state(), ds::State::Browse);
    QCOMPARE(fx.d->recordCount(), 2);
    fx.d->first();
    QCOMPARE(fx.d->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Вид 1"));
    fx.d->next();   // a pending change would be stored by this move
    QCOMPARE(fx.storedRows(), 2);
    QCOMPARE(fx.c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kind WHERE Name = 'Покинутий'")).toInt(), 0);
    // The cancel button sets the answer to "Cancel". Closing any other way after answering No
    // leaves the hint at the mode it opened with.
    QCOMPARE(editor.hint(), how == QStringLiteral("Відмінити") ? QStringLiteral("Cancel") : mode);
    // "Відмінити" is the deliberate discard; the other ways asked first.
    QCOMPARE(boxes.texts(), how == QStringLiteral("Відмінити") ? QStringList() : QStringList{kSaveQuestion});
}

void ListEditorFrameworkTest::closeAsksBeforeDroppingTyping_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("how");        // Esc or the close box
    QTest::addColumn<QString>("typed");      // into "Найменування"; empty: nothing typed
    QTest::addColumn<int>("answer");         // to "Зберегти зміни?"
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("openAfter");     // the editor after the close and the answer
    QTest::addColumn<QString>("stored");     // the name the table holds afterwards

    // Each way of closing gets the same eight rows: New or Edit × untouched, Yes, No, Cancel. One
    // more row covers a refused Yes, 17 rows in all.
    const int yes = int(ui::Answer::Yes), no = int(ui::Answer::No), cancel = int(ui::Answer::Cancel);
    for (const char *how : {"escape", "closebox"}) {
        // Nothing typed, so no question is asked; the answer column goes unused.
        QTest::addRow("%s/new/untouched closes unasked", how) << "New" << how << "" << yes << false << false << "";
        QTest::addRow("%s/new/Так stores", how) << "New" << how << "Новий" << yes << true << false << "Новий";
        QTest::addRow("%s/new/Ні drops", how) << "New" << how << "Новий" << no << true << false << "";
        // Cancel on the question keeps the editor open with the typed name. The Robot's default
        // cancel then closes it without storing.
        QTest::addRow("%s/new/Скасувати keeps typing", how) << "New" << how << "Новий" << cancel << true << true << "";
        QTest::addRow("%s/edit/untouched closes unasked", how) << "Edit" << how << "" << yes << false << false << "Вид 1";
        QTest::addRow("%s/edit/Так stores", how) << "Edit" << how << "Змінений" << yes << true << false << "Змінений";
        QTest::addRow("%s/edit/Ні drops", how) << "Edit" << how << "Змінений" << no << true << false << "Вид 1";
        QTest::addRow("%s/edit/Скасувати keeps typing", how) << "Edit" << how << "Змінений" << cancel << true << true << "Вид 1";
    }
    // "Так" with a required box empty: the refusal, and the editor stays with what was typed.
    QTest::newRow("escape/new/Так refused stays") << "New" << "escape" << "   " << yes << true << true << "";
}

// One key must not lose a typed record: Esc and the close box ask before dropping changes, and
// "Так" stores the record, closing only when it was stored.
void ListEditorFrameworkTest::closeAsksBeforeDroppingTyping()
{
    // Opens the editor with the Abandon close rule and plain posting, optionally types, then
    // closes by Esc or the close box. It checks whether the save question appeared, whether the
    // editor stayed open with the typed text, and what name the table holds afterwards.
    QFETCH(QString, mode);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, openAfter);
    QFETCH(QString, stored);

    Fixture fx(2);
    // A single answer for the one save question; a refusal box after Yes is recorded, but only the
    // first recorded text is compared.
    ui::MessageBoxScript boxes({ui::Answer(answer)});
    EditorForm editor(fx.editorDescriptor(EditorCloseRule::Abandon, PostingRule::Post));
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    bool openAfterClose = false;
    QString boxAfterClose;
    robot.editorSteps = {[&] {
        QLineEdit *name = editor.box(QStringLiteral("Name"));
        if (!typed.isEmpty()) {
            typeInto(editor.box(QStringLiteral("Code")), QStringLiteral("5"));
            typeInto(name, typed);
        }
        if (how == QLatin1String("escape"))
            QTest::keyClick(name, Qt::Key_Escape);
        else
            editor.close();
        // Sampled right after the close and the answer, before the Robot cancels an editor left
        // open.
        openAfterClose = editor.isVisible();
        boxAfterClose = name->text();
    }};   // then the robot presses "Відмінити" on an editor left open
    fx.d->setRecNo(0);
    if (mode == QLatin1String("New"))
        fx.d->append();
    else
        fx.d->edit();
    editor.setHint(mode);
    editor.exec();

    QVERIFY(!robot.timedOut());
    QCOMPARE(boxes.shown().isEmpty() ? QString() : boxes.texts().first(), asked ? kSaveQuestion : QString());
    QCOMPARE(openAfterClose, openAfter);
    if (openAfter)
        QCOMPARE(boxAfterClose, typed);
    QCOMPARE(fx.d->state(), ds::State::Browse);
    // The first fixture row, ID 1, is the one Edit mode changes after setRecNo(0).
    const QString firstName = fx.c->scalar(QStringLiteral("SELECT Name FROM Kind ORDER BY ID_Kind LIMIT 1")).toString();
    // A record stored in New mode gets ID 3 after the two fixture rows. With nothing stored there
    // is no such row, and the case expects an empty name.
    const QString newName = fx.c->scalar(QStringLiteral("SELECT Name FROM Kind WHERE ID_Kind > 2")).toString();
    QCOMPARE(mode == QLatin1String("New") ? newName : firstName, stored);
    // Only a stored new record adds a third row; Edit mode never changes the count.
    QCOMPARE(fx.storedRows(), mode == QLatin1String("New") && !stored.isEmpty() ? 3 : 2);
}

void ListEditorFrameworkTest::deletion_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("rowsAfter");

    // Three rows with setRecNo(1): the question names "Вид 2", and OK leaves two rows.
    QTest::newRow("OK deletes") << 3 << int(ui::Answer::Ok) << true << 2;
    QTest::newRow("Cancel keeps") << 3 << int(ui::Answer::Cancel) << true << 3;
    // An empty list deletes nothing and asks nothing, so the Ok answer goes unused.
    QTest::newRow("empty: no question") << 0 << int(ui::Answer::Ok) << false << 0;
}

// Presses the list's delete button once on the second row, answers the question as the row says,
// and lets the Robot close the list. It then compares the question's text, icon and buttons, and
// the row counts in the table and in the DataSet.
void ListEditorFrameworkTest::deletion()
{
    QFETCH(int, rows);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, rowsAfter);

    Fixture fx(rows);
    ui::MessageBoxScript boxes({ui::Answer(answer)});
    ListForm *list = fx.makeList(ListShowRule::ClearsAnswerOnly, DoubleClickRule::Choose, ListCloseRule::None);
    if (rows > 0)
        fx.d->setRecNo(1);
    Robot robot;
    robot.listWindow = [list] { return list; };
    robot.editorWindow = [&fx] { return fx.editor; };
    robot.listSteps = {[list] {
        QTest::mouseClick(list->toolBar()->widgetForAction(list->deleteAction()), Qt::LeftButton);
    }};
    list->exec();

    QVERIFY(!robot.timedOut());
    if (asked) {
        QCOMPARE(boxes.texts(), QStringList{kQuestion + QStringLiteral("Вид 2 ?")});
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Question);
        QCOMPARE(boxes.shown().first().buttons, ui::Buttons::OkCancel);
    } else {
        QVERIFY(boxes.shown().isEmpty());
    }
    QCOMPARE(fx.storedRows(), rowsAfter);
    QCOMPARE(fx.d->recordCount(), rowsAfter);
    // When the answer kept every row, the named row must still be stored.
    if (rows > 0 && rowsAfter == rows) {
        QCOMPARE(fx.c->scalar(QStringLiteral("SELECT COUNT(*) FROM Kind WHERE Name = 'Вид 2'")).toInt(), 1);
    }
}

void ListEditorFrameworkTest::shortcuts_data()
{
    QTest::addColumn<QKeySequence>("key");
    // Empty means no editor opened; otherwise it is the editor's hint when the Robot first saw it.
    QTest::addColumn<QString>("editorMode");   // the editor's mode when it opened; empty: it did not
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("help");

    QTest::newRow("Ctrl+N creates") << QKeySequence(Qt::CTRL | Qt::Key_N) << "New" << 0 << "Cancel" << "";
    QTest::newRow("Ctrl+E changes") << QKeySequence(Qt::CTRL | Qt::Key_E) << "Edit" << 0 << "Cancel" << "";
    // Delete asks once; the scripted Cancel answer keeps both rows.
    QTest::newRow("Ctrl+D deletes") << QKeySequence(Qt::CTRL | Qt::Key_D) << "" << 1 << "Cancel" << "";
    // CancelUnlessOk keeps the "Ok" only a choice gives; every other case ends as "Cancel" when
    // the Robot closes the list.
    QTest::newRow("Enter chooses") << QKeySequence(Qt::Key_Return) << "" << 0 << "Ok" << "";
    QTest::newRow("keypad Enter chooses") << QKeySequence(Qt::Key_Enter) << "" << 0 << "Ok" << "";
    // F1 shows help for the list's topic, Lists, which HelpScript records instead of showing.
    QTest::newRow("F1 helps") << QKeySequence(Qt::Key_F1) << "" << 0 << "Cancel" << "Lists";
}

// Sends one key sequence to the focused grid of a two-row list opened in "Edit", and checks what
// it did. Editors are cancelled at once, and questions are answered Cancel. Rows and DataSet state
// must be unchanged; the context menu's entries and separator are then compared in order.
void ListEditorFrameworkTest::shortcuts()
{
    QFETCH(QKeySequence, key);
    QFETCH(QString, editorMode);
    QFETCH(int, questions);
    QFETCH(QString, answer);
    QFETCH(QString, help);

    Fixture fx(2);
    ui::MessageBoxScript boxes({ui::Answer::Cancel});
    ui::HelpScript helpScript;
    // Two rows, so OpensEditorClearsAnswer does not open an editor when the list shows; only the
    // keys do.
    ListForm *list = fx.makeList(ListShowRule::OpensEditorClearsAnswer, DoubleClickRule::Choose,
                                 ListCloseRule::CancelUnlessOk);
    Robot robot;
    robot.listWindow = [list] { return list; };
    robot.editorWindow = [&fx] { return fx.editor; };
    QString seenMode;
    robot.editorSteps = {[&] {
        seenMode = fx.editor->hint();
        fx.editor->cancelButton()->click();
    }};
    robot.listSteps = {[list, key] {
        list->grid()->setFocus();
        QTest::keySequence(list->grid(), key);
    }};
    list->setHint(QStringLiteral("Edit"));
    list->exec();

    QVERIFY(!robot.timedOut());
    QCOMPARE(seenMode, editorMode);
    QCOMPARE(boxes.shown().size(), questions);
    QCOMPARE(list->hint(), answer);
    QCOMPARE(helpScript.topics(), help.isEmpty() ? QStringList() : QStringList{help});
    QCOMPARE(fx.storedRows(), 2);
    QCOMPARE(fx.d->state(), ds::State::Browse);

    // the context menu offers the same commands, in its order
    QStringList items;
    // A separator is written as "-", so the expected list also fixes where the separator sits.
    for (QAction *a : list->contextMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items, (QStringList{QStringLiteral("Створити"), QStringLiteral("Змінити"), QStringLiteral("Видалити"),
                                 QStringLiteral("-"), QStringLiteral("Обрати")}));
}

// A refusal names the box as its label reads, and the user goes on typing in that box with the
// refused text selected, whether the box was left (Tab) or the record saved; said once.
void ListEditorFrameworkTest::refusedInputKeepsTheBox_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("left by Tab") << "tab";
    QTest::newRow("saved") << "save";
}

// Types "abc" into the integer Code box while editing the second row, then leaves by Tab or by
// save. The single refusal must name the box by its caption, keep focus in it with "abc" selected,
// and keep the text. A second Tab must not refuse again; the cancel button then closes the editor.
void ListEditorFrameworkTest::refusedInputKeepsTheBox()
{
    QFETCH(QString, how);

    Fixture fx(2);
    ui::MessageBoxScript boxes;
    EditorForm editor(fx.editorDescriptor());
    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    QLineEdit *code = editor.box(QStringLiteral("Code"));
    QWidget *focusAfter = nullptr;
    QString selectedAfter;
    QString codeAfterTyping;
    robot.editorSteps = {[&] {
        typeInto(code, QStringLiteral("abc"));
        if (how == QLatin1String("tab"))
            QTest::keyClick(code, Qt::Key_Tab);
        else
            editor.saveButton()->click();
        // Read through QApplication, so a refusal that moved focus outside the editor is also
        // caught.
        focusAfter = QApplication::focusWidget();
        selectedAfter = code->selectedText();
        // Leaving the box again unchanged does not say it twice.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        codeAfterTyping = code->text();
        editor.cancelButton()->click();
    }};
    fx.d->setRecNo(1);
    fx.d->edit();
    editor.setHint(QStringLiteral("Edit"));
    editor.exec();

    QVERIFY(!robot.timedOut());
    // Exactly one box: the second Tab out of the unchanged box added none.
    QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Поле \"Код\": \"abc\" не є числом. Введіть число.")});
    QCOMPARE(focusAfter, code);
    QCOMPARE(selectedAfter, QStringLiteral("abc"));
    QCOMPARE(codeAfterTyping, QStringLiteral("abc"));
    QCOMPARE(fx.d->state(), ds::State::Browse);
}

// A list opened while an editor is the modal window stays above that editor (the window manager
// is told it belongs to the editor), not above the list's own parent; opened from no modal
// window it belongs to its parent.
void ListEditorFrameworkTest::pickListBelongsToItsOpener_data()
{
    QTest::addColumn<bool>("fromEditor");
    QTest::newRow("from an editor") << true;
    QTest::newRow("from the main window") << false;
}

// Shows a main window that parents both the editor and the pick list. It opens the pick list
// either from inside the editor's modal step or directly. A timer records the pick list window's
// transientParent once it is the active modal window, then closes it.
void ListEditorFrameworkTest::pickListBelongsToItsOpener()
{
    QFETCH(bool, fromEditor);

    Fixture fx(2);
    ui::MessageBoxScript boxes;
    QWidget mainWindow;
    mainWindow.resize(300, 200);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    EditorForm editor(fx.editorDescriptor(), &mainWindow);
    ListDescriptor l;
    l.caption = QStringLiteral("Список для вибору");
    l.dataSet = fx.d.get();
    l.showRule = ListShowRule::ClearsAnswerOnly;
    ListForm pick(l, &mainWindow);

    QWindow *ownerSeen = nullptr;
    bool pickShown = false;
    // Looks at the pick list once it shows, then closes it; bounded, so a list that never shows
    // fails the case instead of hanging it.
    QTimer watch;
    // At a 5 ms interval, 4000 ticks bound the wait to roughly 20 seconds. Then whatever modal
    // dialog is active is rejected, so pickShown stays false and the case fails.
    int ticks = 0;
    watch.setInterval(5);
    // Connected with pick as context, so the connection ends when pick is destroyed.
    QObject::connect(&watch, &QTimer::timeout, &pick, [&] {
        if (pick.isVisible() && QApplication::activeModalWidget() == &pick) {
            pickShown = true;
            ownerSeen = pick.windowHandle()->transientParent();
            pick.close();
        } else if (++ticks > 4000) {
            if (QWidget *m = QApplication::activeModalWidget())
                static_cast<QDialog *>(m)->done(QDialog::Rejected);
        }
    });
    watch.start();

    Robot robot;
    robot.editorWindow = [&editor] { return &editor; };
    // The pick list runs nested inside the editor's modal loop, so it opens while the editor is
    // the modal window. The editor is cancelled only after the pick list closes.
    robot.editorSteps = {[&] {
        pick.exec();
        editor.cancelButton()->click();
    }};
    if (fromEditor) {
        fx.d->setRecNo(1);
        fx.d->edit();
        editor.setHint(QStringLiteral("Edit"));
        editor.exec();
    } else {
        pick.exec();
    }

    QVERIFY(!robot.timedOut());
    QVERIFY(pickShown);
    // From the editor the owner must be the editor's window, although the pick list's parent is
    // the main window.
    QCOMPARE(ownerSeen, fromEditor ? editor.windowHandle() : mainWindow.windowHandle());
}

// At its default size a list shows every command of its toolbar, none behind the "»".
void ListEditorFrameworkTest::toolBarShowsEveryCommand()
{
    Fixture fx(2);
    ListForm *list = fx.makeList(ListShowRule::ClearsAnswerOnly, DoubleClickRule::Choose, ListCloseRule::None);
    // Two long captions widen the toolbar; the list's default size must still fit every button
    // without overflow.
    list->toolBar()->addAction(QStringLiteral("Список співробітників"));
    list->toolBar()->addAction(QStringLiteral("Список розрахункових рахунків"));
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    for (QAction *a : list->toolBar()->actions()) {
        if (a->isSeparator())
            continue;
        QWidget *button = list->toolBar()->widgetForAction(a);
        // The action's text is the failure message, naming the hidden command.
        QVERIFY2(button && button->isVisible(), qPrintable(a->text()));
    }
    // The default width may not exceed the screen's available width, so the list cannot fit its
    // toolbar just by growing off screen.
    QVERIFY(list->width() <= list->screen()->availableGeometry().width());
    list->close();
}

TAVO_TEST(ListEditorFrameworkTest)
#include "ListEditorFrameworkTest.moc"
