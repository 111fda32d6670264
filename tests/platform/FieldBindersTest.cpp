// Widgets bound to fields of a data set on SQLite: what they show, when they write.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>

#include "TestDatabases.h"
#include "TestRegistry.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"

using ds::DataSet;
using ds::FieldDef;

namespace {

// Types text as keystrokes (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes out as a press and a release with Qt::Key_unknown and the character as
    // the event text, so the widget reacts only to the text. Focus and cursor are left as they
    // are, and callers place the cursor first, for example with end(false).
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Three invoices and the firms they name; a form with one widget of each kind.
struct Form {
    // Members are initialised in declaration order: tdb, then c opened from it, then the widgets
    // and group. They are destroyed in reverse, so group goes first, then window with its child
    // widgets, then the data sets, then the connection and the database.
    testsupport::TestDatabase tdb{QStringLiteral("sqlite")};
    std::unique_ptr<db::Connection> c = tdb.open();
    // Both data sets are created in the constructor rather than here, so that beforeOpen can reach
    // agr after its fields are added and before it opens.
    std::unique_ptr<DataSet> agr;
    std::unique_ptr<DataSet> firms;

    // The window is the parent of every widget below, so the raw pointers are deleted with it and
    // nothing else owns them.
    QWidget window;
    QLineEdit *name = new QLineEdit(&window);
    QLineEdit *summ = new QLineEdit(&window);
    QPlainTextEdit *note = new QPlainTextEdit(&window);
    QCheckBox *paid = new QCheckBox(QStringLiteral("Оплачено"), &window);   // 1 / 0
    QCheckBox *flag = new QCheckBox(QStringLiteral("Прапорець"), &window);  // "T" / "F"
    QCheckBox *done = new QCheckBox(QStringLiteral("Виконано"), &window);   // true / false
    // The buttons are added out of value order (10, 0, 5), so a button's position never equals the
    // value it stands for.
    QRadioButton *radio10 = new QRadioButton(QStringLiteral("десять"), &window);
    QRadioButton *radio0 = new QRadioButton(QStringLiteral("нуль"), &window);
    QRadioButton *radio5 = new QRadioButton(QStringLiteral("п'ять"), &window);
    QComboBox *firmCombo = new QComboBox(&window);
    QListWidget *firmList = new QListWidget(&window);
    // With the date unticked, the editor still shows a date; the tests expect today's date there.
    ds::CheckDateEdit *date = new ds::CheckDateEdit(&window);
    // The constructor registers ten binders in this group: two line edits, one memo, three check
    // boxes, one radio group, one look-up combo, one look-up list and one date edit.
    // showsTheCurrentRecord checks that count.
    ds::BinderGroup group;
    // Collects every message the group's error handler receives. The tests compare it with an
    // empty list to show that nothing was refused.
    QStringList errors;

