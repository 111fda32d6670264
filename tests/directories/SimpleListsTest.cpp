// The thirteen small reference lists with their editors, on both engines (TAVO_NEEDS_PGSQL),
// driven as a user drives them: the real windows shown modally, keys and clicks sent to them,
// message boxes answered in advance.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include "KeyTyping.h"
#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "directories/SimpleLists.h"
#include "ui/MessageBoxes.h"

namespace {

using K = SimpleListKind;

// What a user sees of one pair.
struct Pair {
    // The kind passed to SimpleList, OpenSimpleList and dataSetOf; pairOf looks an entry up by it.
    K kind;
    // The table's SQL name and its key column. rows() and empty() build their statements from the
    // table, and the tests insert rows and look them up by the key.
    const char *table;
    const char *key;
    // Object names of the list window and its editor. Robot matches each modal window to its
    // queued steps by these names.
    const char *list;
    const char *editor;
    // Expected window title of the list.
    const char *caption;
    // Expected grid column headers, left to right, compared with the model's horizontal header
    // data.
    QStringList titles;
    // What the list does when it opens on an empty table. emptyList checks against it whether the
    // editor opens and what answer is left in the list's hint.
    ListShowRule show;
    // Expected double-click rule of the list's descriptor; countryGrid drives the ByMode case.
    DoubleClickRule dbl;
    // Editor titles expected in New mode and in Edit mode.
    const char *createCaption;
    const char *changeCaption;
    // Edited boxes in tab order: the widget's name and its label.
    QList<QPair<QString, QString>> boxes;
    // Object name of the widget that should hold focus when the editor appears. For TypeActivity
    // this is a text box, not the key.
    const char *firstFocus;
    // The delete question, the row's text put between beginning and end.
    const char *deleteStart;
    // Column whose text goes between deleteStart and deleteEnd. windows() also writes its test row
    // into this column.
    const char *deleteField;
    const char *deleteEnd;
    // Expected posting and close rules of the editor's descriptor.
    PostingRule posting;
    EditorCloseRule editorClose;
};

// Takes the arguments two at a time, name then label, so it expects an even count. For example,
// {"ID_Country", "Код держави", "Name", "Найменування"} gives two entries.
QList<QPair<QString, QString>> boxes(std::initializer_list<const char *> pairs)
{
    QList<QPair<QString, QString>> list;
    for (auto it = pairs.begin(); it != pairs.end(); it += 2)
        list.append({QString::fromUtf8(*it), QString::fromUtf8(*(it + 1))});
    return list;
}

QStringList titles(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts)
        list << QString::fromUtf8(t);
    return list;
}

