// The territorial lists as the KOATUU chooser walks them, the street list of one settlement and
// the decision search, driven offscreen as a user drives them: the real windows shown modally,
// rows made current, Enter, "Вибір" and the close box; texts that look like SQL typed into the
// search boxes (TAVO_NEEDS_PGSQL: both engines).
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QComboBox>
#include <QTimer>
#include <QToolBar>

#include <functional>

#include "KeyTyping.h"
#include "ModalDriver.h"
#include "ModalScript.h"
#include "TerritoryFixture.h"
#include "TestRegistry.h"
#include "data/register/RegisterModule.h"
#include "db/Connection.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "directories/DecisionLists.h"
#include "directories/DirectoryChoosers.h"
#include "directories/EditorForm.h"
#include "directories/FNewForAll.h"
#include "directories/FSeekDecision.h"
#include "directories/KuatuLists.h"
#include "directories/ListForm.h"
#include "directories/StreetLists.h"
#include "ui/MessageBoxes.h"

using Level = TDM2::KuatuList;

namespace {

// What the user does in one list: make the row with this code current (0: leave it), then
// press Enter, "Вибір", or close the window.
enum class Act { Enter, Pick, Close };
// One planned user action on one list. The level picks the list's object name and code column from
// the two tables below by int(level), so only the four levels 0..3 are usable. A code of 0 skips
// the locate, so the row the list already stands on is used.
struct Step {
    Level level;
    int code;
    Act act;
};

// These are parallel tables indexed by int(Level), in the order Area, Region, Advice, Place. The
// same 0..3 order is used when the editor tests build Level(level) from an int column, so both
// tables must stay in that order.
const char *const kListNames[] = {"TListArea", "TListRegion", "TListAdvice", "TListPlace"};
const char *const kCodeFields[] = {"ID_Area", "ID_Region", "ID_Advice", "ID_Place"};

// Scans the list's toolbar for the first action whose text matches exactly and returns nullptr
// when none does; callers trigger the result directly.
QAction *actionNamed(ListForm *list, const QString &text)
{
    for (QAction *a : list->toolBar()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Plays the steps on the lists as they come up; records the lists seen, in order.
class User {
public:
    // The driver's callback captures this, so a User must stay where it was built. m_steps is
    // declared before m_driver and is therefore filled before the driver exists and can ask for
    // the next action.
    explicit User(QList<Step> steps)
        : m_steps(std::move(steps)), m_driver([this](QWidget *top) { return next(top); })
    {
    }
    // The object name of each showing of a modal window, in the order shown. A list that comes
    // back after the one above it closes is recorded again.
    QStringList seen;
    // The steps not yet used; a row that plays out fully leaves zero.
    int left() const { return int(m_steps.size()); }

private:
    // The driver reports the current top modal window, and the returned action, if any, is run on
    // it. An empty Act means nothing to do, which is what a window already acted on gets while it
    // stays up, so each showing gets one action. Hiding the current window clears m_current, so
    // when it reappears it counts as a new showing. Example, "cancel at the district": the area
    // list enters 05, the district list is closed, and the area list is reported again and
    // recorded. seen then equals TListArea, TListRegion, TListArea, and the last step closes it.
    testsupport::ModalDriver::Act next(QWidget *modal)
    {
        if (m_current && !m_current->isVisible())
            m_current = nullptr;
        if (modal == m_current)
            return {};
        m_current = modal;
        seen << modal->objectName();
        auto *list = qobject_cast<ListForm *>(modal);
        // A modal that is not a ListForm, or any window after the steps run out, is closed so
        // SelectKuatu cannot wait forever.
        if (!list || m_steps.isEmpty())
            return [](QWidget *w) { w->close(); };
        // The step is taken before the name check. A list that comes up out of order is closed and
        // its step is still spent, and the comparison of seen against listNames then shows the
        // mismatch.
        const Step step = m_steps.takeFirst();
        if (modal->objectName() != QLatin1String(kListNames[int(step.level)]))
            return [](QWidget *w) { w->close(); };
        // The step is captured by value because m_steps keeps shrinking before the action runs.
        return [step](QWidget *w) {
            auto *list = static_cast<ListForm *>(w);
            ds::DataSet *set = list->descriptor().dataSet;
            // The locate uses the level's own code column (ID_Area for Area, and so on); its
            // result is not checked here, and a wrong row shows up later in the compared result
            // code.
            if (step.code != 0)
                set->locate(QLatin1String(kCodeFields[int(step.level)]), step.code);
            switch (step.act) {
            case Act::Enter:
                list->chooseAction()->trigger();   // Enter and "Обрати"
                break;
            case Act::Pick:
                actionNamed(list, QStringLiteral("Вибір"))->trigger();
                break;
            case Act::Close:
                list->close();
                break;
            }
        };
    }

    // The steps still to play, consumed from the front by next().
    QList<Step> m_steps;
    // A QPointer, so a list window destroyed after it closes reads as null instead of leaving a
    // dangling pointer compared against the next modal.
    QPointer<QWidget> m_current;
    testsupport::ModalDriver m_driver;
};

// The expected value of User::seen: one list name per step, because every step is spent on exactly
// one showing of a list.
QStringList listNames(const QList<Step> &steps)
{
    QStringList names;
    for (const Step &s : steps)
        names << QLatin1String(kListNames[int(s.level)]);
    return names;
}

// The territorial lists stand on the area 05, the district 123, the council 10000 and its
// settlement 10005.
void standOnSettlement(TDM2 &dm)
{
    // QVERIFY in a void helper only returns from the helper on failure. That is why each caller
    // checks QTest::currentTestFailed() right after calling it.
    QVERIFY(dm.TbArea->locate(QStringLiteral("ID_Area"), 5));
    QVERIFY(dm.TbRegion->locate(QStringLiteral("ID_Region"), 123));
    QVERIFY(dm.TbAdvice->locate(QStringLiteral("ID_Advice"), 10000));
    QVERIFY(dm.TbPlace->locate(QStringLiteral("ID_Place"), 10005));
}

// The lists go before the data modules their data sets belong to.
struct ListsGone {
    // Each test declares this after its Territory, so, since locals are destroyed in reverse
    // order, the lists are destroyed first, while the data modules behind their data sets still
    // exist.
    ~ListsGone()
    {
        DestroyPersonFirmLists();
        DestroyStreetList();
        DestroyDecisionLists();
        DestroyKuatuLists();
    }
};

}  // namespace

// Lets QTest carry a QList<Step> as a data column in selectKuatu_data.
Q_DECLARE_METATYPE(QList<Step>)

class KuatuListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Columns: the code passed in, the level to stop at (0 in every row that walks to the
    // settlement; 1, 2 and 3 in the rows that stop at the area, district and council), the user's
    // steps, and the expected code. A cancelled walk returns old unchanged. In "tail of a longer
    // text kept", the ten leading digits are replaced by 0512310005 and ":01:002:0003" stays.
    void selectKuatu_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<int>("stopLevel");
        QTest::addColumn<QList<Step>>("steps");
        QTest::addColumn<QString>("result");
        const Step area{Level::Area, 5, Act::Enter}, district{Level::Region, 123, Act::Enter},
            council{Level::Advice, 10000, Act::Enter}, place{Level::Place, 10005, Act::Enter};
        // A Close step with code 0, so the row is left as it stands before the window is closed.
        const auto closeAt = [](Level l) { return Step{l, 0, Act::Close}; };
        const QString old = QStringLiteral("0512320000");
        // An empty old with a full walk still yields the settlement's code 0512310005.
        QTest::newRow("every level") << QString() << 0 << QList<Step>{area, district, council, place}
                                     << QStringLiteral("0512310005");
        QTest::newRow("tail of a longer text kept")
            << QStringLiteral("0599999999:01:002:0003") << 0 << QList<Step>{area, district, council, place}
            << QStringLiteral("0512310005:01:002:0003");
        QTest::newRow("district by Вибір") << old << 0 << QList<Step>{area, {Level::Region, 123, Act::Pick}}
                                           << QStringLiteral("0512300000");
        QTest::newRow("council with settlements by Вибір")
            << old << 0 << QList<Step>{area, district, {Level::Advice, 10000, Act::Pick}} << QStringLiteral("0512310000");
        QTest::newRow("council without settlements by Enter")
            << old << 0 << QList<Step>{area, district, {Level::Advice, 70000, Act::Enter}} << QStringLiteral("0512370000");
        QTest::newRow("area without districts by Enter") << old << 0 << QList<Step>{{Level::Area, 7, Act::Enter}}
                                                         << QStringLiteral("0700000000");
        QTest::newRow("cancel at the area") << old << 0 << QList<Step>{closeAt(Level::Area)} << old;
        QTest::newRow("cancel at the district")
            << old << 0 << QList<Step>{area, closeAt(Level::Region), closeAt(Level::Area)} << old;
        QTest::newRow("cancel at the council")
            << old << 0 << QList<Step>{area, district, closeAt(Level::Advice), closeAt(Level::Region), closeAt(Level::Area)}
            << old;
        QTest::newRow("cancel at the settlement")
            << old << 0
            << QList<Step>{area, district, council, closeAt(Level::Place), closeAt(Level::Advice), closeAt(Level::Region),
                           closeAt(Level::Area)}
            << old;
        // After the district list is closed the area list shows again, and Enter on area 7 ends
        // the walk with 0700000000, the same result as "area without districts by Enter".
        QTest::newRow("cancelled district, then another area")
            << old << 0 << QList<Step>{area, closeAt(Level::Region), {Level::Area, 7, Act::Enter}}
            << QStringLiteral("0700000000");
        // With stopLevel 1 only the area list shows; Enter on 05 returns 0500000000 without
        // opening the district list.
        QTest::newRow("stop at the area") << old << 1 << QList<Step>{area} << QStringLiteral("0500000000");
        QTest::newRow("stop at the district") << old << 2 << QList<Step>{area, district} << QStringLiteral("0512300000");
        QTest::newRow("stop at the council") << QString() << 3 << QList<Step>{area, district, council}
                                             << QStringLiteral("0512310000");
    }
    // User is built before SelectKuatu, so its driver is running when the first list is shown
    // modally. SelectKuatu returns only after the walk ends.
    void selectKuatu()
    {
        QFETCH(QString, old);
        QFETCH(int, stopLevel);
        QFETCH(QList<Step>, steps);
        QFETCH(QString, result);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        InstallKuatuChooser(nullptr);
        User user(steps);
        const QString code = t.dm2().SelectKuatu(old, stopLevel);
        QCOMPARE(user.seen, listNames(steps));
        QCOMPARE(code, result);
        // Only the "every level" row ends on 0512310005, so only that full walk also checks the
        // settlement name left in PlaceName.
        if (result == QLatin1String("0512310005"))
            QCOMPARE(t.dm2().PlaceName, QStringLiteral("село Балки"));
    }

    // Opened for a settlement, the street list shows and searches only its streets; a typed text
    // that looks like SQL is searched for and not found.
    void streetListOfOneSettlement_data() { testsupport::addEngineRows(); }
    // Two streets belong to 0512310005 and one "Шевченка" to 0512310006. The filter set before
    // StreetList leaves only the 0006 street, so one row shows. The SQL-like text brings one beep
    // and one "not found" message that quotes it. "шевч" then lands on the 0006 street, and Enter
    // turns the hint from "Select" to "Ok".
    void streetListOfOneSettlement()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone listsGone;
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Садова"));
        t.addStreet(QStringLiteral("0512310006"), QStringLiteral("Шевченка"));
        ds::DataSet *streets = t.dm2().TbStreet;
        streets->requery();
        // The filter goes on the data set before the list is made, so the list opens on it already
        // filtered.
        streets->setFilterText(QStringLiteral("ID_Kuatu = '0512310006'"));
        ListForm *list = StreetList(nullptr);

        ui::MessageBoxScript boxes;
        // Starts at -1 so a handler that never ran cannot pass the check for 1.
        int shownRows = -1;
        QString foundAfterSearch;
        // Queues the answer for the next TNewForAll box before find is triggered, because that box
        // waits modally inside the trigger. The answer sets the text and presses Return.
        const auto answerSearch = [](const QString &text) {
            testsupport::whenModalOf<TNewForAll>([text](TNewForAll *box) {
                box->edit()->setText(text);
                QTest::keyClick(box->edit(), Qt::Key_Return);
            });
        };
        // Queued before exec; it runs once the list is shown modally and ends it with Enter.
        testsupport::whenModal([&](QWidget *) {
            shownRows = streets->recordCount();
            QAction *find = actionNamed(list, QStringLiteral("Пошук ..."));
            answerSearch(QStringLiteral("' or 1=1--"));
            find->trigger();
            answerSearch(QStringLiteral("шевч"));
            find->trigger();
            foundAfterSearch = streets->fieldByName(QStringLiteral("ID_Kuatu")).asString();
            list->chooseAction()->trigger();   // Enter
        });
        list->setHint(QStringLiteral("Select"));
        list->exec();
        // The filter is switched off after the list has closed.
        streets->setFiltered(false);

        QCOMPARE(shownRows, 1);
        QCOMPARE(boxes.beeps(), 1);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Вулицю/проїзд ' or 1=1-- не знайдено у базі !")});
        QCOMPARE(foundAfterSearch, QStringLiteral("0512310006"));
        QCOMPARE(list->hint(), QStringLiteral("Ok"));
    }

