// The persons, firms, banks, staff and accounts windows driven offscreen as a user drives them:
// the real windows shown modally, boxes typed into, buttons clicked, lists answered; the birth
// date a tax number holds and the composed address; the deletes refused while other records
// use a row, and the rules of a bank's МФО (TAVO_NEEDS_PGSQL: both engines).
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "ModalDriver.h"
#include "TerritoryFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/BankLists.h"
#include "directories/DirectoryChoosers.h"
#include "directories/DirectoryList.h"
#include "directories/EditorForm.h"
#include "directories/FSeekDirectory.h"
#include "directories/FirmLists.h"
#include "directories/KuatuLists.h"
#include "directories/ListForm.h"
#include "directories/PeopleLists.h"
#include "directories/PersonRules.h"
#include "directories/PlaceEditor.h"
#include "directories/SimpleLists.h"
#include "directories/StaffLists.h"
#include "directories/StreetLists.h"
#include "ui/MessageBoxes.h"

namespace {

// What the user does, one step per window as it comes up: the step names the window it expects
// and acts on it; a step may open a further window, whose steps run while it waits.
struct Step {
    // Object name the modal window must carry for this step to act on it, such as "TNewPeople" for
    // the person editor.
    QString window;
    // Action run on the matched window; it is handed back to the driver as its Act, so it may
    // click buttons that open further modal windows.
    std::function<void(QWidget *)> act;
};

// Scripted user: it holds the queue of steps and a ModalDriver whose callback is next, so each
// window handed to the driver takes the head step. A window whose name does not match is recorded
// and closed, and the head step stays.
class User {
public:
    // m_steps is declared before m_driver, so the queue is filled before the driver that reads it
    // through next is built.
    explicit User(QList<Step> steps)
        : m_steps(std::move(steps)), m_driver([this](QWidget *top) { return next(top); })
    {
    }
    // Object names of windows that came while a different one was expected; the tests join them
    // into the failure text and require the list to be empty.
    QStringList unexpected;
    // Steps not yet taken; 0 after exec returns means every expected window came and was acted on.
    int left() const { return int(m_steps.size()); }

private:
    // Chooses the action for a modal window by comparing its object name with the head step. For
    // example, with steps TNewPeople then TListPeople, a TListArea coming first is closed and
    // recorded, and TNewPeople still waits at the head.
    testsupport::ModalDriver::Act next(QWidget *modal)
    {
        // Done with its steps, it leaves the windows to whoever comes next.
        if (m_steps.isEmpty())
            return {};
        // Mismatch: the step is not consumed, so the expected window can still be matched when it
        // comes later.
        if (m_steps.first().window != modal->objectName()) {
            unexpected << modal->objectName();
            // Closing the stray window ends its modal loop, so the test does not hang on a window
            // no step handles.
            return [](QWidget *w) { w->close(); };
        }
        // takeFirst consumes the step, so a window with the same name coming again gets the next
        // step, as the editor does after each chooser closes.
        return m_steps.takeFirst().act;
    }

    QList<Step> m_steps;
    testsupport::ModalDriver m_driver;
};

// Fills one of an editor's boxes by object name. Focus goes in before the text is set and out
// after it, so whatever the editor does when a box is entered or left runs as it would for a user.
void type(EditorForm *editor, const char *field, const QString &text)
{
    QLineEdit *box = editor->box(QLatin1String(field));
    // QVERIFY2 returns only from this helper; the failure is recorded and the caller goes on.
    QVERIFY2(box, field);
    box->setFocus();
    box->setText(text);
    box->clearFocus();
}

// Finds a tool button among the window's children by object name, and returns null after a warning
// when there is none.
QToolButton *button(QWidget *window, const char *name)
{
    auto *b = window->findChild<QToolButton *>(QLatin1String(name));
    if (!b)
        qWarning("no button %s", name);
    return b;
}

// Chooses the row with this value in a list's data set, as Enter does.
Step choose(const QString &window, const QString &field, const QVariant &value)
{
    // Locates the value in the list's data set to make that row current, then triggers the choose
    // action.
    return {window, [field, value](QWidget *w) {
                auto *list = qobject_cast<ListForm *>(w);
                list->descriptor().dataSet->locate(field, value);
                list->chooseAction()->trigger();
            }};
}

// Step that only closes the expected window, ending its modal loop.
Step closeWindow(const QString &window)
{
    return {window, [](QWidget *w) { w->close(); }};
}

// The lists go before the data modules their data sets belong to.
struct ListsGone {
    // Objects are destroyed in reverse order of declaration, so a ListsGone declared after the
    // Territory runs this before the data modules go.
    ~ListsGone()
    {
        DestroyPersonFirmLists();
        DestroyStreetList();
        DestroyKuatuLists();
        DestroySimpleLists();
    }
};

// Inserts a People row with family and tax code, and returns as an int the value insert gives for
// the key column ID_People.
int addPerson(testsupport::Territory &t, const QString &family, const QString &taxCode)
{
    return t.connection()
        .insert(QStringLiteral("People"), {{QStringLiteral("Family"), family}, {QStringLiteral("Taxcode"), taxCode}},
                QStringLiteral("ID_People"))
        .toInt();
}

// Inserts a Firm whose full name and short name are the same text, and returns its ID_Firm.
int addFirm(testsupport::Territory &t, const QString &name)
{
    return t.connection()
        .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), name}, {QStringLiteral("Name_Small"), name}},
                QStringLiteral("ID_Firm"))
        .toInt();
}

}  // namespace