const QList<Pair> &pairs()
{
    using S = ListShowRule;
    using D = DoubleClickRule;
    using P = PostingRule;
    using C = EditorCloseRule;
    // Built once on the first call and shared by every test. It holds thirteen entries, one per
    // kind, and addKindRows makes data rows in this order.
    static const QList<Pair> all = {
        {K::TypeDoc, "TypeDoc", "ID_TypeDoc", "TListTypeDoc", "TNewTypeDoc",
         "Виды документів які підтверджують особу", titles({"Код 1", "Код 2", "Найменування"}),
         S::OpensEditorClearsAnswer, D::Choose,
         "Створення документу який підтверджує особу", "Зміна документу який підтверджує особу",
         boxes({"ID_TypeDoc", "Код запису", "NameSmall1", "Код 1", "NameSmall2", "Код 2", "Name", "Найменування"}),
         "ID_TypeDoc", "Ви впевнені, що бажаєте видалити вид документу ", "Name", " ?", P::PostAndReread, C::None},
        {K::Country, "Country", "ID_Country", "TListCountry", "TNewCountry", "Список держав",
         titles({"Код", "Найменування"}), S::ClearsAnswerOnly, D::ByMode,
         "Створення держави", "Зміна параметрів держави",
         boxes({"ID_Country", "Код держави", "Name", "Найменування"}),
         "ID_Country", "Ви впевнені, що бажаєте видалити державу ", "Name", " з списку ?", P::Post, C::Abandon},
        {K::TypeWorking, "TypeWorking", "ID_TypeWorking", "TListTypeWorking", "TNewTypeWorking",
         "Види посад працівників", titles({"Код", "Найменування"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду посади", "Зміна виду посади",
         boxes({"ID_TypeWorking", "Код записи", "Name", "Наименование", "Name2", "кому ?", "Name3", "кого ?"}),
         "ID_TypeWorking", "Ви впевнені, що бажаєте видалити посаду працівників ", "Name", " ?", P::PostAndReread,
         C::None},
        {K::TypeFirm, "TypeFirm", "ID_TypeFirm", "TListTypeFirm", "TNewTypeFirm", "Види форм власності підприємств",
         titles({"Код", "Найменування"}), S::OpensEditorKeepsMode, D::ByMode,
         "Створення форми власності підприємств", "Зміна форми власності підприємств",
         boxes({"ID_TypeFirm", "Код документу", "Name", "Найменування"}),
         "ID_TypeFirm", "Ви впевнені, що бажаєте видалити форму власності підприємств ", "Name", " ?",
         P::PostAndReread, C::None},
        {K::TypeOrg, "TypeOrg", "ID_TypeOrg", "TListTypeOrg", "TNewTypeOrg", "Список видів реєструючих органів",
         titles({"Код", "Найменування"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду реєструючого органу", "Зміна виду реєструючого органу",
         boxes({"ID_TypeOrg", "Код документу", "Name", "Найменування"}),
         "ID_TypeOrg", "Ви впевнені, що бажаєте видалити вид реєструючих органів ", "Name", " ?", P::PostAndReread,
         C::None},
        {K::TypeDec, "TypeDec", "ID_TypeDec", "TListTypeDec", "TNewTypeDec", "Список видів підстав надання земель",
         titles({"Код", "Код2", "Наименование"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду підстави надання ділянок", "Зміна виду підстави надання ділянок",
         boxes({"ID_TypeDec", "Код документу", "NameSmall1", "Код для реєстраційної картки", "Name", "Найменування",
                "NameSmall2", "Код для файлу обміну", "DBLookupComboBox1", "Код реєстраційного органу"}),
         "ID_TypeDec", "Ви впевнені, що бажаєте видалити вид підстави надання земель ", "Name", " ?",
         P::PostAndReread, C::None},
        {K::TypePerson, "TypePerson", "ID_TypePerson", "TListTypePerson", "TNewTypePerson",
         "Список категорій землекористувачів", titles({"Код", "Номер", "Найменування"}),
         S::OpensEditorClearsAnswer, D::Choose,
         "Створення категорії землекористувача", "Зміна категорії землекористувача",
         boxes({"ID_TypePerson", "Код запису", "Groupe", "Код з форми 6-зем", "Number", "Номер", "Name",
                "Найменування"}),
         "ID_TypePerson", "Ви впевнені, що бажаєте видалити категорію землекористувачів ", "Name", " ?", P::Post,
         C::Abandon},
        {K::TypeBlank, "TypeBlank", "ID_TypeBlank", "TListTypeBlank", "TNewTypeBlank", "Список видів документу",
         titles({"Код", "Найменування"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду документу", "Зміна виду документу",
         boxes({"ID_TypeBlank", "Код документу", "Name", "Найменування"}),
         "ID_TypeBlank", "Ви впевнені, що бажаєте видалити вид документу ", "Name", " ?", P::Post, C::Abandon},
        {K::TypeActivity, "TypeActivity", "ID_TypeActivity", "TListTypeActivity", "TNewTypeActivity",
         "База підстав діяльності фізичних осіб", titles({"Код", "Підстава"}), S::OpensEditorKeepsMode, D::Choose,
         "Створення нової підстави діяльності фізичних осіб", "Зміна існуючої підстави діяльності фізичних осіб",
         boxes({"ID_TypeActivity", "Код підстави", "Name_Who", "Підстава", "Name_Whom", "Підстави"}),
         "Name_Who", "Ви впевнені, що бажаєте видалити підставу діяльності - ", "Name_Who", " ?", P::PostAndReread,
         C::Abandon},
        {K::TypeStreet, "TypeStreet", "ID_TypeStreet", "TListTypeStreet", "TNewTypeStreet",
         "Список видів вулиць/проїздів", titles({"Код", "Найменування"}), S::OpensEditorKeepsMode, D::Choose,
         "Створення виду улиці/проїзду", "Зміна виду улиці/проїзду",
         boxes({"ID_TypeStreet", "Код запису", "Name", "Найменування", "NameSmall", "скорочено"}),
         "ID_TypeStreet", "Ви впевнені, що бажаєте видалити вид вулиць/проїздів ", "Name", " ?", P::Post, C::None},
        {K::TypePlace, "TypePlace", "ID_TypePlace", "TListTypePlace", "TNewTypePlace",
         "Список типів населених пунктів", titles({"Код", "Найменування"}), S::OpensEditorKeepsMode, D::Choose,
         "Створення виду населеного пункту", "Зміна виду населеного пункту",
         boxes({"ID_TypePlace", "Код запису", "Name", "Найменування"}),
         "ID_TypePlace", "Ви впевнені, що бажаєте видалити тип населеного пункту ", "Name", " ?", P::Post, C::None},
        {K::TypeAgrState, "TypeAgrState", "ID_TypeAgrState", "TListTypeAgrState", "TNewTypeAgrState",
         "Список видів стану замовлень", titles({"Код", "Найменування"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду стану замовлень", "Зміна виду стану замовлень",
         boxes({"ID_TypeAgrState", "Код запису", "Name", "Найменування"}),
         "ID_TypeAgrState", "Ви впевнені, що бажаєте видалити вид стану замовлень ", "Name", " ?",
         P::PostAndReread, C::None},
        {K::TypeWork, "TypeWork", "ID_TypeWork", "TListTypeWork", "TNewTypeWork", "Список видів робіт",
         titles({"Код", "Найменування"}), S::OpensEditorClearsAnswer, D::Choose,
         "Створення виду робіт", "Зміна виду робіт",
         boxes({"ID_TypeWork", "Код запису", "Name", "Найменування"}),
         "ID_TypeWork", "Ви впевнені, що бажаєте видалити вид робіт ", "Name", " ?", P::PostAndReread, C::None},
    };
    return all;
}

// Searches the table linearly by kind. A kind that is not in the table aborts the run through
// qFatal instead of returning a reference.
const Pair &pairOf(K kind)
{
    for (const Pair &p : pairs())
        if (p.kind == kind)
            return p;
    qFatal("no such pair");
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// Maps a kind to the data module's data set for the same table. It is called only while a Lists
// fixture is alive. A kind outside the switch yields nullptr.
ds::DataSet *dataSetOf(K kind)
{
    TDM2 &dm = *DM2();
    switch (kind) {
    case K::TypeDoc: return dm.TbTypeDoc;
    case K::Country: return dm.TbCountry;
    case K::TypeWorking: return dm.TbTypeWorking;
    case K::TypeFirm: return dm.TbTypeFirm;
    case K::TypeOrg: return dm.TbTypeOrg;
    case K::TypeDec: return dm.TbTypeDec;
    case K::TypePerson: return dm.TbTypePerson;
    case K::TypeBlank: return dm.TbTypeBlank;
    case K::TypeActivity: return dm.TbTypeActivity;
    case K::TypeStreet: return dm.TbTypeStreet;
    case K::TypePlace: return dm.TbTypePlace;
    case K::TypeAgrState: return dm.TbTypeAgrState;
    case K::TypeWork: return dm.TbTypeWork;
    }
    return nullptr;
}

// The data module on a fresh database; the lists go before it.
struct Lists {
    // Opens the fixture on the named engine; every data row here passes "sqlite" or "pgsql".
    explicit Lists(const QString &engine) : fixture(engine) {}
    // The body runs before the member fixture is destroyed, so the list windows are torn down
    // while the data module they use still exists.
    ~Lists() { DestroySimpleLists(); }

    db::Connection &connection() { return fixture.connection(); }
    // Counts straight from the database rather than from the data set, so a test sees what was
    // really stored.
    int rows(const Pair &p) { return connection().scalar(u("SELECT COUNT(*) FROM ") + u(p.table)).toInt(); }
    void empty(const Pair &p)
    {
        // Deletes every row, then requeries so that the data set, and any grid showing it,
        // reflects the empty table.
        connection().exec(u("DELETE FROM ") + u(p.table));
        dataSetOf(p.kind)->requery();
    }

    testsupport::ModuleFixture fixture;
};

// Acts in whichever window is the top modal one, by its name: runs its next step, and once its
// steps are used up closes it (a list by its close box, an editor by "Відмінити"). Records the
// names of the modal windows in the order they came to the top.
class Robot {
public:
    using Step = std::function<void(QWidget *window)>;
    // The steps still to run for each window name, taken front first. A test fills this before
    // running the command that opens the window.
    QHash<QString, QList<Step>> steps;
    // Window names in order of arrival. A window acted on several times in a row appears once; one
    // that returns after another window appears again.
    QStringList seen;

    // The driver calls next() for each modal window that comes to the top and runs the act it
    // returns.
    Robot() : m_driver([this](QWidget *top) { return next(top); }) {}
    // A window was left waiting with nothing acting on it (the watchdog closed it).
    bool timedOut() const { return m_driver.timedOut(); }

private:
    // Queued steps come before any default. Each call pops one step for the window's name. Only
    // when that queue is empty does the window get closed: an editor through its cancel button,
    // anything else through close().
    testsupport::ModalDriver::Act next(QWidget *modal)
    {
        if (modal != m_last)
            seen << modal->objectName();
        m_last = modal;
        // operator[] inserts an empty queue for a name nobody listed, which then falls through to
        // the defaults.
        QList<Step> &mine = steps[modal->objectName()];
        if (!mine.isEmpty())
            return mine.takeFirst();
        if (auto *editor = qobject_cast<EditorForm *>(modal))
            return [editor](QWidget *) { editor->cancelButton()->click(); };
        return [](QWidget *w) { w->close(); };
    }

    // The last window handed over. It is compared by pointer to decide whether to record a name.
    QWidget *m_last = nullptr;
    // Declared last, so it is built after steps, seen and m_last, which its callback reads, and
    // destroyed before them.
    testsupport::ModalDriver m_driver;
};

// The box of a field; the registering body of a land-grant kind is typed into its number box.
QLineEdit *boxOf(QWidget *editor, const QString &field)
{
    // The cast assumes the window is an EditorForm.
    auto *e = static_cast<EditorForm *>(editor)->box(field);
    // When the editor gives no box for ID_TypeOrg, a value such as "ID_TypeOrg=3" goes to the
    // DBEdit6 line edit instead.
    if (!e && field == QLatin1String("ID_TypeOrg"))
        e = editor->findChild<QLineEdit *>(QStringLiteral("DBEdit6"));
    return e;
}

using testsupport::typeInto;

// "Field=text;Field=text", typed in that order.
QList<QPair<QString, QString>> parseValues(const QString &values)
{
    QList<QPair<QString, QString>> list;
    // Example: "ID_Country=;Name=Польща" yields (ID_Country, "") and (Name, "Польща"). A field
    // with an empty value survives; SkipEmptyParts drops only empty segments, such as one left by
    // a trailing ';'.
    for (const QString &part : values.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        // Only the first '=' splits a part, so a value may itself contain '='. The firm row's "…
        // OR 1=1 --" stays whole.
        list.append({part.left(eq), part.mid(eq + 1)});
    }
    return list;
}

void typeValues(QWidget *editor, const QString &values)
{
    // Types the values in the listed order. Typing into a box moves focus away from the previous
    // one, which registeringBody relies on.
    for (const auto &[field, text] : parseValues(values))
        typeInto(boxOf(editor, field), text);
}

void clickTool(ListForm *list, QAction *action)
{
    // Clicks the toolbar button bound to the action, as a user would, instead of triggering the
    // action.
    QTest::mouseClick(list->toolBar()->widgetForAction(action), Qt::LeftButton);
}

// A command of a list that is not shown, as its button runs it.
void runCommand(QAction *action)
{
    // Triggers the action directly, because a list that is not shown offers no button. Any modal
    // window it opens runs inside this call, and the Robot handles it before the call returns.
    action->trigger();
}

QLabel *labelOf(QWidget *window, QWidget *box)
{
    // Returns the first label whose buddy is the box, or null when there is none. Labels are
    // matched to boxes this way, not by name.
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() == box)
            return l;
    return nullptr;
}

}  // namespace

// Every test runs once per engine. The data functions supply the engine and the case, and each
// test builds its own Lists fixture on a fresh database.
class SimpleListsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windows_data();
    void windows();
    void emptyList_data();
    void emptyList();
    void requiredField_data();
    void requiredField();
    void newRecord_data();
    void newRecord();
    void registeringBody_data();
    void registeringBody();
    void countryGrid_data();
    void countryGrid();
};

static void addKindRows()
{
    // Gives twenty-six rows: sqlite and then pgsql, each over the thirteen pairs, named like
    // "sqlite/TListTypeDoc". The kind travels as an int and is turned back with K(kind).
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    for (const char *engine : {"sqlite", "pgsql"})
        for (const Pair &p : pairs())
            QTest::addRow("%s/%s", engine, p.list) << u(engine) << int(p.kind);
}

void SimpleListsTest::windows_data()
{
    addKindRows();
}

// What the list and its editor show, read from the real windows: captions, grid titles, labels
// in tab order, first focus, the delete question; and the rules they run by.
void SimpleListsTest::windows()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(int, kind);
    const Pair &p = pairOf(K(kind));
    Lists fx(engine);
    ds::DataSet *d = dataSetOf(p.kind);
    fx.empty(p);
    // A row whose text column reads as the question's middle; the key is the table's own
    // except where the database numbers the rows.
    QVariantMap row{{u(p.deleteField), u("Рядок \"перший\"")}};
    if (p.kind != K::TypeActivity)
        row.insert(u(p.key), 1);
    // For TypeActivity the key name goes in the third argument and the row carries no key value,
    // leaving the number to the database. Every other kind passes an empty string.
    fx.connection().insert(u(p.table), row, p.kind == K::TypeActivity ? u(p.key) : QString());
    // Requeries so the data set holds the new row before the list reads it.
    d->requery();

    ListForm *list = SimpleList(p.kind, nullptr);
    QCOMPARE(SimpleList(p.kind, nullptr), list);   // one instance for the run
    QCOMPARE(list->objectName(), u(p.list));
    QCOMPARE(list->windowTitle(), u(p.caption));
    QStringList shownTitles;
    // Reads the headers from the grid's model, one column at a time.
    for (int c = 0; c < list->grid()->model()->columnCount(); ++c)
        shownTitles << list->grid()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(shownTitles, p.titles);
    QCOMPARE(list->descriptor().showRule, p.show);
    QCOMPARE(list->descriptor().doubleClickRule, p.dbl);
    QCOMPARE(list->descriptor().closeRule, ListCloseRule::None);
    QCOMPARE(list->descriptor().helpTopic, ui::HelpTopic::Lists);
    QCOMPARE(list->chooseAction()->toolTip(), p.kind == K::TypeActivity ? u("Вибір запису") : u("Обрати"));

    // The delete question, answered Cancel.
    ui::MessageBoxScript boxes({ui::Answer::Cancel});
    // Runs without showing the list, and the scripted Cancel answers the question. For Country the
    // expected text is "…видалити державу " + "Рядок \"перший\"" + " з списку ?".
    runCommand(list->deleteAction());
    QCOMPARE(boxes.texts(), QStringList{u(p.deleteStart) + u("Рядок \"перший\"") + u(p.deleteEnd)});
    // The refused delete must leave the row in place.
    QCOMPARE(fx.rows(p), 1);

    // The editor, for a change and for a new record.
    struct Seen {
        QString name, mode, caption, focus;
        QStringList labels, boldLabels, tabOrder;
    };
    QList<Seen> seen;
    Robot robot;
    // Called for each editor that appears. It records what the editor shows, then cancels it, so
    // nothing is stored and the data set returns to Browse.
    const Robot::Step look = [&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        Seen s{editor->objectName(), editor->hint(), editor->windowTitle(),
               editor->focusWidget() ? editor->focusWidget()->objectName() : QString(), {}, {}, {}};
        QStringList names;
        for (const auto &[name, label] : p.boxes) {
            QWidget *b = editor->findChild<QWidget *>(name);
            // A missing box or label records an empty string. This keeps the list aligned with
            // p.boxes, so a mismatch shows up in the comparison.
            QLabel *l = b ? labelOf(editor, b) : nullptr;
            s.labels << (l ? l->text() : QString());
            if (l && l->font().bold())
                s.boldLabels << l->text();
            names << name;
        }
        // Walks the focus chain from the first listed box and keeps only listed names, each once.
        // It stops when all are found or when the chain comes back to the start; unlisted widgets
        // in between are skipped.
        QWidget *first = editor->findChild<QWidget *>(p.boxes.first().first);
        for (QWidget *w = first; w && s.tabOrder.size() < names.size(); w = w->nextInFocusChain()) {
            if (names.contains(w->objectName()) && !s.tabOrder.contains(w->objectName()))
                s.tabOrder << w->objectName();
            if (w->nextInFocusChain() == first)
                break;
        }
        seen << s;
        editor->cancelButton()->click();
    };
    // Two steps in the order the commands run below: the first for the change command, the second
    // for the create command.
    robot.steps[u(p.editor)] = {look, look};
    runCommand(list->changeAction());
    runCommand(list->createAction());

    QVERIFY(!robot.timedOut());
    QCOMPARE(seen.size(), 2);
    QStringList labels, bold, order;
    QVERIFY(list->editor());
    // Bold marks the captions of the columns a save requires.
    const auto required = [&list](const QString &field) {
        for (const RequiredField &r : list->editor()->descriptor().required)
            if (r.field.compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const auto &[name, label] : p.boxes) {
        labels << label;
        order << name;
        if (required(name == QLatin1String("DBLookupComboBox1") ? QStringLiteral("ID_TypeOrg") : name))
            bold << label;
    }
    for (const Seen &s : seen) {
        QCOMPARE(s.name, u(p.editor));
        QCOMPARE(s.labels, labels);
        QCOMPARE(s.boldLabels, bold);
        QCOMPARE(s.tabOrder, order);
        QCOMPARE(s.focus, u(p.firstFocus));
    }
    // The editor's hint carries its mode: "Edit" for a change, "New" for a new record.
    QCOMPARE(seen.at(0).mode, u("Edit"));
    QCOMPARE(seen.at(0).caption, u(p.changeCaption));
    QCOMPARE(seen.at(1).mode, u("New"));
    QCOMPARE(seen.at(1).caption, u(p.createCaption));

    EditorForm *editor = list->editor();
    QVERIFY(editor);
    QCOMPARE(editor->descriptor().postingRule, p.posting);
    QCOMPARE(editor->descriptor().closeRule, p.editorClose);
    QCOMPARE(editor->descriptor().helpTopic, ui::HelpTopic::Lists);
    QCOMPARE(d->state(), ds::State::Browse);
    QCOMPARE(fx.rows(p), 1);
    // Only the delete question was shown in the whole test; cancelling the editor twice raised no
    // box.
    QCOMPARE(boxes.shown().size(), 1);
}

void SimpleListsTest::emptyList_data()
{
    addKindRows();
}

// An empty table: every list but the country list opens its editor for a new record before it
// shows itself; cancelled, the list shows empty. The answer follows the show rule.
void SimpleListsTest::emptyList()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(int, kind);
    const Pair &p = pairOf(K(kind));
    Lists fx(engine);
    fx.empty(p);
    // No answers are scripted, because the test expects no box at all.
    ui::MessageBoxScript boxes;

    Robot robot;
    QString editorMode, editorCaption;
    ds::State stateInEditor = ds::State::Browse;
    // Captures the editor's mode, its title and the data set's state while the editor is open,
    // then cancels.
    robot.steps[u(p.editor)] = {[&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        editorMode = editor->hint();
        editorCaption = editor->windowTitle();
        stateInEditor = dataSetOf(p.kind)->state();
        editor->cancelButton()->click();
    }};
    // Stays -1 unless the list actually comes to the top, so a list that never shows fails the
    // zero check.
    int rowsShown = -1;
    robot.steps[u(p.list)] = {[&](QWidget *w) {
        rowsShown = static_cast<ListForm *>(w)->grid()->model()->rowCount();
        w->close();
    }};
    // Opens the list in Edit mode, as the program does. The editor, if any, and then the list each
    // run modally inside this call.
    OpenSimpleList(p.kind, u("Edit"), nullptr);

    QVERIFY(!robot.timedOut());
    // Country's show rule opens no editor, so only the list comes to the top.
    if (p.kind == K::Country) {
        QCOMPARE(robot.seen, QStringList{u(p.list)});
    } else {
        QCOMPARE(robot.seen, (QStringList{u(p.editor), u(p.list)}));
        QCOMPARE(editorMode, u("New"));
        QCOMPARE(editorCaption, u(p.createCaption));
        QCOMPARE(stateInEditor, ds::State::Insert);
    }
    QCOMPARE(rowsShown, 0);
    // Only OpensEditorKeepsMode leaves "Edit" in the list's hint; the other rules leave it empty.
    // For example, TypeFirm keeps "Edit", while Country and TypeDoc read empty.
    QCOMPARE(SimpleList(p.kind, nullptr)->hint(), p.show == ListShowRule::OpensEditorKeepsMode ? u("Edit") : QString());
    QCOMPARE(dataSetOf(p.kind)->state(), ds::State::Browse);
    QCOMPARE(fx.rows(p), 0);
    QVERIFY(boxes.shown().isEmpty());
}

void SimpleListsTest::requiredField_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("values");
    QTest::addColumn<QString>("message");

    // Each message is the editor's own text and is compared exactly, so the wording of each kind
    // is part of what is expected.
    const QString name = u("Перед збереженням необхідно заповнити поле \"Найменування\" !");
    const QString country = u("Перед збереженням необхідно заповнити поля \"Код держави\" и \"Найменування\" !");
    const QString person = u("Перед збереженням необхідно заповнити поля \"Номер\" та \"Найменування\" !");
    const QString street = u("Перед збереженням необхідно заповнити поля \"Код запису\" та \"Найменування\" !");
    const QString place = u("Перед збереженням необхідно заповнити поле \"Код запису\" та \"Найменування\" !");
    const QString dec = u("Перед збереженням необхідно заповнити поля \"Найменування\", \"Код для реєстраційної "
                          "картки\" та \"Код реєстраційного органу\" !");
    for (const char *e : {"sqlite", "pgsql"}) {
        const QString engine = u(e);
        auto row = [&](const char *title, K kind, const char *values, const QString &message) {
            QTest::addRow("%s/%s", e, title) << engine << int(kind) << u(values) << message;
        };
        // A country code of 0 is expected to count as unfilled, just as an empty code does.
        row("country code 0", K::Country, "ID_Country=0;Name=Польща", country);
        row("country code empty", K::Country, "ID_Country=;Name=Польща", country);
        row("country name empty", K::Country, "ID_Country=616;Name=", country);
        row("category number only", K::TypePerson, "ID_TypePerson=5;Number=1.1;Name=", person);
        row("category name only", K::TypePerson, "ID_TypePerson=5;Groupe=01;Name=Громадяни", person);
        row("street code 0", K::TypeStreet, "ID_TypeStreet=0;Name=вулиця;NameSmall=вул.", street);
        row("settlement without name", K::TypePlace, "ID_TypePlace=2", place);
        // For TypeDec, ID_TypeOrg is typed into the number box through boxOf's fallback.
        row("grant kind without body", K::TypeDec, "ID_TypeDec=1;NameSmall1=А;Name=Рішення ради", dec);
        row("grant kind without card code", K::TypeDec, "ID_TypeDec=1;Name=Рішення ради;ID_TypeOrg=3", dec);
        // A name made only of spaces is expected to count as empty.
        row("document name of spaces", K::TypeDoc, "ID_TypeDoc=3;NameSmall1=П;Name=   ", name);
        row("position without name", K::TypeWorking, "ID_TypeWorking=1;Name2=директору",
            u("Перед збереженням необхідно заповнити поля \"Найменування\" !"));
        row("activity without ground", K::TypeActivity, "Name_Whom=Підстави",
            u("Перед тим, як зберегти необхідно заповнити поле \"Підстава\" !"));
    }
}

// A required column left empty: the error box with the editor's own message; nothing stored,
// the editor stays open with the record pending.
void SimpleListsTest::requiredField()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(int, kind);
    QFETCH(QString, values);
    QFETCH(QString, message);
    const Pair &p = pairOf(K(kind));
    Lists fx(engine);
    // Counted beforehand, because the fixture's catalog may already hold rows; the country list
    // starts with one.
    const int before = fx.rows(p);
    ui::MessageBoxScript boxes;
    ListForm *list = SimpleList(p.kind, nullptr);

    Robot robot;
    bool openAfterSave = false;
    ds::State stateAfterSave = ds::State::Browse;
    // The step saves but does not cancel. The script answers the error box and the editor stays
    // up. The Robot's next call finds no steps left and clicks cancel, which is why the data set
    // ends in Browse.
    robot.steps[u(p.editor)] = {[&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        typeValues(editor, values);
        editor->saveButton()->click();
        // Read straight after the save click, while the editor is still modal.
        openAfterSave = editor->isVisible();
        stateAfterSave = dataSetOf(p.kind)->state();
    }};
    runCommand(list->createAction());

    QVERIFY(!robot.timedOut());
    QCOMPARE(boxes.texts(), QStringList{message});
    // The box that was shown must carry the error icon.
    QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
    QVERIFY(openAfterSave);
    QCOMPARE(stateAfterSave, ds::State::Insert);
    QCOMPARE(list->editor()->hint(), u("Cancel"));   // then "Відмінити"
    QCOMPARE(dataSetOf(p.kind)->state(), ds::State::Browse);
    QCOMPARE(fx.rows(p), before);
}

void SimpleListsTest::newRecord_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("existing");   // key of a row stored beforehand; 0: none
    QTest::addColumn<bool>("change");    // change that row instead of creating one
    QTest::addColumn<QString>("values");
    // The key expected on the stored row, which need not be the key that was typed.
    QTest::addColumn<int>("storedKey");

    for (const char *e : {"sqlite", "pgsql"}) {
        const QString engine = u(e);
        auto row = [&](const char *title, K kind, int existing, bool change, const char *values, int key) {
            QTest::addRow("%s/%s", e, title) << engine << int(kind) << existing << change << u(values) << key;
        };
        // 804 is the country every catalog starts with.
        row("country: code assigned", K::Country, 0, false, "ID_Country=5;Name=Польща", 805);
        // With row 7 present, the typed 40 is expected to become 8. The work kind expects 4 after
        // row 3, and the country expects 805 after 804. The changed-code row instead keeps its
        // typed 9.
        row("order state: code assigned", K::TypeAgrState, 7, false, "ID_TypeAgrState=40;Name=Виконано", 8);
        row("work kind: code assigned", K::TypeWork, 3, false, "ID_TypeWork=40;Name=Топозйомка", 4);
        row("work kind: changed code kept", K::TypeWork, 3, true, "ID_TypeWork=9;Name=Винесення меж", 9);
        row("document kind: code typed", K::TypeDoc, 0, false,
            "ID_TypeDoc=7;NameSmall1=ВП;NameSmall2=02;Name=Вид на проживання", 7);
        row("position: both grammatical forms", K::TypeWorking, 0, false,
            "ID_TypeWorking=2;Name=Директор;Name2=директору;Name3=директора", 2);
        row("settlement: no short name needed", K::TypePlace, 0, false, "ID_TypePlace=3;Name=селище", 3);
        row("category: by number", K::TypePerson, 0, false,
            "ID_TypePerson=12;Groupe=1;Number=1.2;Name=Юридичні особи", 12);
        // No key is typed; the database numbers the first row 1.
        row("activity: numbered by the database", K::TypeActivity, 0, false,
            "Name_Who=Довіреність;Name_Whom=довіреності", 1);
        // Quotes and SQL-like text must come back stored exactly as typed.
        row("firm form: quotes are data", K::TypeFirm, 0, false,
            "ID_TypeFirm=2;Name=ТОВ \"Зоря\" д'Арк' OR 1=1 --", 2);
    }
}

// Saved through the editor, the row lands in the table under the key its rule gives: typed,
// replaced by the data module, or numbered by the database; the list shows it as current.
void SimpleListsTest::newRecord()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(int, kind);
    QFETCH(int, existing);
    QFETCH(bool, change);
    QFETCH(QString, values);
    QFETCH(int, storedKey);
    const Pair &p = pairOf(K(kind));
    Lists fx(engine);
    ds::DataSet *d = dataSetOf(p.kind);
    if (existing) {
        // The existing row gets only its key and a Name. locate then makes it current, so the
        // change command edits it.
        fx.connection().insert(u(p.table), {{u(p.key), existing}, {u("Name"), u("Наявний")}});
        d->requery();
        QVERIFY(d->locate(u(p.key), existing));
    }
    const int before = fx.rows(p);
    ui::MessageBoxScript boxes;
    ListForm *list = SimpleList(p.kind, nullptr);

    Robot robot;
    robot.steps[u(p.editor)] = {[&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        typeValues(editor, values);
        editor->saveButton()->click();
    }};
    // The change command edits the located row; the create command starts a new one.
    runCommand(change ? list->changeAction() : list->createAction());

    QVERIFY(!robot.timedOut());
    QVERIFY(boxes.shown().isEmpty());
    // After a successful save, the editor's hint reads "Ok".
    QCOMPARE(list->editor()->hint(), u("Ok"));
    QCOMPARE(d->state(), ds::State::Browse);
    QCOMPARE(fx.rows(p), change ? before : before + 1);
    // After the save the grid must show every stored row.
    QCOMPARE(list->grid()->model()->rowCount(), fx.rows(p));
    // The data set's current row must be the one just saved, read by its key.
    QCOMPARE(d->fieldByName(u(p.key)).asInteger(), storedKey);
    // Skips the key, which may have been replaced, and checks each other typed text under
    // storedKey. Field names come from the data rows; only the key is bound as a parameter.
    for (const auto &[field, text] : parseValues(values)) {
        if (field == QLatin1String(p.key))
            continue;
        const QVariant stored = fx.connection().scalar(
            u("SELECT ") + field + u(" FROM ") + u(p.table) + u(" WHERE ") + u(p.key) + u(" = :k"),
            {{u("k"), storedKey}});
        QCOMPARE(stored.toString(), text);
    }
    // After a change the old key must be gone: "work kind: changed code kept" moves row 3 to key 9
    // rather than copying it.
    if (change)
        QCOMPARE(fx.connection().scalar(u("SELECT COUNT(*) FROM ") + u(p.table) + u(" WHERE ") + u(p.key) + u(" = :k"),
                                        {{u("k"), existing}}).toInt(),
                 0);
}

void SimpleListsTest::registeringBody_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("body");   // 0: none chosen

    for (const char *e : {"sqlite", "pgsql"}) {
        // For each engine, three ways that choose body 7 and one where the list of bodies is
        // closed without a choice.
        for (const char *how : {"drop-down", "number box", "list of bodies"})
            QTest::addRow("%s/%s", e, how) << u(e) << u(how) << 7;
        QTest::addRow("%s/list of bodies closed", e) << u(e) << u("list closed") << 0;
    }
}

// The registering body of a land-grant kind: whichever way it is given, the drop-down and the
// number box both show it and the row stores its number.
void SimpleListsTest::registeringBody()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(QString, how);
    QFETCH(int, body);
    Lists fx(engine);
    const Pair &p = pairOf(K::TypeDec);
    TDM2 &dm = fx.fixture.dm2();
    const QString council = u("Сільська рада");
    const QString district = u("Районна державна адміністрація");
    // Two bodies, so there is something to choose between; the cases expect the second one's name
    // and number 7.
    fx.connection().insert(u("TypeOrg"), {{u("ID_TypeOrg"), 3}, {u("Name"), council}});
    fx.connection().insert(u("TypeOrg"), {{u("ID_TypeOrg"), 7}, {u("Name"), district}});
    // Requeries so the drop-down and the bodies list see the new rows.
    dm.TbTypeOrg->requery();
    ui::MessageBoxScript boxes;
    ListForm *list = SimpleList(K::TypeDec, nullptr);

    Robot robot;
    QString comboShown, numberShown;
    robot.steps[u(p.editor)] = {[&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        // Fills in everything except the body first.
        typeValues(editor, u("ID_TypeDec=4;NameSmall1=Р;Name=Рішення ради;NameSmall2=04"));
        auto *combo = editor->findChild<QComboBox *>(u("DBLookupComboBox1"));
        auto *number = editor->findChild<QLineEdit *>(u("DBEdit6"));
        if (how == QLatin1String("drop-down")) {
            const int i = combo->findText(district);
            combo->setCurrentIndex(i);
            // setCurrentIndex alone does not emit activated, which Qt sends only for user choices.
            // Emitting it makes this act like a user's pick.
            Q_EMIT combo->activated(i);
        } else if (how == QLatin1String("number box")) {
            typeInto(number, u("7"));
            typeInto(editor->box(u("Name")), u("Рішення ради"));   // leaving the number box
        } else {
            // Opens the TListTypeOrg list modally; its step below runs inside this click.
            QTest::mouseClick(editor->findChild<QToolButton *>(u("SpeedButton5")), Qt::LeftButton);
        }
        // Read before saving, so both boxes are checked whichever way the body was given.
        comboShown = combo->currentText();
        numberShown = number->text();
        editor->saveButton()->click();
    }};
    robot.steps[u("TListTypeOrg")] = {[&](QWidget *w) {
        auto *bodies = static_cast<ListForm *>(w);
        // Closing without a choice leaves no body. The save then fails with the required-field
        // message, and the Robot cancels the editor afterwards.
        if (how == QLatin1String("list closed")) {
            bodies->close();
            return;
        }
        // Makes body 7 current, then chooses it through the toolbar button.
        QVERIFY(dm.TbTypeOrg->locate(u("ID_TypeOrg"), 7));
        clickTool(bodies, bodies->chooseAction());
    }};
    runCommand(list->createAction());

    QVERIFY(!robot.timedOut());
    if (how.startsWith(QLatin1String("list")))
        QVERIFY(robot.seen.contains(u("TListTypeOrg")));
    // With no body chosen, both boxes must read empty.
    QCOMPARE(comboShown, body ? district : QString());
    QCOMPARE(numberShown, body ? u("7") : QString());
    if (body) {
        QVERIFY(boxes.shown().isEmpty());
        // The stored row keeps the body's number.
        QCOMPARE(fx.connection().scalar(u("SELECT ID_TypeOrg FROM TypeDec WHERE ID_TypeDec = 4")).toInt(), body);
    } else {
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.texts().first().contains(u("\"Код реєстраційного органу\"")));
        QCOMPARE(fx.rows(p), 0);
    }
}