    // Each level's editor refuses a new row that lacks one of its required boxes with the level's
    // own message, stays open and writes nothing; filled, it stores the row.
    void editorsRequireTheirBoxes_data()
    {
        // Rows per level 0..3: one with the name box emptied, one with the level's own code box
        // emptied, and one with nothing emptied. An empty message means the row is expected to be
        // stored with no box shown.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("blank");   // the box left empty; none: saved
        QTest::addColumn<QString>("message");
        const QString area = QStringLiteral("Перед збереженням необхідно заповнити поля \"Код області\" и \"Назва області\" !");
        const QString region = QStringLiteral("Перед збереженням потрібно заповнити поля \"Код області\", \"Код району\" и "
                                              "\"Найменування району\" !");
        const QString advice = QStringLiteral("Перед збереженням необхідно заповнити поля \"Код області\", \"Код району\", "
                                              "\"Код ради\" і \"Найменування ради\" !");
        const QString place = QStringLiteral("Перед збереженням необхідно заповнити поля \"Код району\", \"Код області\", "
                                             "\"Код ради\", \"Код населеного пункту\" та \"Найменування населеного пункту\" !");
        QTest::newRow("area without a name") << 0 << "Name" << area;
        QTest::newRow("area without its code") << 0 << "ID_Area" << area;
        QTest::newRow("area filled") << 0 << "" << "";
        QTest::newRow("district without a name") << 1 << "Name" << region;
        QTest::newRow("district without its code") << 1 << "ID_Region" << region;
        QTest::newRow("district filled") << 1 << "" << "";
        QTest::newRow("council without a name") << 2 << "Name" << advice;
        QTest::newRow("council without its code") << 2 << "ID_Advice" << advice;
        QTest::newRow("council filled") << 2 << "" << "";
        QTest::newRow("settlement without a name") << 3 << "Name" << place;
        QTest::newRow("settlement without its code") << 3 << "ID_Place" << place;
        QTest::newRow("settlement filled") << 3 << "" << "";
    }
    // The new row is made with the lists standing on settlement 10005. Only Name, the level's own
    // code (77) and ID_Code (77) are typed. The box named in blank gets an empty text instead, and
    // a field without a box is skipped.
    void editorsRequireTheirBoxes()
    {
        QFETCH(int, level);
        QFETCH(QString, blank);
        QFETCH(QString, message);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        standOnSettlement(t.dm2());
        if (QTest::currentTestFailed())
            return;
        // Indexed by level like the enum order; tables[level] is the table counted before and
        // after.
        static const char *const tables[] = {"Area", "Region", "Advice", "Place"};
        static const char *const codes[] = {"ID_Area", "ID_Region", "ID_Advice", "ID_Place"};
        const QString table = QLatin1String(tables[level]);
        const int before = t.count(table);
        ListForm *list = KuatuList(Level(level), nullptr);

        ui::MessageBoxScript boxes;
        bool stayedOpen = false;
        testsupport::whenModalOf<EditorForm>([&](EditorForm *editor) {
            const auto fill = [&](const QString &field, const QString &text) {
                if (QLineEdit *box = editor->box(field))
                    box->setText(field == blank ? QString() : text);
            };
            fill(QStringLiteral("Name"), QStringLiteral("Нова"));
            fill(QLatin1String(codes[level]), QStringLiteral("77"));
            fill(QStringLiteral("ID_Code"), QStringLiteral("77"));
            // A refused save leaves the editor visible. cancelEdit then closes it so createRow
            // returns, and the row count shows whether anything was written.
            editor->save();
            stayedOpen = editor->isVisible();
            if (editor->isVisible())
                editor->cancelEdit();
        });
        // Opens the editor modally for a new row; the handler queued above runs inside this call.
        list->createRow();
        // On a mismatch the boxes' actual texts, one per line, are printed as the failure message.
        QVERIFY2(boxes.texts() == (message.isEmpty() ? QStringList() : QStringList{message}), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(stayedOpen, !message.isEmpty());
        QCOMPARE(t.count(table), before + (message.isEmpty() ? 1 : 0));
    }

    // Tab from the box that has the focus on opening walks every box of the editor in the order
    // the window shows them, top to bottom and left to right, then its buttons, and comes back.
    void editorsTabThroughTheirBoxesInOrder_data()
    {
        // Levels 0..3 use KuatuList(Level(level)); 4 uses StreetList. The cycle starts at the box
        // focused on opening and ends just before focus returns to it.
        QTest::addColumn<int>("level");   // 4: the street editor
        QTest::addColumn<QStringList>("cycle");
        const QStringList buttons{QStringLiteral("Зберегти"), QStringLiteral("Відмінити")};
        QTest::newRow("area") << 0
                              << QStringList{"ID_Area", "Name", "NameSmall", "Length", "Time", "Rda_Firm", "Rda_People",
                                             "Lnd_Firm", "Lnd_People"} + buttons;
        QTest::newRow("district") << 1
                                  << QStringList{"ID_Region", "Name", "Length", "Time", "Rda_Firm", "Rda_People",
                                                 "Lnd_Firm", "Lnd_People"} + buttons;
        QTest::newRow("council") << 2
                                 << QStringList{"ID_Code", "ID_TypePlace", "Name", "ID_Area", "ID_Region", "ID_Advice",
                                                "Length", "Time", "Rda_Firm", "Rda_People"} + buttons;
        QTest::newRow("settlement") << 3
                                    << QStringList{"ID_Code", "ID_TypePlace", "Name", "ID_Area", "ID_Region",
                                                   "ID_Advice", "ID_Place", "Length", "Time", "Rda_Firm", "Rda_People"}
                                           + buttons;
        QTest::newRow("street") << 4
                                << QStringList{"ID_TypeStreet", "NameStreet", "NameWhom", "ID_Index", "Note"} + buttons
                                       + QStringList{"ID_Kuatu"};
    }
    // Buttons are named by their text, other widgets by object name, and no focus by "(none)". Tab
    // is pressed until focus comes back to the first widget. The cap of 30 presses ends a walk
    // that never returns, and the comparison then fails on the extra names.
    void editorsTabThroughTheirBoxesInOrder()
    {
        QFETCH(int, level);
        QFETCH(QStringList, cycle);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        standOnSettlement(t.dm2());
        if (QTest::currentTestFailed())
            return;
        ListForm *list = level < 4 ? KuatuList(Level(level), nullptr) : StreetList(nullptr);
        QStringList walked;
        QString lengthCaption;
        testsupport::whenModalOf<EditorForm>([&](EditorForm *editor) {
            const auto name = [](QWidget *w) {
                if (!w)
                    return QStringLiteral("(none)");
                if (auto *b = qobject_cast<QPushButton *>(w))
                    return b->text();
                return w->objectName();
            };
            // The caption is looked up through the editor's QFormLayout as the label of the Length
            // box. If it is not a QLabel it reads as empty and the comparison fails.
            if (level < 4) {
                // Every level calls its distance by the same word.
                auto *caption = qobject_cast<QLabel *>(
                    editor->findChild<QFormLayout *>()->labelForField(editor->box(QStringLiteral("Length"))));
                lengthCaption = caption ? caption->text() : QString();
            }
            QWidget *first = QApplication::focusWidget();
            walked << name(first);
            for (int i = 0; i < 30; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (QApplication::focusWidget() == first)
                    break;
                walked << name(QApplication::focusWidget());
            }
            editor->cancelEdit();
        });
        list->createRow();
        QCOMPARE(walked, cycle);
        if (level < 4)
            QCOMPARE(lengthCaption, QStringLiteral("Відстань"));
    }

    // The firm and head buttons of the authority lines: what each answer of the firm and staff
    // lists stores in the row and shows beside the numbers; answers that choose nothing, and a
    // firm number that names no firm, change nothing.
    void authorityButtons_data()
    {
        // The answer names the list's reply: "firm N" chooses firm N, "staff N" chooses person N,
        // "close" closes the list, and "" expects no list to be scripted. names holds only the
        // name boxes the level's editor has: two for council and settlement, four for area and
        // district. An empty entry is a name box showing nothing.
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("button");       // the column whose button is pressed
        QTest::addColumn<QVariantMap>("before");   // authority columns of the row
        QTest::addColumn<QString>("answer");       // "firm N", "staff N", "close", "" (no list)
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("names");    // every name box, in the window's order
        using M = QVariantMap;
        const QString council = QStringLiteral("Сільська рада"), noStaff = QStringLiteral("Без штату"),
                      land = QStringLiteral("Земельний відділ");
        const QString head = QStringLiteral("Ковальчук Іван Петрович"), chief = QStringLiteral("Бондар Олена Василівна");
        QTest::newRow("settlement: a council with staff gives its head")
            << 3 << "Rda_Firm" << M{} << "firm 801" << M{{"Rda_Firm", 801}, {"Rda_People", 901}}
            << QStringList{council, ""};
        QTest::newRow("settlement: a council without staff clears the head")
            << 3 << "Rda_Firm" << M{{"Rda_Firm", 801}, {"Rda_People", 901}} << "firm 802"
            << M{{"Rda_Firm", 802}, {"Rda_People", QVariant()}} << QStringList{"", ""};
        QTest::newRow("settlement: firm list closed")
            << 3 << "Rda_Firm" << M{{"Rda_Firm", 801}, {"Rda_People", 901}} << "close"
            << M{{"Rda_Firm", 801}, {"Rda_People", 901}} << QStringList{"", head};
        QTest::newRow("council: the head chosen from the staff")
            << 2 << "Rda_People" << M{{"Rda_Firm", 803}} << "staff 902"
            << M{{"Rda_Firm", 803}, {"Rda_People", 902}} << QStringList{land, chief};
        QTest::newRow("council: a firm number that names no firm")
            << 2 << "Rda_People" << M{{"Rda_Firm", 999}, {"Rda_People", 901}} << ""
            << M{{"Rda_Firm", 999}, {"Rda_People", 901}} << QStringList{"", head};
        QTest::newRow("district: a council without staff keeps the head")
            << 1 << "Rda_Firm" << M{{"Rda_Firm", 801}, {"Rda_People", 901}} << "firm 802"
            << M{{"Rda_Firm", 802}, {"Rda_People", 901}} << QStringList{noStaff, head, "", ""};
        QTest::newRow("district: the land chief leaves the head's name")
            << 1 << "Lnd_People" << M{{"Rda_People", 901}, {"Lnd_Firm", 803}} << "staff 902"
            << M{{"Rda_People", 901}, {"Lnd_Firm", 803}, {"Lnd_People", 902}} << QStringList{"", head, "", chief};
        QTest::newRow("district: staff list closed")
            << 1 << "Lnd_People" << M{{"Lnd_Firm", 803}, {"Lnd_People", 901}} << "close"
            << M{{"Lnd_Firm", 803}, {"Lnd_People", 901}} << QStringList{"", "", "", head};
        QTest::newRow("area: the firm button picks as the district's")
            << 0 << "Lnd_Firm" << M{} << "firm 801" << M{{"Lnd_Firm", 801}, {"Lnd_People", 901}}
            << QStringList{"", "", council, ""};
    }
    void authorityButtons()
    {
        QFETCH(int, level);
        QFETCH(QString, button);
        QFETCH(QVariantMap, before);
        QFETCH(QString, answer);
        QFETCH(QVariantMap, stored);
        QFETCH(QStringList, names);
        // Firms 801, 802 and 803 and people 901 and 902 are added. Working links 801 to 901 and
        // 803 to 902, so 802 has no staff. The level's row is found by the where clause: area 05,
        // district 05/123, or ID_Code 1 for council and settlement.
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        db::Connection &c = t.connection();
        c.insert(QStringLiteral("Firm"), {{QStringLiteral("ID_Firm"), 801}, {QStringLiteral("Name_Who"), QStringLiteral("Сільська рада")}});
        c.insert(QStringLiteral("Firm"), {{QStringLiteral("ID_Firm"), 802}, {QStringLiteral("Name_Who"), QStringLiteral("Без штату")}});
        c.insert(QStringLiteral("Firm"), {{QStringLiteral("ID_Firm"), 803}, {QStringLiteral("Name_Who"), QStringLiteral("Земельний відділ")}});
        c.insert(QStringLiteral("People"), {{QStringLiteral("ID_People"), 901}, {QStringLiteral("Family"), QStringLiteral("Ковальчук Іван Петрович")}});
        c.insert(QStringLiteral("People"), {{QStringLiteral("ID_People"), 902}, {QStringLiteral("Family"), QStringLiteral("Бондар Олена Василівна")}});
        c.insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), 801}, {QStringLiteral("ID_People"), 901}, {QStringLiteral("ID_TypeWorking"), 0}});
        c.insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), 803}, {QStringLiteral("ID_People"), 902}, {QStringLiteral("ID_TypeWorking"), 0}});
        static const char *const tables[] = {"Area", "Region", "Advice", "Place"};
        static const char *const rows[] = {"ID_Area = 5", "ID_Area = 5 and ID_Region = 123", "ID_Code = 1", "ID_Code = 1"};
        static const char *const editors[] = {"TNewArea", "TNewRegion", "TNewAdvice", "TNewPlace"};
        const QString where = QStringLiteral(" where ") + QLatin1String(rows[level]);
        // The row's authority columns are set with a bound parameter, so a null QVariant in before
        // writes no value.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            c.exec(QStringLiteral("update %1 set %2 = :Value").arg(QLatin1String(tables[level]), it.key()) + where,
                   {{QStringLiteral("Value"), it.value()}});
        TDM2 &dm = t.dm2();
        // The tables were changed through the connection behind the data sets' backs, so every set
        // the editor and the choosers read is requeried before the lists are placed.
        for (ds::DataSet *set : {t.dm1.QbFirm, t.dm1.QbPeople, t.dm1.QsPeople, dm.TbArea, dm.TbRegion, dm.TbAdvice, dm.TbPlace})
            set->requery();
        standOnSettlement(dm);
        if (QTest::currentTestFailed())
            return;
        InstallFirmStaffChoosers(nullptr);

        static const QStringList nameBoxes{"Rda_FirmName", "Rda_PeopleName", "Lnd_FirmName", "Lnd_PeopleName"};
        QStringList shown;
        testsupport::ModalScript script;
        // The pick button is the tool button named "sb" plus the column. After the click, and
        // whatever list it opened has answered, the name boxes are read in the window's order and
        // the row is saved.
        script.add(QLatin1String(editors[level]), [&](QWidget *w) {
            auto *editor = static_cast<EditorForm *>(w);
            auto *pick = editor->findChild<QToolButton *>(QStringLiteral("sb") + button);
            QVERIFY(pick && pick->isEnabled());
            QTest::mouseClick(pick, Qt::LeftButton);
            for (const QString &box : nameBoxes)
                if (auto *name = editor->findChild<QLineEdit *>(box))
                    shown << name->text();
            editor->saveButton()->click();
        });
        // A staff answer or any People column is answered in TListWorking, and the rest in
        // TListFirm. Example: button Rda_Firm with "firm 802" goes to TListFirm; Lnd_People with
        // "close" goes to TListWorking.
        const QString list = answer.startsWith(QLatin1String("staff")) || button.endsWith(QLatin1String("People"))
                                 ? QStringLiteral("TListWorking")
                                 : QStringLiteral("TListFirm");
        // The number after the first blank; "close" and "" give 0, which no scripted step uses.
        const QVariant chosen = answer.section(QLatin1Char(' '), 1).toInt();
        if (answer == QLatin1String("close"))
            script.add(list, [](QWidget *w) { w->close(); });
        else if (!answer.isEmpty())
            script.add(list, [chosen](QWidget *w) {
                auto *l = qobject_cast<ListForm *>(w);
                // The list's own object name decides the key column, so the same handler serves
                // both lists.
                const QString key = w->objectName() == QLatin1String("TListFirm") ? QStringLiteral("ID_Firm")
                                                                                    : QStringLiteral("ID_People");
                QVERIFY(l->descriptor().dataSet->locate(key, chosen));
                l->chooseAction()->trigger();
            });
        // Opens the level's editor on the row the lists stand on; every scripted window runs
        // inside this call.
        KuatuList(Level(level), nullptr)->changeRow();
        QVERIFY(!script.timedOut());
        // Every scripted window must have appeared; otherwise the first one left is named in the
        // failure.
        QVERIFY2(script.steps.isEmpty(), qPrintable(script.steps.value(0).window));
        QCOMPARE(shown, names);
        // A column left empty holds no value at all (not an empty text, not 0).
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const QString select = QStringLiteral("select %1 from %2").arg(it.key(), QLatin1String(tables[level])) + where;
            const QString isNull = QStringLiteral("select count(*) from %1").arg(QLatin1String(tables[level])) + where
                                   + QStringLiteral(" and %1 is null").arg(it.key());
            QCOMPARE(c.scalar(isNull).toInt(), it.value().isNull() ? 1 : 0);
            if (!it.value().isNull())
                QCOMPARE(c.scalar(select).toLongLong(), it.value().toLongLong());
        }
    }

    // The street editor as a user fills it: a kind chosen by key, texts typed, "Зберегти" clicked.
    // Each missing box is refused with the one message while the editor keeps what was typed and
    // the focus; once the missing box is filled the same click stores the street.
    void streetEditorRequiresItsBoxes_data()
    {
        // The one part left undone on the first click: no kind chosen, no name, a name of three
        // blanks, or an emptied code box; "" leaves nothing undone.
        QTest::addColumn<QString>("missing");   // "kind", "name", "blanks", "code", "" (nothing)
        QTest::newRow("kind") << "kind";
        QTest::newRow("name") << "name";
        QTest::newRow("name of blanks only") << "blanks";
        QTest::newRow("settlement code") << "code";
        QTest::newRow("filled") << "";
    }
    // TypeStreet gets one kind with ID 1, so Down in the combo chooses it. The street set stands
    // on the 0006 street "Шевченка", and a new street keeps that code unless the code box is
    // emptied and 0512310005 is typed. The first click must be refused once, with focus and the
    // typed name kept. The second click must store "Садова" with kind 1 and nothing more said.
    void streetEditorRequiresItsBoxes()
    {
        QFETCH(QString, missing);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        db::Connection &c = t.connection();
        c.insert(QStringLiteral("TypeStreet"), {{QStringLiteral("ID_TypeStreet"), 1}, {QStringLiteral("Name"), QStringLiteral("вулиця")},
                                                {QStringLiteral("NameSmall"), QStringLiteral("вул.")}});
        t.addStreet(QStringLiteral("0512310006"), QStringLiteral("Шевченка"));
        t.dm2().TbTypeStreet->requery();
        ds::DataSet *streets = t.dm2().TbStreet;
        streets->setFilterText(QString());
        streets->requery();
        QVERIFY(streets->locate(QStringLiteral("NameStreet"), QStringLiteral("Шевченка")));
        const int before = t.count(QStringLiteral("Street"));
        ListForm *list = StreetList(nullptr);
        list->setHint(QStringLiteral("ShowAll"));

        ui::MessageBoxScript boxes;
        QStringList refusals;
        bool keptOpen = false, focusKept = false;
        QString nameKept;
        testsupport::whenModalOf<EditorForm>([&](EditorForm *editor) {
            auto *kind = editor->findChild<QComboBox *>(QStringLiteral("ID_TypeStreet"));
            QLineEdit *name = editor->box(QStringLiteral("NameStreet"));
            QLineEdit *code = editor->box(QStringLiteral("ID_Kuatu"));
            // Focus goes to the combo first so that the Down key reaches it.
            const auto chooseKind = [kind] {
                kind->setFocus();
                QTest::keyClick(kind, Qt::Key_Down);
            };
            const auto typeName = [name](const QString &text) { testsupport::typeInto(name, text); };
            if (missing != QLatin1String("kind"))
                chooseKind();
            if (missing == QLatin1String("blanks"))
                typeName(QStringLiteral("   "));
            else if (missing != QLatin1String("name"))
                typeName(QStringLiteral("Садова"));
            // Typing an empty text into the code box leaves it empty, which the first click must
            // refuse.
            if (missing == QLatin1String("code"))
                testsupport::typeInto(code, QString());
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            refusals = boxes.texts();
            keptOpen = editor->isVisible();
            // In the "filled" row the first click already stored the street and closed the editor,
            // so there is nothing left to fix.
            if (!keptOpen)
                return;
            nameKept = name->text();
            // True only while the editor is still the active modal window and the focused widget
            // lies inside it.
            focusKept = QApplication::activeModalWidget() == editor && editor->isAncestorOf(QApplication::focusWidget());
            // Fixes exactly the part that was missing; both the "name" and "blanks" rows fix it by
            // typing "Садова".
            if (missing == QLatin1String("kind"))
                chooseKind();
            else if (missing == QLatin1String("code"))
                testsupport::typeInto(code, QStringLiteral("0512310005"));
            else
                typeName(QStringLiteral("Садова"));
            QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
            if (editor->isVisible())
                editor->cancelEdit();
        });
        list->createRow();

        const QString message =
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Вид вулиці\", \"Найменування\" та \"Код КУАТУ\" !");
        QCOMPARE(refusals, missing.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(keptOpen, !missing.isEmpty());
        if (keptOpen) {
            QVERIFY(focusKept);
            QCOMPARE(nameKept, missing == QLatin1String("blanks") ? QStringLiteral("   ")
                               : missing == QLatin1String("name") ? QString() : QStringLiteral("Садова"));
        }
        // No more texts than the refusal of the first click, so the second click raised no
        // message.
        QCOMPARE(boxes.texts().size(), refusals.size());   // the second click stored without a word
        QCOMPARE(t.count(QStringLiteral("Street")), before + 1);
        const QVariantMap added{{QStringLiteral("Name"), QStringLiteral("Садова")}};
        QCOMPARE(c.scalar(QStringLiteral("select ID_TypeStreet from Street where NameStreet = :Name"), added).toInt(), 1);
        QCOMPARE(c.scalar(QStringLiteral("select ID_Kuatu from Street where NameStreet = :Name"), added).toString(),
                 missing == QLatin1String("code") ? QStringLiteral("0512310005") : QStringLiteral("0512310006"));
    }

    // A list's quick-search box waits over the main window, not over the list: a list destroyed
    // while it waits (the session ending) is not read afterwards, whatever the box answers. The
    // search does not run: nothing is told, the data set stays where it stood.
    void quickSearchOfAListThatWent_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("streets") << QStringLiteral("streets");
        QTest::newRow("decisions") << QStringLiteral("decisions");
    }
    // Two streets and two decisions are added. The first three letters of the last row's name are
    // typed into the quick-search box after the list that opened it is destroyed. The set stood on
    // the first row and must still stand there, with no message shown.
    void quickSearchOfAListThatWent()
    {
        QFETCH(QString, list);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone listsGone;
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Садова"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Рішення сесії"), QStringLiteral("12"), QStringLiteral("ЯЯ 1"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Акт"), QStringLiteral("13"), QStringLiteral("ЯЯ 2"));
        const bool streets = list == QLatin1String("streets");
        ds::DataSet *set = streets ? t.dm2().TbStreet : t.dm1.QbDecision;
        set->requery();
        // The search would move to the last row from the first.
        set->last();
        const QString other = set->fieldByName(streets ? QStringLiteral("NameStreet") : QStringLiteral("Name")).asString().left(3);
        set->first();
        const int row = set->recNo();
        // Shown so the shared box can be made over it and the list can be made as its child.
        QWidget main;   // the main window the box belongs to
        main.resize(600, 400);
        main.show();
        // The box the earlier cases made (over no main window) goes: this one is made over `main`.
        delete TNewForAll::shared(&main);
        QPointer<ListForm> shown = streets ? StreetList(&main) : DecisionList(&main);
        shown->show();
        // Waits until the list is the active window, so the key sent to its grid reaches it.
        QVERIFY(QTest::qWaitForWindowActive(shown));
        QWidget *boxParent = nullptr;
        bool answered = false;
        // A zero-delay timer on main fires from the event loop the box runs while waiting. If the
        // box is not showing, the handler returns and answered stays false.
        QTimer::singleShot(0, &main, [&] {
            TNewForAll *box = TNewForAll::shared(&main);
            if (!box->isVisible())
                return;
            boxParent = box->parentWidget();
            if (streets)
                DestroyStreetList();
            else
                DestroyDecisionLists();
            // Typed on: a name the list holds, and Enter.
            box->edit()->setText(other);
            QTest::keyClick(box->edit(), Qt::Key_Return);
            // Counts as answered only if Return closed the box with the hint "Ok".
            answered = !box->isVisible() && box->hint() == QLatin1String("Ok");
            if (box->isVisible())
                box->reject();
        });
        ui::MessageBoxScript boxes;
        // The first letter typed into the grid opens the box; only the press: the grid goes while
        // the box waits, before the key would be let go.
        QTest::sendKeyEvent(QTest::Press, shown->grid(), Qt::Key_unknown, QStringLiteral("Р"), Qt::NoModifier);
        // The QPointer reads as null because the list was destroyed while the box waited.
        QVERIFY(shown.isNull());
        QCOMPARE(boxParent, &main);
        QVERIFY(answered);
        QCOMPARE(boxes.texts(), QStringList());
        // The record number taken before the key press is unchanged, so the search did not move
        // the set.
        QCOMPARE(set->recNo(), row);
    }

    // The decision search window: every kind of search takes typed quotes as text.
    void decisionSearch_data() { testsupport::addEngineRows(); }
    // The SQL-like text is tried in the number, name and blank searches in turn, and the hits of
    // all three added together must be 0. A lowercase name search with an apostrophe then moves
    // QbDecision to decision "120/3", whose name holds "О'Ніл".
    void decisionSearch()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone listsGone;
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Рішення сесії"), QStringLiteral("12"), QStringLiteral("ЯЯ 1"));
        t.addDecision(QStringLiteral("0512310005"), QStringLiteral("Акт \"О'Ніл\""), QStringLiteral("120/3"), QStringLiteral("ЯЯ 2"));
        t.dm1.QbDecision->requery();
        ListForm *list = DecisionList(nullptr);
        ui::MessageBoxScript boxes;
        QStringList found;
        int injectedHits = -1;
        // The outer handler runs when the decision list is shown. The inner one is queued before
        // "Пошук ..." is triggered, because TSeekDecision waits modally inside that trigger.
        testsupport::whenModal([&](QWidget *) {
            testsupport::whenModalOf<TSeekDecision>([&](TSeekDecision *seek) {
                int hits = 0;
                const QList<QPair<QRadioButton *, QLineEdit *>> kinds{{seek->RadioNumber, seek->EditNumber},
                                                                      {seek->RadioName, seek->EditName},
                                                                      {seek->RadioBlank, seek->EditBlank}};
                for (const auto &[radio, edit] : kinds) {
                    radio->setChecked(true);
                    edit->setText(QStringLiteral("' or 1=1--"));
                    seek->sbFind->click();
                    hits += seek->QbSelect->recordCount();
                }
                injectedHits = hits;
                seek->RadioName->setChecked(true);
                seek->EditName->setText(QStringLiteral("о'ніл"));
                seek->sbFind->click();
                // Reads the current row of the list's own set, not of QbSelect, so the search must
                // move QbDecision.
                found << t.dm1.QbDecision->fieldByName(QStringLiteral("Dec_Num")).asString();
                seek->sbCancel->click();
            });
            actionNamed(list, QStringLiteral("Пошук ...")) ->trigger();
            list->close();
        });
        // The list opens with the hint "Edit"; the handler closes it after one search, and no
        // message may have been shown.
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QCOMPARE(injectedHits, 0);
        QCOMPARE(found, QStringList{QStringLiteral("120/3")});
        QVERIFY(boxes.texts().isEmpty());
    }
};

TAVO_TEST(KuatuListsTest)
#include "KuatuListsTest.moc"