    // beforeOpen runs once, after all agr fields are defined and before agr->open(). Tests use it
    // to set read-only flags, a beforeEdit hook or a display format.
    explicit Form(const std::function<void(DataSet &)> &beforeOpen = {})
    {
        // On a fresh SQLite table with AUTOINCREMENT, the three Agr rows get IDs 1, 2 and 3. The
        // tests rely on this when they read a row back as record + 1.
        c->exec(QStringLiteral("CREATE TABLE Agr (ID INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(20), Note TEXT, "
                               "Summ FLOAT, Paid INTEGER, Flag VARCHAR(1), Done BOOLEAN, AreaShow INTEGER, "
                               "ID_Firm INTEGER, Score_Date DATETIME)"));
        c->exec(QStringLiteral("CREATE TABLE Firm (ID_Firm INTEGER PRIMARY KEY, Name_Small VARCHAR(30))"));
        // The firm keys 7, 3 and 9 are deliberately not in name order, so the row a look-up shows
        // can be told apart from the key it stores.
        c->exec(QStringLiteral("INSERT INTO Firm VALUES (7, 'Альфа'), (3, 'Бета'), (9, 'Гамма')"));
        // Record 1 fills every column. Score_Date is bound through the :d parameter as midnight on
        // 2009-03-05, so a time-of-day view of it reads "00:00".
        c->exec(QStringLiteral("INSERT INTO Agr (Name, Note, Summ, Paid, Flag, Done, AreaShow, ID_Firm, Score_Date) "
                               "VALUES ('Перший', 'нотатка 1', 12.5, 1, 'T', 1, 5, 3, :d)"),
                {{QStringLiteral("d"), QDateTime(QDate(2009, 3, 5), QTime(0, 0))}});
        // Record 2 leaves Note and Score_Date null. It has AreaShow 0, shown by the second button,
        // and firm 9, the third look-up row.
        c->exec(QStringLiteral("INSERT INTO Agr (Name, Summ, Paid, Flag, Done, AreaShow, ID_Firm) "
                               "VALUES ('Другий', 1000, 0, 'F', 0, 0, 9)"));
        // Record 3 has AreaShow 1, which no radio button stands for, and firm 99, which Firm does
        // not contain. Every other column except Name is null.
        c->exec(QStringLiteral("INSERT INTO Agr (Name, AreaShow, ID_Firm) VALUES ('Третій', 1, 99)"));

        firms = std::make_unique<DataSet>(QStringLiteral("TbFirm"));
        firms->setConnection(c.get());
        firms->setTable(QStringLiteral("Firm"), QStringLiteral("Name_Small"));
        firms->setKeyFields({QStringLiteral("ID_Firm")});
        firms->addField(FieldDef::integer(QStringLiteral("ID_Firm")));
        firms->addField(FieldDef::string(QStringLiteral("Name_Small"), 30));
        firms->addField(FieldDef::string(QStringLiteral("NameFull"), 40).calculated());
        // NameFull is a calculated field that is not in the Firm table. It joins the short name
        // and the key, so 'Бета' with key 3 becomes "Бета (3)", the text the combo and list show.
        firms->onCalcFields = [](DataSet &d) {
            d[QStringLiteral("NameFull")].setValue(d[QStringLiteral("Name_Small")].asString() + QStringLiteral(" (")
                                                   + d[QStringLiteral("ID_Firm")].asString() + QStringLiteral(")"));
        };
        // The firm data set is opened before agr, so both are open when the binders below attach
        // to them.
        firms->open();

        agr = std::make_unique<DataSet>(QStringLiteral("TbAgr"));
        agr->setConnection(c.get());
        agr->setTable(QStringLiteral("Agr"), QStringLiteral("ID"));
        agr->setIdentityField(QStringLiteral("ID"));
        agr->addField(FieldDef::autoInc(QStringLiteral("ID")));
        agr->addField(FieldDef::string(QStringLiteral("Name"), 20));
        agr->addField(FieldDef::memo(QStringLiteral("Note")));
        agr->addField(FieldDef::floating(QStringLiteral("Summ")));
        agr->addField(FieldDef::integer(QStringLiteral("Paid")));
        agr->addField(FieldDef::string(QStringLiteral("Flag"), 1));
        agr->addField(FieldDef::boolean(QStringLiteral("Done")));
        agr->addField(FieldDef::integer(QStringLiteral("AreaShow")));
        agr->addField(FieldDef::integer(QStringLiteral("ID_Firm")));
        agr->addField(FieldDef::dateTime(QStringLiteral("Score_Date")));
        // The hook runs only when given, since a default-constructed std::function is empty.
        if (beforeOpen)
            beforeOpen(*agr);
        agr->open();

        // Every widget is placed in one vertical layout of the window, so each one has a visible
        // area when the window is shown and mouse clicks can land on it.
        auto *layout = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{name, summ, note, paid, flag, done, radio10, radio0, radio5,
                                                           firmCombo, firmList, date})
            layout->addWidget(w);
        // The lambda captures this, so errors must outlive the group. Members are destroyed in
        // reverse order, so group goes before errors.
        group.setErrorHandler([this](const QString &m) { errors << m; });
        group.lineEdit(name, *agr, QStringLiteral("Name"));
        group.lineEdit(summ, *agr, QStringLiteral("Summ"));
        group.memo(note, *agr, QStringLiteral("Note"));
        // Each check box gets the pair of values it stores when ticked and unticked: integers for
        // Paid, one-letter strings for Flag, and booleans for Done.
        group.checkBox(paid, *agr, QStringLiteral("Paid"), 1, 0);
        group.checkBox(flag, *agr, QStringLiteral("Flag"), QStringLiteral("T"), QStringLiteral("F"));
        group.checkBox(done, *agr, QStringLiteral("Done"), true, false);
        // Each button is paired with the AreaShow value it writes. Record 1 stores 5, so the third
        // button (position 2) is the ticked one.
        group.radioGroup({{radio10, 10}, {radio0, 0}, {radio5, 5}}, *agr, QStringLiteral("AreaShow"));
        // The record's ID_Firm is matched against firms.ID_Firm, and the matching row's NameFull
        // is shown. Key 3 therefore shows "Бета (3)" at row 1.
        group.lookupCombo(firmCombo, *agr, QStringLiteral("ID_Firm"), *firms, QStringLiteral("ID_Firm"),
                          QStringLiteral("NameFull"));
        // The same field also drives a list, so the combo and the list show one choice from one
        // look-up data set.
        group.lookupList(firmList, *agr, QStringLiteral("ID_Firm"), *firms, QStringLiteral("ID_Firm"),
                         QStringLiteral("NameFull"));
        group.dateEdit(date, *agr, QStringLiteral("Score_Date"));
    }

    // The window is resized, shown, made active, and then the method waits until it is active. It
    // returns false if that never happens, and callers QVERIFY the result before sending input.
    bool show()
    {
        window.resize(400, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        return QTest::qWaitForWindowActive(&window);
    }

    // Reads the column straight from the table, not through the data set, so it shows only what a
    // post actually wrote. The default id 1 is the first record.
    QVariant stored(const QString &column, int id = 1) const
    {
        return c->scalar(QStringLiteral("SELECT %1 FROM Agr WHERE ID = %2").arg(column).arg(id));
    }

    // Returns the position of the ticked button (0 for radio10, 1 for radio0, 2 for radio5), not
    // its value, or -1 when none is ticked.
    int checkedRadio() const
    {
        const QList<QRadioButton *> buttons = {radio10, radio0, radio5};
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i]->isChecked())
                return i;
        return -1;
    }
};

// Records naming a firm and one of its accounts; the account box lists only the accounts of the
// record's firm, as an invoice's performer and the performer's account. Record 2 names an account
// of another firm (stored before the rule).
struct FirmAccount {
    testsupport::TestDatabase tdb{QStringLiteral("sqlite")};
    std::unique_ptr<db::Connection> c = tdb.open();
    std::unique_ptr<DataSet> firms = std::make_unique<DataSet>(QStringLiteral("TbFirm"));
    std::unique_ptr<DataSet> agr = std::make_unique<DataSet>(QStringLiteral("TbAgr"));
    std::unique_ptr<DataSet> accounts = std::make_unique<DataSet>(QStringLiteral("TrAccount"));
    QWidget window;
    QComboBox *firm = new QComboBox(&window);
    QComboBox *account = new QComboBox(&window);
    ds::BinderGroup group;