void SimpleListsTest::countryGrid_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("editorMode");   // empty: no editor opened
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("rowsAfter");

    for (const char *e : {"sqlite", "pgsql"}) {
        const QString engine = u(e);
        // Each row gives the list's mode, the user's action, the hint expected afterwards, the
        // editor mode seen if one opened, the question expected and the rows left. Before any
        // delete there are two rows: the catalog's own country plus 616.
        QTest::addRow("%s/Select: double-click chooses", e)
            << engine << "Select" << "dblclick" << "Ok" << "" << "" << 2;
        QTest::addRow("%s/Edit: double-click changes", e) << engine << "Edit" << "dblclick" << "" << "Edit" << "" << 2;
        QTest::addRow("%s/no mode: double-click changes", e) << engine << "" << "dblclick" << "" << "Edit" << "" << 2;
        QTest::addRow("%s/Edit: Enter chooses", e) << engine << "Edit" << "enter" << "Ok" << "" << "" << 2;
        QTest::addRow("%s/Ctrl+Delete deletes", e)
            << engine << "Edit" << "ctrl+delete" << "" << "" << "Видалити запис?" << 1;
        QTest::addRow("%s/Ctrl+Delete refused", e)
            << engine << "Edit" << "ctrl+delete cancel" << "" << "" << "Видалити запис?" << 2;
    }
}