// Each private slot is a test and each _data slot fills that test's rows. Tests that open windows
// build a Territory and a ListsGone first, and then a MessageBoxScript and a User for the boxes
// and windows the test expects.
class PersonFirmListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows count the first five digits as days, with 00001 on 1 January 1900: 00001 gives
    // 1900-01-01 and 00365 gives 1900-12-31, since 1900 has 365 days. Blanks around the code are
    // trimmed, and characters after the first five are ignored. Fewer than five characters, or a
    // non-digit or sign among the first five, gives an invalid QDate.
    void birthDateFromTaxCode_data()
    {
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QDate>("date");
        QTest::newRow("day 1") << QStringLiteral("0000112345") << QDate(1900, 1, 1);
        QTest::newRow("12345") << QStringLiteral("1234567890") << QDate(1933, 10, 19);
        QTest::newRow("30000") << QStringLiteral("3000012345") << QDate(1982, 2, 19);
        QTest::newRow("leading zeros") << QStringLiteral("0036500000") << QDate(1900, 12, 31);
        QTest::newRow("blanks around") << QStringLiteral("  30000 ") << QDate(1982, 2, 19);
        QTest::newRow("five digits only") << QStringLiteral("30000") << QDate(1982, 2, 19);
        QTest::newRow("four characters") << QStringLiteral("3000") << QDate();
        QTest::newRow("letter among the five") << QStringLiteral("12a4567890") << QDate();
        QTest::newRow("sign") << QStringLiteral("-1234567") << QDate();
        QTest::newRow("letter after the five") << QStringLiteral("12345А") << QDate(1933, 10, 19);
    }
    // An invalid expected QDate compares equal only to an invalid result, so the refused rows are
    // checked the same way as the others.
    void birthDateFromTaxCode()
    {
        QFETCH(QString, taxCode);
        QFETCH(QDate, date);
        QCOMPARE(BirthDateFromTaxCode(taxCode), date);
    }

    // The birth-date button of the person editor: the information box for a short number, the
    // message for a number whose first five are not digits (the date kept), the question before
    // a date present is replaced.
    void birthDateButton_data()
    {
        // before is the birth date stored before the editor opens, and is left invalid for none.
        // answers are the scripted replies to message boxes in order. messages is how many boxes
        // must be shown.
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QList<ui::Answer>>("answers");
        QTest::addColumn<QDate>("after");
        QTest::addColumn<int>("messages");
        // No date stored: the button fills 1982-02-19 from 30000 without asking, so no box is
        // shown.
        QTest::newRow("empty date") << QStringLiteral("3000012345") << QDate() << QList<ui::Answer>{}
                                    << QDate(1982, 2, 19) << 0;
        QTest::newRow("date present, OK") << QStringLiteral("3000012345") << QDate(2000, 1, 1)
                                          << QList<ui::Answer>{ui::Answer::Ok} << QDate(1982, 2, 19) << 1;
        QTest::newRow("date present, Cancel") << QStringLiteral("3000012345") << QDate(2000, 1, 1)
                                              << QList<ui::Answer>{ui::Answer::Cancel} << QDate(2000, 1, 1) << 1;
        // A four-character code gives one information box and leaves the empty date empty.
        QTest::newRow("four characters") << QStringLiteral("3000") << QDate() << QList<ui::Answer>{} << QDate() << 1;
        QTest::newRow("not digits") << QStringLiteral("12a4567890") << QDate(2000, 1, 1) << QList<ui::Answer>{}
                                    << QDate(2000, 1, 1) << 1;
    }
    // Uses SQLite only. The person is put in place with the given code and an optional date, the
    // editor is opened from the list, the birth button is clicked and the editor saved, and then
    // the box count and the stored date are checked.
    void birthDateButton()
    {
        QFETCH(QString, taxCode);
        QFETCH(QDate, before);
        QFETCH(QList<ui::Answer>, answers);
        QFETCH(QDate, after);
        QFETCH(int, messages);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone gone;
        // Requerying QbPeople after the insert makes the new person its current row, so edit and
        // changeRow act on that row.
        addPerson(t, QStringLiteral("Коваль Олена Петрівна"), taxCode);
        t.dm1.QbPeople->requery();
        if (before.isValid()) {
            t.dm1.QbPeople->edit();
            // DateBirthes is stored as a date-time at midnight, so the check below reads it back
            // through toDate.
            t.dm1.QbPeople->fieldByName(QStringLiteral("DateBirthes")).setValue(QDateTime(before, QTime(0, 0)));
            t.dm1.QbPeople->post();
        }
        ui::MessageBoxScript boxes(answers);
        // The editor comes first and clicks sbBirth, which may show the scripted box, then saves.
        // Closing the list then ends exec.
        User user({{QStringLiteral("TNewPeople"),
                    [](QWidget *w) {
                        button(w, "sbBirth")->click();
                        static_cast<EditorForm *>(w)->save();
                    }},
                   closeWindow(QStringLiteral("TListPeople"))});
        ListForm *list = PeopleList(nullptr);
        // Queued with zero delay, changeRow runs inside the event loop exec starts, so the editor
        // opens over the list while the list is modal.
        QTimer::singleShot(0, list, [list] { list->changeRow(); });
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QCOMPARE(user.left(), 0);
        QCOMPARE(boxes.shown().size(), messages);
        // Reads the saved value from QbPeople; in the Cancel and not-digits rows it must still be
        // 2000-01-01.
        QCOMPARE(t.dm1.QbPeople->fieldByName(QStringLiteral("DateBirthes")).value().toDate(), after);
        // Only the not-digits row has its exact text checked; that row's tax code alone begins
        // with "12a".
        if (taxCode.startsWith(QLatin1String("12a")))
            QCOMPARE(boxes.texts().value(0),
                     QStringLiteral("Перші п'ять символів ідентифікаційного коду мають бути цифрами. "
                                    "Дату народження не змінено."));
    }

    // parts go after the place, joined with ", ", and empty or blank parts are dropped: "с. Балки"
    // with {"вул. Шевченка", "5", "", "12"} gives "с. Балки, вул. Шевченка, 5, 12". With no place,
    // the address starts at the first part that is kept.
    void composeAddress_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("address");
        QTest::newRow("house only") << QStringLiteral("с. Балки") << QStringList{{}, QStringLiteral("5"), {}, {}}
                                    << QStringLiteral("с. Балки, 5");
        QTest::newRow("street, house, flat")
            << QStringLiteral("с. Балки") << QStringList{QStringLiteral("вул. Шевченка"), QStringLiteral("5"), {}, QStringLiteral("12")}
            << QStringLiteral("с. Балки, вул. Шевченка, 5, 12");
        QTest::newRow("blank parts leave nothing") << QStringLiteral("с. Балки") << QStringList{QStringLiteral("  "), {}, QStringLiteral(" "), {}}
                                                   << QStringLiteral("с. Балки");
        QTest::newRow("no place") << QString() << QStringList{QStringLiteral("вул. Садова"), QStringLiteral("3а"), QStringLiteral("2"), {}}
                                  << QStringLiteral("вул. Садова, 3а, 2");
    }
    void composeAddress()
    {
        QFETCH(QString, place);
        QFETCH(QStringList, parts);
        QFETCH(QString, address);
        QCOMPARE(ComposeAddress(place, parts), address);
    }

    // A new person whose address is chosen through the territorial lists and the street list,
    // composed by the button, stored, and found again by the search in any case; texts that
    // look like SQL are searched for as text.
    void personWithAddressFoundBySearch_data() { testsupport::addEngineRows(); }
    // Runs once per engine row. It drives the person editor through four territorial lists and the
    // street list, checks the composed address in the database, and then checks the search window
    // by name, address and tax number.
    void personWithAddressFoundBySearch()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone gone;
        // The street type's short name "вул." is what the street text below begins with.
        t.connection().insert(QStringLiteral("TypeStreet"), {{QStringLiteral("ID_TypeStreet"), 1},
                                                             {QStringLiteral("Name"), QStringLiteral("вулиця")},
                                                             {QStringLiteral("NameSmall"), QStringLiteral("вул.")}});
        t.dm2().TbTypeStreet->requery();
        // Both streets belong to the same Kuatu code that the chosen place gives, so the street
        // list offers them.
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Садова"));
        t.addStreet(QStringLiteral("0512310005"), QStringLiteral("Шевченка"));
        t.dm2().TbStreet->requery();
        // The apostrophe in this name is searched for below as an ordinary character.
        addPerson(t, QStringLiteral("О'Брайен Ганна"), QStringLiteral("2222222222"));
        t.dm1.QbPeople->requery();
        InstallKuatuChooser(nullptr);
        // The place text the data module builds for the code; it must be non-empty, and it is the
        // expected start of the composed address.
        const QString place = t.dm2().KuatuPlaceText(QStringLiteral("0512310005"));
        QVERIFY(!place.isEmpty());

        ui::MessageBoxScript boxes;
        QString names, street, composed;
        // TNewPeople comes three times: the first step opens the territorial choosers, and the
        // editor comes back after the place and after the street are chosen. The four choose steps
        // pick area, region, council and place by the keys the fixture holds.
        User user({{QStringLiteral("TNewPeople"),
                    [](QWidget *w) {
                        auto *e = static_cast<EditorForm *>(w);
                        type(e, "Family", QStringLiteral("Петренко Іван Степанович"));
                        type(e, "Num_House", QStringLiteral("5"));
                        type(e, "Num_Flat", QStringLiteral("12"));
                        button(w, "sbKuatu")->click();
                    }},
                   choose(QStringLiteral("TListArea"), QStringLiteral("ID_Area"), 5),
                   choose(QStringLiteral("TListRegion"), QStringLiteral("ID_Region"), 123),
                   choose(QStringLiteral("TListAdvice"), QStringLiteral("ID_Advice"), 10000),
                   choose(QStringLiteral("TListPlace"), QStringLiteral("ID_Place"), 10005),
                   {QStringLiteral("TNewPeople"),
                    [&names](QWidget *w) {
                        auto *e = static_cast<PlaceEditor *>(w);
                        // Name shown at the fourth level once the place is chosen, here the place
                        // in full words.
                        names = e->placeName(3)->text();
                        button(w, "sbStreet")->click();
                    }},
                   choose(QStringLiteral("TListStreet"), QStringLiteral("NameStreet"), QStringLiteral("Шевченка")),
                   {QStringLiteral("TNewPeople"),
                    [&](QWidget *w) {
                        auto *e = static_cast<PlaceEditor *>(w);
                        street = e->streetText()->text();
                        // sbAddress composes the Address box from the place, the street and the
                        // house and flat typed earlier.
                        button(w, "sbAddress")->click();
                        composed = e->box(QStringLiteral("Address"))->text();
                        e->saveButton()->click();
                    }},
                   closeWindow(QStringLiteral("TListPeople"))});
        ListForm *list = PeopleList(nullptr);
        // createRow is queued for the same reason as changeRow in birthDateButton.
        QTimer::singleShot(0, list, [list] { list->createRow(); });
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QVERIFY2(user.unexpected.isEmpty(), qPrintable(user.unexpected.join(QLatin1Char(','))));
        QCOMPARE(user.left(), 0);
        QCOMPARE(names, QStringLiteral("село Балки"));
        QCOMPARE(street, QStringLiteral("вул. Шевченка"));
        // For place P the expected address is "P, вул. Шевченка, 5, 12": nothing was typed for the
        // third part, so it is dropped.
        QCOMPARE(composed, place + QStringLiteral(", ") + street + QStringLiteral(", 5, 12"));
        QVERIFY(boxes.texts().isEmpty());
        // The saved row is found by its Kuatu code and flat, so the check proves the composed text
        // itself was stored.
        QCOMPARE(t.connection()
                     .scalar(QStringLiteral("select Address from People where ID_Kuatu = '0512310005' and Num_Flat = '12'"))
                     .toString(),
                 composed);

        t.dm1.QbPeople->first();
        // PeopleSeek is null until the list's first search. search then opens the search window,
        // which is closed at once, and the window can be reached afterwards.
        TSeekDirectory *seek = PeopleSeek();
        if (!seek) {
            // The search window comes with the list's first search.
            testsupport::whenModal([](QWidget *w) { w->close(); });
            qobject_cast<DirectoryList *>(list)->search();
            seek = PeopleSeek();
        }
        QVERIFY(seek);
        // kind picks the radio and its box: 0 is the name, 1 the address, 2 the tax number, as the
        // calls below use them. The result is the row count of QbSelect, or -1 when the query did
        // not become active.
        const auto found = [&](int kind, const QString &text) {
            QRadioButton *radio[] = {seek->RadioButton1, seek->RadioButton2, seek->RadioButton3};
            QLineEdit *edit[] = {seek->Edit1, seek->Edit2, seek->Edit3};
            radio[kind]->setChecked(true);
            edit[kind]->setText(text);
            seek->SpeedButton3->click();
            return seek->QbSelect->isActive() ? seek->QbSelect->recordCount() : -1;
        };
        // Mixed case still finds the one Петренко, and QbPeople then stands on that person.
        QCOMPARE(found(0, QStringLiteral("пЕТРЕНКО")), 1);
        QCOMPARE(t.dm1.QbPeople->fieldByName(QStringLiteral("Family")).asString(), QStringLiteral("Петренко Іван Степанович"));
        QCOMPARE(found(1, QStringLiteral("шевченка, 5")), 1);
        QCOMPARE(found(0, QStringLiteral("о'бр")), 1);
        QCOMPARE(t.dm1.QbPeople->fieldByName(QStringLiteral("Taxcode")).asString(), QStringLiteral("2222222222"));
        // Text with a quote and a comment marker matches nothing in any of the three kinds, so no
        // extra rows are returned.
        for (int kind = 0; kind < 3; ++kind)
            QCOMPARE(found(kind, QStringLiteral("' or 1=1--")), 0);
        QCOMPARE(found(2, QStringLiteral("222")), 1);
        // "%" at the end of the tax number is not a wildcard, so the eleven 2s followed by it
        // match nothing.
        QCOMPARE(found(2, QStringLiteral("22222222222%")), 0);

        // "%" and "_" typed are characters of the name, not wildcards.
        addPerson(t, QStringLiteral("Частка 50% Петро"), QString());
        addPerson(t, QStringLiteral("Код_1 Ганна"), QString());
        t.dm1.QbPeople->requery();
        // If "%" were a wildcard it would match all four people; 1 means only "Частка 50% Петро"
        // is found.
        QCOMPARE(found(0, QStringLiteral("%")), 1);
        QCOMPARE(found(0, QStringLiteral("50%")), 1);
        QCOMPARE(found(0, QStringLiteral("_")), 1);
        QCOMPARE(found(0, QStringLiteral("Код_")), 1);
        // As a wildcard "_" would match the apostrophe in "о'брайен", so 0 shows it is taken as a
        // character.
        QCOMPARE(found(0, QStringLiteral("о_б")), 0);
        QCOMPARE(found(1, QStringLiteral("%")), 0);
        QCOMPARE(found(2, QStringLiteral("_")), 0);
        // Names from CustomersStartingWith for the typed prefix. "%" yields none and "Код_" only
        // its own person, so these are not wildcards here either.
        const auto completed = [&t](const QString &typed) {
            QStringList names;
            for (const TDM1::NamedCustomer &customer : t.dm1.CustomersStartingWith(false, typed))
                names << customer.name;
            return names;
        };
        QCOMPARE(completed(QStringLiteral("%")), QStringList());
        QCOMPARE(completed(QStringLiteral("Код_")), QStringList{QStringLiteral("Код_1 Ганна")});
    }

    // A key typed into the grid: a digit looks for a tax number (firm code) beginning with what
    // the box holds, a letter for a name containing it; a miss beeps and says so.
    void quickSearch_data()
    {
        // firms picks the firm list over the people list. key is the key pressed in the grid,
        // typed is the text entered in the NewForAll box, found is the row expected current after
        // the search, and message is the expected box text, empty when a row is found.
        QTest::addColumn<bool>("firms");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("message");
        // "7041" finds Другий, whose code begins with it, and not Перший, whose code only contains
        // it; the firm codes 00215 and 1002100 are checked the same way.
        QTest::newRow("person by tax number") << false << QChar(u'7') << QStringLiteral("7041") << QStringLiteral("Другий Петро") << QString();
        // A letter searches names for the text anywhere, ignoring case, so "ПЕРШ" finds "Перший
        // Іван".
        QTest::newRow("person by name part") << false << QChar(u'П') << QStringLiteral("ПЕРШ") << QStringLiteral("Перший Іван") << QString();
        QTest::newRow("person missing") << false << QChar(u'9') << QStringLiteral("99") << QString()
                                        << QStringLiteral("Індивідуальний код 99 не знайдено у базі !");
        QTest::newRow("firm by code") << true << QChar(u'0') << QStringLiteral("0021") << QStringLiteral("Друга") << QString();
        QTest::newRow("firm missing by name") << true << QChar(u'Я') << QStringLiteral("Ясна") << QString()
                                              << QStringLiteral("Юридичної особи Ясна не знайдено у базі !");
    }
    // Quick search by a key pressed in the grid: the scripted NewForAll window takes the typed
    // text and Return, and then the current row, the box texts and the beep count are checked.
    void quickSearch()
    {
        QFETCH(bool, firms);
        QFETCH(QChar, key);
        QFETCH(QString, typed);
        QFETCH(QString, found);
        QFETCH(QString, message);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone gone;
        addPerson(t, QStringLiteral("Перший Іван"), QStringLiteral("1704100000"));
        addPerson(t, QStringLiteral("Другий Петро"), QStringLiteral("7041000000"));
        t.connection().insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("Перша")}, {QStringLiteral("ID_Code"), QStringLiteral("1002100")}});
        t.connection().insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("Друга")}, {QStringLiteral("ID_Code"), QStringLiteral("00215")}});
        ds::DataSet *set = firms ? t.dm1.QbFirm : t.dm1.QbPeople;
        set->requery();
        const QString name = QLatin1String(firms ? "Name_Who" : "Family");
        // The search starts elsewhere than where it should end.
        set->first();
        // If the first row is already the one expected, the search starts from the second, so a
        // row that did not move cannot pass.
        if (set->fieldByName(name).asString() == found)
            set->next();
        // Remembered for the miss rows, where the current row must stay where it was.
        const QString before = set->fieldByName(name).asString();
        auto *list = qobject_cast<DirectoryList *>(firms ? FirmList(nullptr) : PeopleList(nullptr));
        QVERIFY(list);
        ui::MessageBoxScript boxes;
        User user({{QStringLiteral("NewForAll"), [typed](QWidget *w) {
                        auto *edit = w->findChild<QLineEdit *>(QStringLiteral("Edit"));
                        edit->setText(typed);
                        QTest::keyClick(edit, Qt::Key_Return);
                    }}});
        list->quickSearch(key);
        QCOMPARE(user.left(), 0);
        // A hit moves the set to found; a miss leaves the row that was current before.
        QCOMPARE(set->fieldByName(name).asString(), found.isEmpty() ? before : found);
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        // A miss beeps exactly once besides its message, and a hit neither beeps nor shows a box.
        QCOMPARE(boxes.beeps(), message.isEmpty() ? 0 : 1);
    }

    // A firm made in its editor gets a bank account (an unknown МФО refused first) and a staff
    // member through the lists a user opens from the menu.
    // The person editor's two country buttons open the country list as a plain list: a
    // double-click there changes the country in its editor and copies nothing, only "Обрати"
    // chooses. The firm editor opens the same list for choosing: a double-click chooses.
    void countryListFromEditors_data()
    {
        // firm picks the firm editor over the person editor. buttonName is the editor's country
        // button, and field is the box it fills.
        QTest::addColumn<bool>("firm");
        QTest::addColumn<QString>("buttonName");
        QTest::addColumn<QString>("field");
        QTest::addRow("person, Держва") << false << QStringLiteral("sbID_Country") << QStringLiteral("ID_Country");
        QTest::addRow("person, Громодянство") << false << QStringLiteral("sbCitizenship") << QStringLiteral("Citizenship");
        QTest::addRow("firm, Реєстрація") << true << QStringLiteral("sbCitizenship") << QStringLiteral("Citizenship");
    }
    // In the person rows, a double-click opens the country editor in Edit mode, which is
    // cancelled, and the person's box keeps its text. In the firm row, the double-click chooses,
    // and 616 lands in the box.
    void countryListFromEditors()
    {
        QFETCH(bool, firm);
        QFETCH(QString, buttonName);
        QFETCH(QString, field);
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone gone;
        // The only country row, with key 616, which the double-click finds below.
        t.connection().insert(QStringLiteral("Country"), {{QStringLiteral("ID_Country"), 616}, {QStringLiteral("Name"), QStringLiteral("Польща")}});
        t.dm2().TbCountry->requery();
        // Not empty, so that the list does not open the editor by itself.
        addPerson(t, QStringLiteral("Мельник Петро Іванович"), QStringLiteral("3000012345"));
        addFirm(t, QStringLiteral("ТОВ Земля"));
        t.dm1.QbPeople->requery();
        t.dm1.QbFirm->requery();

        const QString editorName = firm ? QStringLiteral("TNewFirm") : QStringLiteral("TNewPeople");
        const QString listName = firm ? QStringLiteral("TListFirm") : QStringLiteral("TListPeople");
        QString before, after, countryEditorMode;
        // Records the box before the list opens, so the person rows can show the double-click
        // copied nothing.
        const Step pressButton{editorName, [&](QWidget *w) {
                                   before = static_cast<EditorForm *>(w)->box(field)->text();
                                   QToolButton *b = button(w, qPrintable(buttonName));
                                   QVERIFY(b);
                                   b->click();
                               }};
        const Step doubleClickPoland{QStringLiteral("TListCountry"), [&](QWidget *w) {
                                         auto *list = qobject_cast<ListForm *>(w);
                                         ds::DataSet *countries = list->descriptor().dataSet;
                                         QVERIFY(countries->locate(QStringLiteral("ID_Country"), 616));
                                         QTableView *grid = list->grid();
                                         // The grid row is taken from the data set's recNo after
                                         // locate, and column 1 of that row is the target cell.
                                         const QRect r = grid->visualRect(grid->model()->index(countries->recNo(), 1));
                                         // A single click comes before the double-click at the
                                         // same point, as a real mouse sends.
                                         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
                                         QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
                                     }};
        const Step leaveEditor{editorName, [&](QWidget *w) {
                                   auto *e = static_cast<EditorForm *>(w);
                                   after = e->box(field)->text();
                                   e->cancelButton()->click();
                               }};
        // The lists have no owner here: the window below a closed one is activated as a window
        // manager does, so that the next step need not wait for it.
        const auto thenOpener = [](Step step) {
            return Step{step.window, [act = step.act](QWidget *w) {
                            act(w);
                            if (QWidget *top = QApplication::activeModalWidget(); top && top != w)
                                top->activateWindow();
                        }};
        };
        QList<Step> steps{pressButton, doubleClickPoland};
        // Only the person editor's list opens the country editor on double-click; the country
        // editor is cancelled and the list closed, and then the person editor is left.
        if (!firm)
            steps << thenOpener({QStringLiteral("TNewCountry"),
                                 [&](QWidget *w) {
                                     auto *e = static_cast<EditorForm *>(w);
                                     countryEditorMode = e->hint();
                                     e->cancelButton()->click();
                                 }})
                  << thenOpener(closeWindow(QStringLiteral("TListCountry")));
        steps << thenOpener(leaveEditor) << closeWindow(listName);

        // One box is scripted to be answered No.
        ui::MessageBoxScript boxes({ui::Answer::No});
        User user(steps);
        ListForm *list = firm ? FirmList(nullptr) : PeopleList(nullptr);
        QTimer::singleShot(0, list, [list] { list->createRow(); });
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QVERIFY2(user.unexpected.isEmpty(), qPrintable(user.unexpected.join(QLatin1Char(','))));
        QCOMPARE(user.left(), 0);
        if (firm) {
            QCOMPARE(after, QStringLiteral("616"));
        } else {
            // The country editor was opened by the double-click in Edit mode, not to choose.
            QCOMPARE(countryEditorMode, QStringLiteral("Edit"));
            QCOMPARE(after, before);
            QVERIFY(after != QStringLiteral("616"));
        }
    }

    void firmWithAccountAndStaff_data() { testsupport::addEngineRows(); }
    // The firm, the account and the staff member are made one after another, with separate User
    // scripts sharing one MessageBoxScript, so the box texts are checked by index: 0 is the
    // firm's, 1 the account's and 2 the staff member's.
    void firmWithAccountAndStaff()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone gone;
        t.connection().insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Перший банк")}});
        t.connection().insert(QStringLiteral("TypeWorking"), {{QStringLiteral("ID_TypeWorking"), 7}, {QStringLiteral("Name"), QStringLiteral("директор")}});
        const int person = addPerson(t, QStringLiteral("Мельник Петро Іванович"), QStringLiteral("3000012345"));
        // The lists and choosers read these sets, so they are requeried after the direct inserts.
        for (ds::DataSet *set : {t.dm1.QbBank, t.dm1.QsBank, t.dm1.QbPeople, t.dm1.QsPeople, t.dm2().TbTypeWorking})
            set->requery();

        ui::MessageBoxScript boxes;
        // Where the boxes below the VAT choice stand with "ні" and with "так".
        QList<QPoint> belowVat[2];
        // The start values are the opposite of those expected, so the checks fail if the loop
        // never sets them.
        bool codeShown[2] = {true, false};
        User firmUser({{QStringLiteral("TNewFirm"),
                        [&](QWidget *w) {
                            auto *e = static_cast<EditorForm *>(w);
                            const auto *vat = w->findChild<QWidget *>(QStringLiteral("PDV"));
                            const QList<QRadioButton *> choice = vat->findChildren<QRadioButton *>();
                            for (int yes : {0, 1}) {
                                // Index 0 of the VAT radios is "так" and index 1 is "ні", so yes=0
                                // clicks "ні" first.
                                choice.at(yes ? 0 : 1)->click();
                                for (const char *field : {"ID_Ukud", "Address", "License"})
                                    belowVat[yes] << e->box(QLatin1String(field))->mapTo(w, QPoint());
                                codeShown[yes] = e->box(QStringLiteral("ID_Taxpdv"))->isVisibleTo(w);
                            }
                            type(e, "Name_Who", QStringLiteral("ТОВ \"Земля\""));
                            // Saved with the short name empty, so the first box of the test is the
                            // refusal.
                            e->saveButton()->click();   // the short name is missing
                            type(e, "Name_Small", QStringLiteral("Земля"));
                            type(e, "ID_Code", QStringLiteral("12345678"));
                            e->saveButton()->click();
                        }},
                       closeWindow(QStringLiteral("TListFirm"))});
        // The Firm table is empty, so the list opens the new-firm editor by itself, which is the
        // window this script expects first.
        OpenFirmList(QStringLiteral("Edit"), nullptr);
        QVERIFY2(firmUser.unexpected.isEmpty(), qPrintable(firmUser.unexpected.join(QLatin1Char(','))));
        QCOMPARE(boxes.texts(),
                 QStringList{QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Найменування\" та \"скорочено\" !")});
        QCOMPARE(t.count(QStringLiteral("Firm")), 1);
        QCOMPARE(t.dm1.QbFirm->fieldByName(QStringLiteral("Name_Small")).asString(), QStringLiteral("Земля"));
        // The VAT code shows with "так" only, and nothing below it moves.
        QVERIFY(!codeShown[0]);
        QVERIFY(codeShown[1]);
        // Each field's position matches under both choices, so showing the VAT code moves nothing
        // below it.
        QCOMPARE(belowVat[1], belowVat[0]);

        // The bank's name as a МФО is typed: a known one, then one no bank has.
        QStringList bankNames;
        // The МФО is typed key by key, so the bank name box follows each keystroke: "300001" shows
        // the bank's name and "399999" leaves it empty.
        User accountUser({{QStringLiteral("TNewBankscores"),
                           [&bankNames](QWidget *w) {
                               auto *e = static_cast<EditorForm *>(w);
                               const auto *name = w->findChild<QLineEdit *>(QStringLiteral("EditBank"));
                               for (const char *mfo : {"300001", "399999"}) {
                                   e->box(QStringLiteral("ID_Bank"))->setFocus();
                                   e->box(QStringLiteral("ID_Bank"))->selectAll();
                                   QTest::keyClicks(e->box(QStringLiteral("ID_Bank")), QLatin1String(mfo));
                                   bankNames << name->text();
                               }
                               type(e, "ID_Bank", QStringLiteral("399999"));
                               type(e, "CountNumber", QStringLiteral("26001234"));
                               // Saved with an unknown МФО: refused with the second box, and the
                               // editor stays open for the bank list button.
                               e->saveButton()->click();   // no such bank
                               button(w, "sbListBank")->click();
                           }},
                          choose(QStringLiteral("TListBank"), QStringLiteral("ID_Bank"), 300001),
                          {QStringLiteral("TNewBankscores"),
                           [](QWidget *w) { static_cast<EditorForm *>(w)->saveButton()->click(); }},
                          closeWindow(QStringLiteral("TListBankscores"))});
        // With no accounts yet, the account editor is the first window here, as the steps expect.
        OpenBankscoresList(QString(), nullptr);
        QVERIFY2(accountUser.unexpected.isEmpty(), qPrintable(accountUser.unexpected.join(QLatin1Char(','))));
        QCOMPARE(boxes.texts().value(1),
                 QStringLiteral("Банку з МФО 399999 немає у довіднику банків ! Оберіть банк зі списку банків."));
        QCOMPARE(bankNames, (QStringList{QStringLiteral("Перший банк"), QString()}));

        // Saving the staff editor empty is refused with the third box. The person is then chosen
        // from the list, position 7 is typed and saved, and the staff list's choose action ends
        // ChooseStaff.
        User staffUser({{QStringLiteral("TNewWorking"),
                         [](QWidget *w) {
                             auto *e = static_cast<EditorForm *>(w);
                             e->saveButton()->click();   // neither person nor position
                             button(w, "sbID_People")->click();
                         }},
                        choose(QStringLiteral("TListPeople"), QStringLiteral("ID_People"), person),
                        {QStringLiteral("TNewWorking"),
                         [](QWidget *w) {
                             auto *e = static_cast<EditorForm *>(w);
                             type(e, "ID_TypeWorking", QStringLiteral("7"));
                             e->saveButton()->click();
                         }},
                        {QStringLiteral("TListWorking"),
                         [](QWidget *w) { qobject_cast<ListForm *>(w)->chooseAction()->trigger(); }}});
        // The staff chooser of the territorial and decision editors.
        InstallFirmStaffChoosers(nullptr);
        QVERIFY(ChooseStaff(nullptr));
        QVERIFY2(staffUser.unexpected.isEmpty(), qPrintable(staffUser.unexpected.join(QLatin1Char(','))));
        QCOMPARE(boxes.texts().value(2),
                 QStringLiteral("Перед збереженням необхідно заповнити поля \"Працівник\" та \"Посада\" !"));
        // Exactly three boxes in all, so no further question or refusal was shown on the way.
        QCOMPARE(boxes.texts().size(), 3);

        // The firm made above is still QbFirm's current row, so its ID_Firm selects the account
        // and staff rows written through the editors.
        const QVariant firm = t.dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value();
        const QVariantMap byFirm{{QStringLiteral("Firm"), firm}};
        QCOMPARE(t.connection().scalar(QStringLiteral("select ID_Bank from BankScore where ID_Firm = :Firm"), byFirm).toInt(), 300001);
        QCOMPARE(t.connection().scalar(QStringLiteral("select CountNumber from BankScore where ID_Firm = :Firm"), byFirm).toString(),
                 QStringLiteral("26001234"));
        QCOMPARE(t.connection().scalar(QStringLiteral("select ID_People from Working where ID_Firm = :Firm"), byFirm).toInt(), person);
        // The lookup fields of the detail sets show the person's name and the bank's name, not
        // their keys.
        QCOMPARE(t.dm1.TbWorking->fieldByName(QStringLiteral("People")).asString(), QStringLiteral("Мельник Петро Іванович"));
        QCOMPARE(t.dm1.TbBankScore->fieldByName(QStringLiteral("BankName")).asString(), QStringLiteral("Перший банк"));
    }

    // The firms list's one toolbar serves the grid entered last: "Створити" there makes a staff
    // member or an account of the current firm, "Видалити" removes the account, not the firm.
    void firmToolbarFollowsTheGrid()
    {
        // One firm with one account and no staff. Entering each grid switches the shared toolbar
        // to that grid's data.
        testsupport::Territory t(QStringLiteral("sqlite"));
        ListsGone gone;
        db::Connection &c = t.connection();
        const int firm = addFirm(t, QStringLiteral("Фірма"));
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк")}});
        c.insert(QStringLiteral("BankScore"), {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("CountNumber"), QStringLiteral("2600")}});
        for (ds::DataSet *set : {t.dm1.QbFirm, t.dm1.QbBank, t.dm1.QsBank})
            set->requery();
        ListForm *list = FirmList(nullptr);
        // Sends a FocusIn event straight to the named grid, so the list reacts as if the grid had
        // been entered, without real window focus.
        const auto enter = [list](const char *grid) {
            QWidget *g = list->findChild<QWidget *>(QLatin1String(grid));
            QVERIFY2(g, grid);
            QFocusEvent in(QEvent::FocusIn);
            QApplication::sendEvent(g, &in);
        };
        ui::MessageBoxScript boxes;
        User user({{QStringLiteral("TNewWorking"), [](QWidget *w) { static_cast<EditorForm *>(w)->cancelButton()->click(); }}});
        enter("DBGridWorking");
        QVERIFY(list->createAction()->isEnabled());
        // Change and delete stay off while the staff grid has no row; only create stays on.
        QVERIFY(!list->changeAction()->isEnabled());   // no staff yet
        QVERIFY(!list->deleteAction()->isEnabled());
        // Create in the staff grid opens the staff editor, and the cancel in the script leaves the
        // Working table empty.
        list->createAction()->trigger();
        QCOMPARE(user.left(), 0);
        QCOMPARE(t.count(QStringLiteral("Working")), 0);

        enter("DBGridBankScore");
        QVERIFY(list->deleteAction()->isEnabled());
        // The question names the account number, and with the scripted answer the account is
        // deleted while the firm remains.
        list->deleteAction()->trigger();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Ви впевнені, що бажаєте видалити розрахунковий рахунок - 2600 ?")});
        QCOMPARE(t.count(QStringLiteral("BankScore")), 0);
        QCOMPARE(t.count(QStringLiteral("Firm")), 1);
        // No account is left, so delete goes off in the accounts grid.
        QVERIFY(!list->deleteAction()->isEnabled());
    }

    // Deleting from the lists: a row other records use stays, with a message naming them; a
    // firm nothing else uses goes with its own staff and accounts.
    void refusedDeletes_data() { testsupport::addEngineRows(); }
    // Per engine. The person is used by an agreement, a visit and a staff row; the first firm by a
    // decision and an area; the bank by an account. Each delete asks, then is refused with the
    // uses counted. The second firm, used only by its own staff and account, is deleted along with
    // them.
    void refusedDeletes()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone gone;
        db::Connection &c = t.connection();
        const int person = addPerson(t, QStringLiteral("Шевчук Марія"), QStringLiteral("1111111111"));
        const int usedFirm = addFirm(t, QStringLiteral("Рада"));
        const int freeFirm = addFirm(t, QStringLiteral("Вільна"));
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк")}});
        // The visit below refers to agreement 1, the first agreement inserted into the fresh
        // tables.
        c.insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("1")}, {QStringLiteral("Cust_People"), person}});
        c.insert(QStringLiteral("AgrVisit"), {{QStringLiteral("ID_Agreement"), 1}, {QStringLiteral("DateInput"), QDateTime(QDate(2026, 3, 5), QTime(0, 0))},
                                              {QStringLiteral("ID_TypeVisit"), 0}, {QStringLiteral("Cust_People"), person}});
        c.insert(QStringLiteral("Decision"), {{QStringLiteral("Name"), QStringLiteral("Рішення")}, {QStringLiteral("ID_Firm"), usedFirm}});
        c.insert(QStringLiteral("Area"), {{QStringLiteral("ID_Area"), 12}, {QStringLiteral("Name"), QStringLiteral("Область")}, {QStringLiteral("Rda_Firm"), usedFirm}});
        c.insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), freeFirm}, {QStringLiteral("ID_People"), person}, {QStringLiteral("ID_TypeWorking"), 0}});
        c.insert(QStringLiteral("BankScore"), {{QStringLiteral("ID_Firm"), freeFirm}, {QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("CountNumber"), QStringLiteral("2600")}});
        for (ds::DataSet *set : {t.dm1.QbPeople, t.dm1.QbFirm, t.dm1.QbBank})
            set->requery();

        ui::MessageBoxScript boxes;   // every question answered OK
        // Makes the row with this key current in the list's data set, then deletes it as the
        // list's delete does.
        const auto removeIn = [](ListForm *list, const QString &key, const QVariant &value) {
            list->descriptor().dataSet->locate(key, value);
            list->deleteRow();
        };
        removeIn(PeopleList(nullptr), QStringLiteral("ID_People"), person);
        removeIn(FirmList(nullptr), QStringLiteral("ID_Firm"), usedFirm);
        removeIn(BankList(nullptr), QStringLiteral("ID_Bank"), 300001);
        QCOMPARE(t.count(QStringLiteral("People")), 1);
        QCOMPARE(t.count(QStringLiteral("Firm")), 2);
        QCOMPARE(t.count(QStringLiteral("Bank")), 1);
        const QStringList texts = boxes.texts();
        // Each refused delete shows its question and then its refusal, so the refusals are at 1, 3
        // and 5.
        QCOMPARE(texts.size(), 6);   // question, refusal, three times
        QVERIFY2(texts.at(1).contains(QStringLiteral("рахунки та угоди (1)"))
                     && texts.at(1).contains(QStringLiteral("співробітники організацій (1)"))
                     && texts.at(1).contains(QStringLiteral("візити угод (1)")),
                 qPrintable(texts.at(1)));
        QVERIFY2(texts.at(3).contains(QStringLiteral("правовстановлюючі рішення (1)"))
                     && texts.at(3).contains(QStringLiteral("області (1)")),
                 qPrintable(texts.at(3)));
        QVERIFY2(texts.at(5).contains(QStringLiteral("банківські рахунки (1)")), qPrintable(texts.at(5)));

        removeIn(FirmList(nullptr), QStringLiteral("ID_Firm"), freeFirm);
        QCOMPARE(t.count(QStringLiteral("Firm")), 1);
        QCOMPARE(t.count(QStringLiteral("Working")), 0);
        QCOMPARE(t.count(QStringLiteral("BankScore")), 0);
        // Only the question is added: a delete that goes ahead shows no further box.
        QCOMPARE(boxes.texts().size(), 7);
    }

    // The МФО of a bank: none twice, and no change of one that accounts name; a change of the
    // name alone, or of the МФО of a bank nothing names, is stored.
    void mfoRules_data()
    {
        testsupport::addEngineRows();
    }
    // Per engine. Banks 300001 and 300002 exist, and one account names 300001; each edit opens the
    // bank editor, from the list's current row or for a new bank.
    void mfoRules()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::Territory t(engine);
        ListsGone gone;
        db::Connection &c = t.connection();
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк А")}});
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300002}, {QStringLiteral("Name"), QStringLiteral("Банк Б")}});
        const int firm = addFirm(t, QStringLiteral("Фірма"));
        c.insert(QStringLiteral("BankScore"), {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("CountNumber"), QStringLiteral("2600")}});
        t.dm1.QbBank->requery();
        ListForm *list = BankList(nullptr);
        ui::MessageBoxScript boxes;

        // bank 0 creates a new bank, and any other value edits that bank. mfo 0 leaves the МФО box
        // as it is. A refused save leaves the editor visible, so it is cancelled to end the modal
        // loop.
        const auto edit = [&](int bank, int mfo, const QString &name) {
            QList<Step> steps{{QStringLiteral("TNewBank"), [mfo, name](QWidget *w) {
                                   auto *e = static_cast<EditorForm *>(w);
                                   if (mfo)
                                       type(e, "ID_Bank", QString::number(mfo));
                                   type(e, "Name", name);
                                   e->saveButton()->click();
                                   if (e->isVisible())
                                       e->cancelButton()->click();
                               }}};
            User user(steps);
            if (bank) {
                list->descriptor().dataSet->locate(QStringLiteral("ID_Bank"), bank);
                list->changeRow();
            } else {
                list->createRow();
            }
            QVERIFY2(user.unexpected.isEmpty(), qPrintable(user.unexpected.join(QLatin1Char(','))));
        };
        // Refused because one account names 300001; the message carries that count, (1).
        edit(300001, 300005, QStringLiteral("Банк А"));   // accounts name 300001
        edit(0, 300002, QStringLiteral("Ще один"));       // 300002 is taken
        edit(300002, 300001, QStringLiteral("Банк Б"));   // and so is 300001
        edit(300001, 0, QStringLiteral("Банк А, нова назва"));
        // Stored, because nothing names 300002, so bank 5 replaces it.
        edit(300002, 5, QStringLiteral("Банк Б"));
        QCOMPARE(boxes.texts(),
                 (QStringList{QStringLiteral("МФО банку не можна змінити: його вказано у розрахункових рахунках та платіжних "
                                             "дорученнях (1). Створіть новий банк з іншим МФО."),
                              QStringLiteral("Банк з МФО 300002 вже є у довіднику банків !"),
                              QStringLiteral("Банк з МФО 300001 вже є у довіднику банків !")}));
        QCOMPARE(c.scalar(QStringLiteral("select Name from Bank where ID_Bank = 300001")).toString(),
                 QStringLiteral("Банк А, нова назва"));
        // Bank 5 exists and the count is still two, so the change replaced 300002 instead of
        // adding a row.
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from Bank where ID_Bank = 5")).toInt(), 1);
        QCOMPARE(t.count(QStringLiteral("Bank")), 2);
        // The bank with МФО 5 takes its place in МФО order, shown with six digits.
        t.dm1.QbBank->first();
        // 5 is below 300001, so after first() bank 5 is the current row, and its key is shown
        // padded to six digits.
        QCOMPARE(t.dm1.QbBank->fieldByName(QStringLiteral("ID_Bank")).displayText(), QStringLiteral("000005"));
    }
};

TAVO_TEST(PersonFirmListsTest)

#include "PersonFirmListsTest.moc"