    FirmAccount()
    {
        c->exec(QStringLiteral("CREATE TABLE Agr (ID INTEGER PRIMARY KEY AUTOINCREMENT, ID_Firm INTEGER, ID_Account INTEGER)"));
        c->exec(QStringLiteral("CREATE TABLE Firm (ID_Firm INTEGER PRIMARY KEY, Name_Small VARCHAR(30))"));
        c->exec(QStringLiteral("CREATE TABLE Account (ID_Account INTEGER PRIMARY KEY, ID_Firm INTEGER, CountNumber VARCHAR(20))"));
        c->exec(QStringLiteral("INSERT INTO Firm VALUES (7, 'Альфа'), (3, 'Бета')"));
        // Firm 7 owns accounts 11 and 12, and firm 3 owns only account 31. Record 1 (firm 7,
        // account 12) is therefore a consistent pair.
        c->exec(QStringLiteral("INSERT INTO Account VALUES (11, 7, '26001'), (12, 7, '26002'), (31, 3, '26003')"));
        c->exec(QStringLiteral("INSERT INTO Agr (ID_Firm, ID_Account) VALUES (7, 12), (3, 11)"));

        firms->setConnection(c.get());
        firms->setTable(QStringLiteral("Firm"), QStringLiteral("Name_Small"));
        firms->setKeyFields({QStringLiteral("ID_Firm")});
        firms->addField(FieldDef::integer(QStringLiteral("ID_Firm")));
        firms->addField(FieldDef::string(QStringLiteral("Name_Small"), 30));
        firms->open();

        agr->setConnection(c.get());
        agr->setTable(QStringLiteral("Agr"), QStringLiteral("ID"));
        agr->setIdentityField(QStringLiteral("ID"));
        agr->addField(FieldDef::autoInc(QStringLiteral("ID")));
        agr->addField(FieldDef::integer(QStringLiteral("ID_Firm")));
        agr->addField(FieldDef::integer(QStringLiteral("ID_Account")));
        agr->open();

        accounts->setConnection(c.get());
        accounts->setTable(QStringLiteral("Account"), QStringLiteral("CountNumber"));
        accounts->setKeyFields({QStringLiteral("ID_Account")});
        accounts->addField(FieldDef::integer(QStringLiteral("ID_Account")));
        accounts->addField(FieldDef::integer(QStringLiteral("ID_Firm")));
        accounts->addField(FieldDef::string(QStringLiteral("CountNumber"), 20));
        // The account rows follow the current agr record's ID_Firm. On record 1 the account combo
        // offers only 26001 and 26002.
        accounts->setMaster(agr.get(), QStringLiteral("ID_Firm"));
        // The account data set is only read here; the tests change accounts only through
        // agr.ID_Account.
        accounts->setReadOnly(true);
        accounts->open();

        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(firm);
        layout->addWidget(account);
        // Both combos write into agr: one stores the firm key, the other the account key shown by
        // its CountNumber.
        group.lookupCombo(firm, *agr, QStringLiteral("ID_Firm"), *firms, QStringLiteral("ID_Firm"), QStringLiteral("Name_Small"));
        group.lookupCombo(account, *agr, QStringLiteral("ID_Account"), *accounts, QStringLiteral("ID_Account"),
                          QStringLiteral("CountNumber"));
    }

    // Passes the ID as a bound parameter and returns a null QVariant when the record's account was
    // dropped.
    QVariant stored(qint64 id) const
    {
        return c->scalar(QStringLiteral("SELECT ID_Account FROM Agr WHERE ID = :id"), {{QStringLiteral("id"), id}});
    }
};

// A click on a check box's or radio button's indicator, as the user makes it.
void clickIndicator(QAbstractButton *button)
{
    // initFrom copies the button's rect, state and style into the option. The style then gives the
    // rectangle where it draws the indicator, and the click goes to its centre, as a user's click
    // would.
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton *>(button) != nullptr;
    const QRect r = button->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator,
                                                    &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, r.center());
}

void clickListRow(QListWidget *list, int row)
{
    // Item views take mouse input on their viewport, so the click goes there, at the centre of the
    // row's visual rectangle. The row must be visible in the shown window.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

}  // namespace