// The country grid: a double-click follows the mode the list was opened with, and the grid's
// own delete key deletes after the plain question.
void SimpleListsTest::countryGrid()
{
    TAVO_ENGINE_TEST(engine);
    QFETCH(QString, mode);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QString, editorMode);
    QFETCH(QString, question);
    QFETCH(int, rowsAfter);
    Lists fx(engine);
    const Pair &p = pairOf(K::Country);
    fx.connection().insert(u("Country"), {{u("ID_Country"), 616}, {u("Name"), u("Польща")}});
    ds::DataSet *d = dataSetOf(K::Country);
    d->requery();
    // One answer for the delete question: Cancel only for the refused row, Ok otherwise.
    ui::MessageBoxScript boxes({action.endsWith(QLatin1String("cancel")) ? ui::Answer::Cancel : ui::Answer::Ok});
    ListForm *list = SimpleList(K::Country, nullptr);

    Robot robot;
    QString seenMode, seenCaption;
    robot.steps[u(p.editor)] = {[&](QWidget *w) {
        auto *editor = static_cast<EditorForm *>(w);
        seenMode = editor->hint();
        seenCaption = editor->windowTitle();
        editor->cancelButton()->click();
    }};
    // Runs once while the list is on top. If the list is still open after the action, the Robot's
    // default closes it and leaves an empty hint.
    robot.steps[u(p.list)] = {[&](QWidget *) {
        QTableView *grid = list->grid();
        QVERIFY(d->locate(u("ID_Country"), 616));
        grid->setFocus();
        if (action == QLatin1String("dblclick")) {
            // Clicks, then double-clicks, column 1 of the row given by the current record number.
            const QRect r = grid->visualRect(grid->model()->index(d->recNo(), 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
        } else if (action == QLatin1String("enter")) {
            QTest::keyClick(grid, Qt::Key_Return);
        } else {
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
        }
    }};
    // The mode goes into the list's hint before exec shows the list modally; exec returns once the
    // list closes.
    list->setHint(mode);
    list->exec();

    QVERIFY(!robot.timedOut());
    // Choosing sets "Ok". In the double-click-to-edit rows the editor is cancelled and the Robot
    // then closes the list, so the hint stays empty.
    QCOMPARE(list->hint(), answer);
    QCOMPARE(seenMode, editorMode);
    if (!editorMode.isEmpty())
        QCOMPARE(seenCaption, u(p.changeCaption));
    QCOMPARE(boxes.texts(), question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(fx.rows(p), rowsAfter);
    // The data set must agree with the table after a delete or a refusal.
    QCOMPARE(d->recordCount(), rowsAfter);
    // After a choice, the chosen country stays current.
    if (answer == QLatin1String("Ok"))
        QCOMPARE(d->fieldByName(u("ID_Country")).asInteger(), 616);
}

TAVO_TEST(SimpleListsTest)
#include "SimpleListsTest.moc"
