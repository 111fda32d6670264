// What a new user ran into in the reference lists: editors opened from an empty list at the
// screen's corner, typing that moved the row a "Select" list then chose, raw engine messages on
// a duplicate key or a wrong number, and rows deleted while other records still used them.
// Both engines (TAVO_NEEDS_PGSQL) where the engine's own refusal is read.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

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

using testsupport::whenModal;

// Each character goes out as a press and release pair with Qt::Key_unknown and the character as
// the event text, so the widget reacts to the text alone; sendEvent delivers at once, so the text
// is handled before the next character.
void typeText(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// Selecting everything and pressing Backspace clears the box through its key handling before the
// new text is typed, so the box sees a user's edit rather than a programmatic setText.
void replaceText(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    typeText(box, text);
}

// Each test builds its own Catalog on the named engine; the destructor calls DestroySimpleLists
// when the Catalog goes out of scope at the end of the test, after the list form has been used.
struct Catalog : testsupport::BusinessModules {
    explicit Catalog(const QString &engine) : BusinessModules(engine) {}
    ~Catalog() { DestroySimpleLists(); }
    TDM2 &dm2() { return fixture.dm2(); }
    // `where` is appended as it is, so it must start with a space (as in " where ID_Country = 2");
    // the empty default counts every row of the table.
    int rows(const QString &table, const QString &where = {})
    {
        return connection().scalar(QStringLiteral("select count(*) from ") + table + where).toInt();
    }
};

}  // namespace

class ListSafeguardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An editor that opens before its (empty) list is shown stands in the middle of the screen,
    // as every list and editor does.
    void editorOfEmptyListIsCentred_data()
    {
        // kind is stored as an int because the column holds plain data, and it is cast back to
        // SimpleListKind in the test; table names the table to empty for that kind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::newRow("street kinds") << int(SimpleListKind::TypeStreet) << QStringLiteral("TypeStreet");
        QTest::newRow("place kinds") << int(SimpleListKind::TypePlace) << QStringLiteral("TypePlace");
        QTest::newRow("positions") << int(SimpleListKind::TypeWorking) << QStringLiteral("TypeWorking");
        QTest::newRow("grounds of activity") << int(SimpleListKind::TypeActivity) << QStringLiteral("TypeActivity");
        QTest::newRow("agreement states") << int(SimpleListKind::TypeAgrState) << QStringLiteral("TypeAgrState");
    }
    void editorOfEmptyListIsCentred()
    {
        QFETCH(int, kind);
        QFETCH(QString, table);
        Catalog c(QStringLiteral("sqlite"));
        // The table is emptied and the data set requeried before exec, so the list opens with no
        // rows.
        c.connection().exec(QStringLiteral("delete from ") + table);
        ListForm *list = SimpleList(SimpleListKind(kind), nullptr);
        list->descriptor().dataSet->requery();

        QPoint editorCentre, listCentre;
        bool editorFirst = false;
        // The first modal widget must be the editor, not the list, for editorFirst to hold. The
        // inner handler is set up before Cancel is clicked, so it catches the list that is shown
        // once the editor closes.
        whenModal([&](QWidget *editor) {
            editorFirst = qobject_cast<EditorForm *>(editor) != nullptr;
            editorCentre = editor->frameGeometry().center();
            whenModal([&](QWidget *shownList) {
                listCentre = shownList->frameGeometry().center();
                shownList->close();
            });
            static_cast<EditorForm *>(editor)->cancelButton()->click();
        });
        list->setHint(QStringLiteral("Edit"));
        list->exec();

        QVERIFY(editorFirst);
        // The two-pixel Manhattan tolerance allows for rounding when a frame's width or height is
        // odd, e.g. a centre at 640,401 against 640,400.
        const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
        QVERIFY2((editorCentre - screenCentre).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("editor centred at %1,%2").arg(editorCentre.x()).arg(editorCentre.y())));
        QVERIFY((listCentre - screenCentre).manhattanLength() <= 2);
    }

    // Latin letters, signs and blanks typed into a list's grid move nothing: Enter then chooses
    // the row the user was on.
    void typingKeepsTheChosenRow()
    {
        Catalog c(QStringLiteral("sqlite"));
        c.connection().exec(QStringLiteral("delete from Country"));
        // Codes 1, 2 and 3 go to Alpha, Bravo and Charlie, so typing "b" or "c" would match the
        // second or third row if typing searched the list.
        int code = 1;
        for (const char *name : {"Alpha", "Bravo", "Charlie"})
            c.connection().insert(QStringLiteral("Country"),
                                  {{QStringLiteral("ID_Country"), code++}, {QStringLiteral("Name"), QString::fromLatin1(name)}});
        ListForm *list = SimpleList(SimpleListKind::Country, nullptr);
        ds::DataSet *countries = list->descriptor().dataSet;
        countries->requery();

        whenModal([&](QWidget *) {
            QTableView *grid = list->grid();
            grid->setFocus();
            // The cursor starts on the first row, in column 1, before anything is typed.
            grid->setCurrentIndex(grid->model()->index(0, 1));
            // "b+ c" covers a Latin letter, a sign, a blank and a second letter in one run.
            typeText(grid, QStringLiteral("b+ c"));
            QTest::keyClick(grid, Qt::Key_Return);
        });
        list->setHint(QStringLiteral("Select"));
        list->exec();

        // The "Ok" hint shows that Enter chose a row, and the name "Alpha" shows that the current
        // record is still the first one.
        QCOMPARE(list->hint(), QStringLiteral("Ok"));
        QCOMPARE(countries->fieldByName(QStringLiteral("Name")).asString(), QStringLiteral("Alpha"));
    }

    // A key the table already holds and a code that is no number are told in the program's
    // language, naming the box; the editor stays open with what was typed.
    void refusedSaveNamesTheBox_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("says");
        // Each engine gets both cases. `says` holds the part of the message that differs between a
        // duplicate key and a code that is not a number.
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")}) {
            QTest::addRow("%s, duplicate code", qPrintable(engine)) << engine << QStringLiteral("1")
                                                                    << QStringLiteral("вже є");
            QTest::addRow("%s, not a number", qPrintable(engine)) << engine << QStringLiteral("1x")
                                                                  << QStringLiteral("не є числом");
        }
    }
    void refusedSaveNamesTheBox()
    {
        QFETCH(QString, engine);
        QFETCH(QString, typed);
        QFETCH(QString, says);
        TAVO_REQUIRE_ENGINE(engine);
        Catalog c(engine);
        c.connection().exec(QStringLiteral("delete from Country"));
        // Rows 1 and 2 exist, and locate puts the cursor on 2, so typing 1 as its code collides
        // with the first row's key.
        c.connection().insert(QStringLiteral("Country"), {{QStringLiteral("ID_Country"), 1}, {QStringLiteral("Name"), QStringLiteral("Австрія")}});
        c.connection().insert(QStringLiteral("Country"), {{QStringLiteral("ID_Country"), 2}, {QStringLiteral("Name"), QStringLiteral("Бельгія")}});
        ListForm *list = SimpleList(SimpleListKind::Country, nullptr);
        ds::DataSet *countries = list->descriptor().dataSet;
        countries->requery();
        QVERIFY(countries->locate(QStringLiteral("ID_Country"), 2));

        // Built without answers, the script records every message box shown while it lives;
        // answers.shown() is read after exec.
        ui::MessageBoxScript answers;
        bool editorOpenAfterSave = false;
        QString boxText;
        // The outer handler runs once the list is up and triggers the change action. The inner one
        // is set up before that trigger, so it drives the editor the action opens.
        whenModal([&](QWidget *) {
            whenModal([&](QWidget *w) {
                auto *editor = static_cast<EditorForm *>(w);
                replaceText(editor->box(QStringLiteral("ID_Country")), typed);
                editor->saveButton()->click();
                // Visibility and text are read right after the refused save, before Cancel closes
                // the editor.
                editorOpenAfterSave = editor->isVisible();
                boxText = editor->box(QStringLiteral("ID_Country"))->text();
                editor->cancelButton()->click();
                list->close();
            });
            list->changeAction()->trigger();
        });
        list->setHint(QStringLiteral("Edit"));
        list->exec();

        QCOMPARE(answers.shown().size(), 1);
        const QString text = answers.shown().first().text;
        // Either form of the field's name is accepted: the message may begin with it or contain it
        // in the genitive.
        QVERIFY2(text.startsWith(QStringLiteral("Поле \"Код держави\"")) || text.contains(QStringLiteral("поля \"Код держави\"")),
                 qPrintable(text));
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY(editorOpenAfterSave);
        QVERIFY2(boxText.endsWith(typed), qPrintable(boxText));   // "001" shows the code 1 as typed
        // Row 2 still has code 2, so the refused save wrote nothing to the table.
        QCOMPARE(c.rows(QStringLiteral("Country"), QStringLiteral(" where ID_Country = 2")), 1);
    }

    // A reference row that a record still uses stays, with a message naming what uses it; an
    // unused one goes after the usual question.
    void deleteOfUsedRowRefused_data()
    {
        QTest::addColumn<QString>("engine");
        testsupport::addEngineRows();
    }
    void deleteOfUsedRowRefused()
    {
        TAVO_ENGINE_TEST(engine);
        Catalog c(engine);
        c.connection().exec(QStringLiteral("delete from TypeAgrState"));
        // Key 1 gets an Agreement that refers to it below; key 2 has no record using it.
        for (int key : {1, 2})
            c.connection().insert(QStringLiteral("TypeAgrState"),
                                  {{QStringLiteral("ID_TypeAgrState"), key},
                                   {QStringLiteral("Name"), key == 1 ? QStringLiteral("В роботі") : QStringLiteral("Зайвий")}});
        c.connection().insert(QStringLiteral("Agreement"),
                              {{QStringLiteral("Score_Num"), QStringLiteral("5")}, {QStringLiteral("ID_TypeAgrState"), 1}},
                              QStringLiteral("ID_Agreement"));
        ListForm *list = SimpleList(SimpleListKind::TypeAgrState, nullptr);
        ds::DataSet *states = list->descriptor().dataSet;
        states->requery();

        // Four Ok answers are queued, while the count below expects exactly three boxes to be
        // shown.
        ui::MessageBoxScript answers({ui::Answer::Ok, ui::Answer::Ok, ui::Answer::Ok, ui::Answer::Ok});
        whenModal([&](QWidget *) {
            QVERIFY(states->locate(QStringLiteral("ID_TypeAgrState"), 1));
            // For key 1 the question is answered Ok and the refusal follows, so the row stays; for
            // key 2 the same Ok lets the delete go through.
            list->deleteRow();
            QVERIFY(states->locate(QStringLiteral("ID_TypeAgrState"), 2));
            list->deleteRow();
            list->close();
        });
        list->setHint(QStringLiteral("Edit"));
        list->exec();

        QCOMPARE(c.rows(QStringLiteral("TypeAgrState"), QStringLiteral(" where ID_TypeAgrState = 1")), 1);
        QCOMPARE(c.rows(QStringLiteral("TypeAgrState"), QStringLiteral(" where ID_TypeAgrState = 2")), 0);
        const QStringList texts = answers.texts();
        QCOMPARE(texts.size(), 3);   // question, refusal, question
        // The refusal names the table of records that use the row, with the count 1 from the
        // single agreement inserted above.
        QVERIFY2(texts.at(1).contains(QStringLiteral("рахунки та угоди (1)")), qPrintable(texts.at(1)));
        // The data set holds one record, so it was refreshed after the delete of row 2.
        QCOMPARE(states->recordCount(), 1);
    }
};

TAVO_TEST(ListSafeguardsTest)
#include "ListSafeguardsTest.moc"