// Each slot builds its own Form or FirmAccount on a fresh SQLite database. Following QtTest's
// convention, each _data slot supplies the rows for the slot with the same name.
class FieldBindersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheCurrentRecord_data()
    {
        // Expected values per record are traced from the inserts. Record 1's 12.5 shows as "12,5",
        // AreaShow 5 gives button 2, and firm 3 gives "Бета (3)" at row 1. Record 2's AreaShow 0
        // gives button 1, and firm 9 gives row 2.
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("summ");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QList<bool>>("checks");   // paid, flag, done
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("firm");
        QTest::addColumn<int>("firmRow");
        QTest::addColumn<QDate>("date");
        QTest::newRow("first") << 0 << "Перший" << "12,5" << "нотатка 1" << QList<bool>{true, true, true} << 2
                               << "Бета (3)" << 1 << QDate(2009, 3, 5);
        QTest::newRow("second") << 1 << "Другий" << "1000" << "" << QList<bool>{false, false, false} << 1
                                << "Гамма (9)" << 2 << QDate();
        // Record 3's AreaShow 1 and firm 99 match nothing, so no button is ticked, the combo text
        // is empty and the list row is -1.
        QTest::newRow("values no widget stands for") << 2 << "Третій" << "" << "" << QList<bool>{false, false, false}
                                                     << -1 << "" << -1 << QDate();
    }
    void showsTheCurrentRecord()
    {
        QFETCH(int, record);
        QFETCH(QString, name);
        QFETCH(QString, summ);
        QFETCH(QString, note);
        QFETCH(QList<bool>, checks);
        QFETCH(int, radio);
        QFETCH(QString, firm);
        QFETCH(int, firmRow);
        QFETCH(QDate, date);
        Form f;
        // Arrive from another record, so that every widget has something to change.
        f.agr->setRecNo(record == 0 ? 1 : 0);
        // setRecNo counts records from 0, while the table IDs start at 1.
        f.agr->setRecNo(record);

        QCOMPARE(f.name->text(), name);
        QCOMPARE(f.summ->text(), summ);
        QCOMPARE(f.note->toPlainText(), note);
        QCOMPARE((QList<bool>{f.paid->isChecked(), f.flag->isChecked(), f.done->isChecked()}), checks);
        QCOMPARE(f.checkedRadio(), radio);
        QCOMPARE(f.firmCombo->currentText(), firm);
        QCOMPARE(f.firmList->currentRow(), firmRow);
        QCOMPARE(f.date->isChecked(), date.isValid());
        // An empty date shows as unticked, yet the editor still holds today's date.
        QCOMPARE(f.date->date(), date.isValid() ? date : QDate::currentDate());
        if (date.isValid())
            QCOMPARE(f.date->dateEdit()->text(), date.toString(QStringLiteral("dd.MM.yyyy")));
        QVERIFY(!f.name->isReadOnly());
        // 2 line edits + 1 memo + 3 check boxes + 1 radio group + 2 look-ups + 1 date edit = 10.
        QVERIFY(f.group.binders().size() == 10);
        for (ds::FieldBinder *b : f.group.binders())
            QVERIFY2(!b->isPending(), qPrintable(b->fieldName()));
        // Filling the widgets with the record's values must not start an edit.
        QCOMPARE(f.agr->state(), ds::State::Browse);   // showing writes nothing
    }

    // What the user does goes into the field at once, starting an edit on a browsing record.
    void userInputStartsEditAndWrites_data()
    {
        // Expected values after each action on record 1: "Перший" + "Я", and "12,5" + "5" read as
        // 12.55. The check box goes from ticked to 0. Combo Down moves from row 1 to row 2 (key
        // 9). A click on list row 0 gives key 7. Unticking the date gives null.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("typing into a line edit") << "type name" << "Name" << QVariant(QStringLiteral("ПершийЯ"));
        QTest::newRow("typing a number") << "type summ" << "Summ" << QVariant(12.55);
        QTest::newRow("typing into a memo") << "type note" << "Note" << QVariant(QStringLiteral("нотатка 1!"));
        QTest::newRow("clicking a check box") << "click paid" << "Paid" << QVariant(0);
        QTest::newRow("clicking a radio button") << "click radio" << "AreaShow" << QVariant(10);
        QTest::newRow("choosing in a combo") << "combo down" << "ID_Firm" << QVariant(9);
        QTest::newRow("clicking in a list") << "list click" << "ID_Firm" << QVariant(7);
        QTest::newRow("unticking a date") << "untick date" << "Score_Date" << QVariant();
    }
    void userInputStartsEditAndWrites()
    {
        QFETCH(QString, action);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        Form f;
        QVERIFY(f.show());
        const std::map<QString, std::function<void()>> actions = {
            {QStringLiteral("type name"), [&] { typeText(f.name, QStringLiteral("Я")); }},
            {QStringLiteral("type summ"), [&] { typeText(f.summ, QStringLiteral("5")); }},
            {QStringLiteral("type note"), [&] {
                 // typeText sends its events straight to the widget, so the memo is focused and
                 // its cursor moved to the end. Only then does "!" land after the existing text,
                 // giving "нотатка 1!".
                 f.note->setFocus();
                 QTRY_VERIFY(f.note->hasFocus());
                 f.note->moveCursor(QTextCursor::End);
                 typeText(f.note, QStringLiteral("!"));
             }},
            {QStringLiteral("click paid"), [&] { clickIndicator(f.paid); }},
            {QStringLiteral("click radio"), [&] { clickIndicator(f.radio10); }},
            {QStringLiteral("combo down"), [&] { QTest::keyClick(f.firmCombo, Qt::Key_Down); }},
            {QStringLiteral("list click"), [&] { clickListRow(f.firmList, 0); }},
            {QStringLiteral("untick date"), [&] { clickIndicator(f.date->checkBox()); }},
        };
        // Both line edits get their cursor at the end without selecting, so a typed character is
        // appended rather than replacing the text.
        f.summ->end(false);
        f.name->end(false);
        // at() throws for a name missing from the map, so a mistyped action in the data fails
        // instead of doing nothing.
        actions.at(action)();

        QCOMPARE(f.errors, QStringList());
        QCOMPARE(f.agr->state(), ds::State::Edit);
        // The values are compared as strings, so 12.55 and 0 match however the field holds them.
        // An invalid expectation stands for null.
        const QVariant now = f.agr->fieldByName(column).value();
        if (stored.isValid())
            QCOMPARE(now.toString(), stored.toString());
        else
            QVERIFY(now.isNull());
        // Nothing else waits to be written: a post (from anywhere) stores it.
        f.agr->post();
        if (stored.isValid())
            QCOMPARE(f.stored(column).toString(), stored.toString());
        else
            QVERIFY(f.stored(column).isNull());
    }

    // The "focus bounce": values the program put into the widgets reach the fields only through
    // commitEditors(), all of them, though writing one field tells every widget of a change.
    void commitEditorsWritesPendingInput()
    {
        // The widgets are set by the program here, not by key or mouse events. The asserts below
        // show that this alone neither starts an edit nor changes the field.
        Form f;
        f.name->setText(QStringLiteral("Новий"));
        f.summ->setText(QStringLiteral("7,25"));
        f.note->setPlainText(QStringLiteral("рядок 1\nрядок 2"));
        f.paid->setChecked(false);
        f.radio0->setChecked(true);
        // Combo row 0 is "Альфа (7)", so the record is expected to store firm 7. The list stays
        // unchanged.
        f.firmCombo->setCurrentIndex(0);
        f.date->setValue(QDate(2012, 7, 1));
        QCOMPARE(f.agr->state(), ds::State::Browse);
        QCOMPARE(f.agr->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Перший"));

        // This single call writes every widget's pending value into the record and starts the edit
        // that the later post stores.
        f.group.commitEditors();
        QCOMPARE(f.agr->state(), ds::State::Edit);
        f.agr->post();
        QCOMPARE(f.stored(QStringLiteral("Name")).toString(), QStringLiteral("Новий"));
        QCOMPARE(f.stored(QStringLiteral("Summ")).toDouble(), 7.25);
        QCOMPARE(f.stored(QStringLiteral("Note")).toString(), QStringLiteral("рядок 1\nрядок 2"));
        QCOMPARE(f.stored(QStringLiteral("Paid")).toInt(), 0);
        QCOMPARE(f.stored(QStringLiteral("AreaShow")).toInt(), 0);
        QCOMPARE(f.stored(QStringLiteral("ID_Firm")).toInt(), 7);
        // The date is checked through the field after the post, not as the table's raw text.
        QCOMPARE(f.agr->fieldByName(QStringLiteral("Score_Date")).asDate(), QDate(2012, 7, 1));
        for (ds::FieldBinder *b : f.group.binders())
            QVERIFY2(!b->isPending(), qPrintable(b->fieldName()));

        // Pending input belongs to its record: moving away drops it.
        f.name->setText(QStringLiteral("Загублений"));
        f.agr->next();
        // Moving to record 2 refills the line edit, so the typed "Загублений" is gone.
        // commitEditors then finds nothing to write and leaves the record browsing.
        QCOMPARE(f.name->text(), QStringLiteral("Другий"));
        f.group.commitEditors();
        QCOMPARE(f.agr->state(), ds::State::Browse);
    }

    void checkBoxStoresItsValues_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("record");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QVariant>("storedAfterClick");
        // Each row names the record, whether its box starts ticked, and what the table holds after
        // one click. A null Paid (record 3) shows unticked, so a click stores the ticked value 1.
        QTest::newRow("1/0 ticked") << "Paid" << 0 << true << QVariant(0);
        QTest::newRow("1/0 unticked") << "Paid" << 1 << false << QVariant(1);
        QTest::newRow("1/0 without value") << "Paid" << 2 << false << QVariant(1);
        QTest::newRow("T/F unticked") << "Flag" << 1 << false << QVariant(QStringLiteral("T"));
        QTest::newRow("T/F ticked") << "Flag" << 0 << true << QVariant(QStringLiteral("F"));
        QTest::newRow("true/false ticked") << "Done" << 0 << true << QVariant(0);
        QTest::newRow("true/false unticked") << "Done" << 1 << false << QVariant(1);
    }
    void checkBoxStoresItsValues()
    {
        QFETCH(QString, column);
        QFETCH(int, record);
        QFETCH(bool, checked);
        QFETCH(QVariant, storedAfterClick);
        Form f;
        // Picks the check box bound to the row's column.
        QCheckBox *box = column == QLatin1String("Paid") ? f.paid : column == QLatin1String("Flag") ? f.flag : f.done;
        f.agr->setRecNo(record);
        QCOMPARE(box->isChecked(), checked);
        clickIndicator(box);
        QCOMPARE(box->isChecked(), !checked);
        f.agr->post();
        // The post writes to row ID record + 1, since the IDs run from 1.
        QCOMPARE(f.stored(column, record + 1).toString(), storedAfterClick.toString());
    }

    void radioGroupStoresValuesNotPositions_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("checked");   // buttons stand for 10, 0, 5
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("stored");
        // "checked" and "click" are button positions, and "stored" is the value written. Clicking
        // position 1 stores 0, position 0 stores 10, and position 2 stores 5.
        QTest::newRow("stored 5: third button") << 0 << 2 << 1 << 0;
        QTest::newRow("stored 0: second button") << 1 << 1 << 0 << 10;
        QTest::newRow("stored 1: no button") << 2 << -1 << 2 << 5;
    }
    void radioGroupStoresValuesNotPositions()
    {
        QFETCH(int, record);
        QFETCH(int, checked);
        QFETCH(int, click);
        QFETCH(int, stored);
        Form f;
        f.agr->setRecNo(record);
        QCOMPARE(f.checkedRadio(), checked);
        const QList<QRadioButton *> buttons = {f.radio10, f.radio0, f.radio5};
        clickIndicator(buttons[click]);
        QCOMPARE(f.checkedRadio(), click);
        f.agr->post();
        QCOMPARE(f.stored(QStringLiteral("AreaShow"), record + 1).toInt(), stored);
    }

    void lookupStoresTheKey_data()
    {
        QTest::addColumn<bool>("list");
        QTest::newRow("combo") << false;
        QTest::newRow("list box") << true;
    }
    void lookupStoresTheKey()
    {
        QFETCH(bool, list);
        Form f;
        QVERIFY(f.show());
        // Reads the visible texts of either the list or the combo, depending on the row, so one
        // body checks both look-up widgets.
        auto items = [&] {
            QStringList out;
            for (int i = 0; i < (list ? f.firmList->count() : f.firmCombo->count()); ++i)
                out << (list ? f.firmList->item(i)->text() : f.firmCombo->itemText(i));
            return out;
        };
        auto current = [&] { return list ? f.firmList->currentRow() : f.firmCombo->currentIndex(); };
        // The look-up's rows in its order, by its (calculated) display field.
        QCOMPARE(items(), QStringList({"Альфа (7)", "Бета (3)", "Гамма (9)"}));
        // Record 1 holds firm 3, the second look-up row.
        QCOMPARE(current(), 1);   // key 3

        // Both paths move to row 2, "Гамма (9)": a click on that list row, or Down from row 1 in
        // the combo.
        if (list) {
            clickListRow(f.firmList, 2);
        } else {
            QTest::keyClick(f.firmCombo, Qt::Key_Down);
        }
        QCOMPARE(f.agr->fieldByName(QStringLiteral("ID_Firm")).asInteger(), 9);
        f.agr->post();
        QCOMPARE(f.stored(QStringLiteral("ID_Firm")).toInt(), 9);

        // A key the look-up does not have chooses nothing.
        f.agr->last();
        QCOMPARE(current(), -1);

        // The list follows the look-up data set; the choice stays on its key.
        f.agr->first();
        // A firm with key 1 is added to the look-up and the data set is read again. The widget
        // then lists four rows, and record 1's firm 9 moves to row 3.
        f.firms->append();
        f.firms->fieldByName(QStringLiteral("ID_Firm")).setValue(1);
        f.firms->fieldByName(QStringLiteral("Name_Small")).setValue(QStringLiteral("Аа"));
        f.firms->post();
        f.firms->requery();
        QCOMPARE(items(), QStringList({"Аа (1)", "Альфа (7)", "Бета (3)", "Гамма (9)"}));
        QCOMPARE(current(), 3);
        // Refreshing the look-up rows does not start an edit of agr.
        QCOMPARE(f.agr->state(), ds::State::Browse);
    }

    // The account box lists the accounts of the record's firm: when the user or the program gives
    // the record another firm, an account of the old firm, which the box cannot show, is not kept
    // in the record either. Only an edit of the firm drops it: a record merely shown keeps what it
    // stores, and a cancel brings the stored pair back.
    void choiceOfAnotherMasterGoes_data()
    {
        QTest::addColumn<QString>("act");
        QTest::addColumn<qint64>("record");      // 0: a new record with firm 7 and its account 11
        QTest::addColumn<QVariant>("stored");    // the record's account afterwards
        QTest::addColumn<QString>("shown");
        // Firm rows appear as "Альфа" (7) then "Бета" (3), so Down from "Альфа" picks firm 3.
        // Account 12 belongs to firm 7, so it is dropped and the table ends up null.
        QTest::newRow("another firm chosen in the box") << QStringLiteral("pick") << qint64(1) << QVariant() << QString();
        QTest::newRow("another firm chosen, new record") << QStringLiteral("pick") << qint64(0) << QVariant() << QString();
        QTest::newRow("another firm set by the program") << QStringLiteral("set") << qint64(1) << QVariant() << QString();
        // Setting account 31 after firm 3 gives a pair that belongs together, so it is stored and
        // shown as "26003".
        QTest::newRow("another firm with its account") << QStringLiteral("set with account") << qint64(1) << QVariant(31)
                                                       << QStringLiteral("26003");
        // Set while the record's controls were off (a bulk posting), and the list told to show its
        // rows before it read the new firm's: the account is among them once they are read.
        QTest::newRow("firm and account set before the list read them") << QStringLiteral("set unseen") << qint64(1)
                                                                          << QVariant(31) << QStringLiteral("26003");
        // Setting firm 7 again on record 1 keeps account 12 (26002).
        QTest::newRow("the same firm set again") << QStringLiteral("same") << qint64(1) << QVariant(12)
                                                 << QStringLiteral("26002");
        // Record 2 stores firm 3 with account 11, which belongs to firm 7. Only showing it keeps
        // 11 in the table while the box shows nothing.
        QTest::newRow("a stored pair only shown") << QStringLiteral("show") << qint64(2) << QVariant(11) << QString();
        // A cancel after the pick brings back firm 7 and account 12.
        QTest::newRow("another firm chosen, cancelled") << QStringLiteral("cancel") << qint64(1) << QVariant(12)
                                                        << QStringLiteral("26002");
    }
    void choiceOfAnotherMasterGoes()
    {
        QFETCH(QString, act);
        QFETCH(qint64, record);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        FirmAccount f;
        f.window.show();
        // Starts an edit only when the record is not already being edited, so successive calls
        // share one edit.
        const auto set = [&](const char *name, const QVariant &v) {
            if (!f.agr->isEditing())
                f.agr->edit();
            f.agr->fieldByName(QLatin1String(name)).setValue(v);
        };
        if (record == 0) {
            // An appended record is given firm 7 and its own account 11, so its box shows "26001".
            f.agr->append();
            set("ID_Firm", 7);
            set("ID_Account", 11);
        } else {
            QVERIFY(f.agr->locate(QStringLiteral("ID"), record));
        }
        QCOMPARE(f.account->currentText(), record == 0 ? QStringLiteral("26001") : record == 1 ? QStringLiteral("26002") : QString());
        if (act == QLatin1String("pick") || act == QLatin1String("cancel")) {
            QCOMPARE(f.firm->currentText(), QStringLiteral("Альфа"));
            QTest::keyClick(f.firm, Qt::Key_Down);
            QCOMPARE(f.agr->fieldByName(QStringLiteral("ID_Firm")).asInteger(), 3);
        } else if (act == QLatin1String("set")) {
            set("ID_Firm", 3);
        } else if (act == QLatin1String("set with account")) {
            set("ID_Firm", 3);
            set("ID_Account", 31);
        } else if (act == QLatin1String("set unseen")) {
            // The edit starts before the controls are switched off, so set() does not call edit()
            // again while they are off.
            f.agr->edit();
            f.agr->disableControls();
            set("ID_Firm", 3);
            set("ID_Account", 31);
            f.agr->enableControls();
            // Switching the account data set's controls off and on again, after agr's, is the
            // order the row comment describes. The account must still read 31 afterwards.
            f.accounts->disableControls();
            f.accounts->enableControls();
            QCOMPARE(f.agr->fieldByName(QStringLiteral("ID_Account")).asInteger(), 31);
        } else if (act == QLatin1String("same")) {
            set("ID_Firm", 7);
        }
        // Only the "show" row ends without an edit, and there the record must still be browsing.
        if (act == QLatin1String("cancel"))
            f.agr->cancel();
        else if (f.agr->isEditing())
            f.agr->post();
        else
            QCOMPARE(f.agr->state(), ds::State::Browse);
        // The ID is read from the field, so the appended record's row is also found once posted.
        const qint64 id = f.agr->fieldByName(QStringLiteral("ID")).value().toLongLong();
        const QVariant inTable = f.stored(id);
        // Null must match in both places: a null read with toLongLong() gives 0, so the second
        // compare alone would not tell null from 0.
        QCOMPARE(inTable.isNull(), !stored.isValid());
        QCOMPARE(inTable.toLongLong(), stored.toLongLong());
        QCOMPARE(f.agr->fieldByName(QStringLiteral("ID_Account")).value().isNull(), !stored.isValid());
        QCOMPARE(f.account->currentText(), shown);
    }

    void dateEditIsNullWhenUnticked_data()
    {
        QTest::addColumn<int>("record");
        QTest::addColumn<QDate>("stored");
        // Record 1 has a date, so one click unticks it and stores null. Record 2 has none, so one
        // click ticks it and stores the date the editor was showing, which is today.
        QTest::newRow("unticking a date clears it") << 0 << QDate();
        QTest::newRow("ticking an empty date stores the date shown") << 1 << QDate::currentDate();
    }
    void dateEditIsNullWhenUnticked()
    {
        QFETCH(int, record);
        QFETCH(QDate, stored);
        Form f;
        f.agr->setRecNo(record);
        clickIndicator(f.date->checkBox());
        QCOMPARE(f.date->isChecked(), stored.isValid());
        f.agr->post();
        const QVariant v = f.stored(QStringLiteral("Score_Date"), record + 1);
        if (stored.isValid()) {
            // A ticked date is checked through the field; the table is checked only for being
            // non-null.
            QCOMPARE(f.agr->fieldByName(QStringLiteral("Score_Date")).asDate(), stored);
            QVERIFY(!v.isNull());
        } else {
            QVERIFY(v.isNull());
        }
    }

    void readOnlyMakesWidgetsReadOnly_data()
    {
        // Read-only is set either on the whole data set or on exactly the five fields behind name,
        // note, paid, firmCombo and date.
        QTest::addColumn<bool>("dataSetReadOnly");
        QTest::addColumn<bool>("fieldsReadOnly");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("writable") << false << false << false;
        QTest::newRow("read-only data set") << true << false << true;
        QTest::newRow("read-only fields") << false << true << true;
    }
    void readOnlyMakesWidgetsReadOnly()
    {
        QFETCH(bool, dataSetReadOnly);
        QFETCH(bool, fieldsReadOnly);
        QFETCH(bool, readOnly);
        // The lambda captures the fetched flags by reference. It runs inside Form's constructor,
        // while they still live.
        Form f([&](DataSet &d) {
            d.setReadOnly(dataSetReadOnly);
            for (const QString &n : {QStringLiteral("Name"), QStringLiteral("Note"), QStringLiteral("Paid"),
                                     QStringLiteral("ID_Firm"), QStringLiteral("Score_Date")})
                d.fieldByName(n).setReadOnly(fieldsReadOnly);
        });
        QVERIFY(f.show());
        QCOMPARE(f.name->isReadOnly(), readOnly);
        QCOMPARE(f.note->isReadOnly(), readOnly);
        QCOMPARE(f.date->isReadOnly(), readOnly);
        // The same three inputs are tried in every row. Read-only rows must leave the record
        // browsing, Paid ticked and the combo on row 1, and writable rows must move all three.
        typeText(f.name, QStringLiteral("Я"));
        clickIndicator(f.paid);
        QTest::keyClick(f.firmCombo, Qt::Key_Down);
        QCOMPARE(f.agr->state(), readOnly ? ds::State::Browse : ds::State::Edit);
        QCOMPARE(f.paid->isChecked(), readOnly);   // record 1 is ticked
        QCOMPARE(f.firmCombo->currentIndex(), readOnly ? 1 : 2);
        // A read-only widget ignores input without reporting it.
        QCOMPARE(f.errors, QStringList());
    }

    void inputThatDoesNotReadIsReported()
    {
        Form f;
        // Half-typed, a number waits quietly; left as it is, it is reported.
        f.summ->end(false);
        // "12,5" followed by "x" gives "12,5x", which the field cannot read, yet nothing is
        // reported and the field keeps 12.5.
        typeText(f.summ, QStringLiteral("x"));
        QCOMPARE(f.errors, QStringList());
        QCOMPARE(f.agr->fieldByName(QStringLiteral("Summ")).asFloat(), 12.5);
        QTest::keyClick(f.summ, Qt::Key_Return);   // editingFinished
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors[0].contains(QStringLiteral("не є числом")), qPrintable(f.errors[0]));
        // The pending text still cannot be read, so committing throws instead of writing. The
        // widget keeps the text "12,5x".
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, f.group.commitEditors());
        QCOMPARE(f.summ->text(), QStringLiteral("12,5x"));
    }

    void refusedEditTakesTheKeystrokeBack()
    {
        // Every attempt to start an edit on agr throws here, so the first keystroke is refused.
        Form f([](DataSet &d) { d.beforeEdit = [](DataSet &) { throw ds::DataSetError(QStringLiteral("Запис заблоковано")); }; });
        f.name->end(false);
        typeText(f.name, QStringLiteral("Я"));
        QCOMPARE(f.errors, QStringList{QStringLiteral("Запис заблоковано")});
        QCOMPARE(f.agr->state(), ds::State::Browse);
        // The refusal is reported once, the record stays browsing, and the appended "Я" is removed
        // from the text.
        QCOMPARE(f.name->text(), QStringLiteral("Перший"));
    }

    // A refusal names the field as the user reads it beside the box, wherever the window put
    // that text: a label whose buddy is the box, a form row (with a button in the row), a grid
    // cell before the box, a line of widgets, and a layout that places the box only after
    // binding (the label is taken when the window shows). With no label: the field's name.
    void refusalNamesTheBoxCaption_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("named");
        // Expected names with the caption's mnemonic "&" and trailing colon removed. Other labels
        // and boxes in the same layouts belong elsewhere and must not be picked.
        QTest::newRow("buddy label") << "buddy" << "Сума за кошторисом";
        QTest::newRow("form row with a button") << "form" << "Площа, кв.м";
        QTest::newRow("grid cell before") << "grid" << "Договірна ціна";
        QTest::newRow("line of widgets") << "line" << "Відстань";
        QTest::newRow("placed after binding") << "late" << "Сума оплати";
        QTest::newRow("no caption") << "none" << "Summ";
    }

    void refusalNamesTheBoxCaption()
    {
        QFETCH(QString, place);
        QFETCH(QString, named);

        // Form supplies the data set only. A separate window and group bind a second line edit to
        // Summ, and its messages go to the local list, not to f.errors.
        Form f;
        QWidget window;
        auto *edit = new QLineEdit(&window);
        auto *button = new QToolButton(&window);
        const auto layOut = [&] {
            if (place == QLatin1String("buddy")) {
                auto *box = new QVBoxLayout(&window);
                // The buddy label sits after the box, while another label sits before it. The
                // expected name comes from the buddy.
                auto *label = new QLabel(QStringLiteral("Сума за &кошторисом:"), &window);
                label->setBuddy(edit);
                box->addWidget(new QLabel(QStringLiteral("Інший підпис"), &window));
                box->addWidget(edit);
                box->addWidget(label);
            } else if (place == QLatin1String("form") || place == QLatin1String("late")) {
                auto *form = new QFormLayout(&window);
                // The first row belongs to another line edit. The bound edit shares its row with a
                // tool button, and the row's label is expected.
                form->addRow(QStringLiteral("Номер"), new QLineEdit(&window));
                auto *row = new QHBoxLayout;
                row->addWidget(edit);
                row->addWidget(button);
                form->addRow(new QLabel(place == QLatin1String("form") ? QStringLiteral("Площа, кв.м")
                                                                       : QStringLiteral("Сума оплати"),
                                        &window),
                             row);
            } else if (place == QLatin1String("grid")) {
                auto *grid = new QGridLayout(&window);
                // "Сума ПДВ" captions the line edit in column 1. The bound edit in column 4 is
                // expected to take "Договірна ціна" from column 2, past the button in column 3.
                grid->addWidget(new QLabel(QStringLiteral("Сума ПДВ"), &window), 0, 0);
                grid->addWidget(new QLineEdit(&window), 0, 1);
                grid->addWidget(new QLabel(QStringLiteral("Договірна ціна"), &window), 0, 2);
                grid->addWidget(button, 0, 3);
                grid->addWidget(edit, 0, 4);
            } else if (place == QLatin1String("line")) {
                auto *line = new QHBoxLayout(&window);
                line->addWidget(new QLabel(QStringLiteral("Відстань"), &window));
                line->addWidget(edit);
            } else {
                auto *box = new QVBoxLayout(&window);
                box->addWidget(edit);
            }
        };
        // For "late", the layout is built and the window shown only after binding.
        if (place != QLatin1String("late"))
            layOut();
        ds::BinderGroup group;
        QStringList errors;
        group.setErrorHandler([&errors](const QString &m) { errors << m; });
        group.lineEdit(edit, *f.agr, QStringLiteral("Summ"));
        if (place == QLatin1String("late")) {
            layOut();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        // Selecting all first makes "abc" replace "12,5". Return finishes the edit, and exactly
        // one message naming the caption is expected.
        edit->selectAll();
        typeText(edit, QStringLiteral("abc"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(errors, QStringList{QStringLiteral("Поле \"%1\": \"abc\" не є числом. Введіть число.").arg(named)});
    }

    // A date-time shown as a time of day takes a typed time; it stays on the date it had, or on
    // the zero date when it had none.
    void timeBoxTakesATime_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDateTime>("stored");   // invalid: refused
        // The zero date here is 1899-12-30. A time typed into a record without a date lands on
        // that day.
        const QDate zero(1899, 12, 30);
        // Record 2 has no date, so "01:30" stores the zero date at 01:30. Record 1 keeps
        // 2009-03-05 and takes 23:59.
        QTest::newRow("hours and minutes") << 2 << "01:30" << QDateTime(zero, QTime(1, 30));
        QTest::newRow("one-digit hour, seconds") << 2 << "9:05:07" << QDateTime(zero, QTime(9, 5, 7));
        QTest::newRow("keeps the date it had") << 1 << "23:59" << QDateTime(QDate(2009, 3, 5), QTime(23, 59));
        QTest::newRow("hour 24 refused") << 2 << "24:00" << QDateTime();
        QTest::newRow("a date refused") << 2 << "05.03.2009" << QDateTime();
        QTest::newRow("letters refused") << 2 << "пів на другу" << QDateTime();
    }

    void timeBoxTakesATime()
    {
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(QDateTime, stored);

        // The display format is set before the data set opens. The box sits in a form row labelled
        // "Час", which names the field in refusals.
        Form f([](DataSet &d) { d.fieldByName(QStringLiteral("Score_Date")).setDisplayFormat(QStringLiteral("hh:mm")); });
        QWidget window;
        auto *form = new QFormLayout(&window);
        auto *edit = new QLineEdit(&window);
        form->addRow(QStringLiteral("Час"), edit);
        f.group.lineEdit(edit, *f.agr, QStringLiteral("Score_Date"));
        f.agr->locate(QStringLiteral("ID"), id);
        // Record 1's midnight shows as "00:00", and record 2's null shows as empty text.
        QCOMPARE(edit->text(), id == 1 ? QStringLiteral("00:00") : QString());
        edit->selectAll();
        typeText(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        // A refused time gives exactly one message, and the test stops before posting anything.
        if (!stored.isValid()) {
            QCOMPARE(f.errors, QStringList{QStringLiteral("Поле \"Час\": \"%1\" не є часом. Введіть час у вигляді ГГ:ХХ.").arg(typed)});
            return;
        }
        QCOMPARE(f.errors, QStringList());
        f.agr->post();
        // A requery reads the value back from the table, so the compare checks what was stored,
        // not the edited field.
        f.agr->requery();
        QCOMPARE(f.agr->fieldByName(QStringLiteral("Score_Date")).asDateTime(), stored);
        // The box shows only hours and minutes, so "9:05:07" reads back as "09:05".
        QCOMPARE(edit->text(), stored.time().toString(QStringLiteral("hh:mm")));
    }
};

TAVO_TEST(FieldBindersTest)
#include "FieldBindersTest.moc"
