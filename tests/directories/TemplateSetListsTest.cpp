// The document-set and work-schedule template windows driven as a user does (TAVO_NEEDS_PGSQL
// for the delete's transaction): a template made through its editor, its items made, changed,
// typed into and deleted through the kind lists, and a template deleted with its items.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolBar>

#include "ModalScript.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "directories/SimpleLists.h"
#include "directories/TemplateSetLists.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;
using testsupport::ModalScript;

namespace {

// The table names and captions of one twin, as the tests look at them.
struct Names {
    TemplateSet set;
    // table is the template table and items its item table, which points back through key;
    // kindTable and kindKey name the kind catalog, itemName is the item column holding the kind's
    // name, and listName, editorName and kindList are the window names given to ModalScript.
    QString table, items, key, kindTable, kindKey, itemName, listName, editorName, kindList;
};

// Builds the names for one twin in field order: the work-schedule names when works is true, the
// document-set names otherwise.
Names names(bool works)
{
    if (works)
        return {TemplateSet::Works, QStringLiteral("ListWork"), QStringLiteral("ListWorkLnk"), QStringLiteral("ID_ListWork"),
                QStringLiteral("TypeWork"), QStringLiteral("ID_TypeWork"), QStringLiteral("NameWork"),
                QStringLiteral("TListWork"), QStringLiteral("TNewWork"), QStringLiteral("TListTypeWork")};
    return {TemplateSet::Documents, QStringLiteral("ListDoc"), QStringLiteral("ListDocLnk"), QStringLiteral("ID_ListDoc"),
            QStringLiteral("TypeBlank"), QStringLiteral("ID_TypeBlank"), QStringLiteral("NameBlank"),
            QStringLiteral("TListDoc"), QStringLiteral("TNewDoc"), QStringLiteral("TListTypeBlank")};
}

// A fixture holding one agreement subject, one person and two kinds, 71 and 72, in the twin's kind
// table, with the shared data sets read again so that combos and lists show these rows.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine, const Names &n) : BusinessModules(engine), n(n)
    {
        subject = connection().insert(QStringLiteral("TypeAgreement"), {{QStringLiteral("Name"), QStringLiteral("Технічна документація")}},
                                      QStringLiteral("ID_TypeAgreement")).toLongLong();
        person = connection().insert(QStringLiteral("TypeUser"), {{QStringLiteral("Name"), QStringLiteral("Громадянин")}},
                                     QStringLiteral("ID_TypeUser")).toLongLong();
        // The kind ids are fixed so that tests can compare a stored item's kind key against 72,
        // which is "Довідка про склад сім'ї".
        for (const auto &[id, name] : {std::pair{71, "Паспорт"}, std::pair{72, "Довідка про склад сім'ї"}})
            connection().insert(n.kindTable, {{n.kindKey, id}, {QStringLiteral("Name"), QString::fromUtf8(name)}});
        // These data sets were read before the inserts above, so each one must requery to see the
        // new rows.
        for (DataSet *set : {DM2()->TbTypeAgreement, DM2()->TbTypeUser, DM2()->TbTypeBlank, DM2()->TbTypeWork})
            set->requery();
    }
    // This body runs before the base fixture's destructor, so the list windows go before the data
    // modules their data sets belong to.
    ~Modules()
    {
        DestroyTemplateSetLists();
        DestroySimpleLists();
    }
    // A stored template with items of the given kinds, the data sets read again.
    qint64 storedTemplate(const QString &name, const QList<int> &kinds)
    {
        // Subject, person and name are the three fields the editor demands, so a row made this way
        // counts as a complete template.
        const qint64 id = connection().insert(n.table, {{QStringLiteral("Name"), name}, {QStringLiteral("ID_TypeAgreement"), subject},
                                                        {QStringLiteral("ID_TypeUser"), person}},
                                              n.key).toLongLong();
        for (int kind : kinds) {
            // Number comes from the whole item table, not from this template alone, so numbers run
            // on across templates: storing {71} and then {71, 72} gives items 1, 2 and 3.
            const int number = connection().scalar(QStringLiteral("select coalesce(max(Number), 0) + 1 from ") + n.items).toInt();
            connection().insert(n.items, {{n.key, id}, {n.kindKey, kind}, {QStringLiteral("Number"), number},
                                          {n.itemName, QStringLiteral("Вид %1").arg(kind)}});
        }
        // Both template lists are read again whichever twin is in use, so the new row is found by
        // locate and by the list windows.
        for (DataSet *set : {dm1.QbListDoc, dm1.QbListWork})
            set->requery();
        return id;
    }
    // Returns the first value of the query's first row as an int. The tests also use it for plain
    // selects, such as reading a kind key.
    int count(const QString &sql) { return connection().scalar(sql).toInt(); }
    Names n;
    qint64 subject = 0, person = 0;
};

// Picks the row showing text and also emits activated. setCurrentIndex alone does not emit
// activated, and that signal is what a user's choice raises. A QVERIFY2 failure here returns only
// from this helper.
void chooseInCombo(QWidget *editor, const char *field, const QString &text)
{
    auto *combo = editor->findChild<QComboBox *>(QLatin1String(field));
    QVERIFY2(combo, field);
    const int i = combo->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    combo->setCurrentIndex(i);
    Q_EMIT combo->activated(i);
}

// Double-clicks the row that shows text in the window's grid, and fails if no such row is found.
void pickRow(QWidget *window, const QString &text)
{
    QVERIFY2(testsupport::doubleClickRowShowing(window, text), qPrintable(text));
}

// Looks through the actions of the list's toolbar and returns the first one whose text matches, or
// nullptr if none does.
QAction *action(QWidget *list, const QString &text)
{
    for (QAction *a : list->findChild<QToolBar *>()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

}  // namespace

class TemplateSetListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // From the menu on an empty catalog: the editor opens first, refuses a template without its
    // three fields with the one message, stores a complete one; a double-click then opens its
    // items, whose empty list opens the kind list at once; an item is made, changed to another
    // kind (code and name both), its term typed into the grid (works), and deleted unasked.
    void templateAndItemsThroughWindows_data()
    {
        // Each row runs the whole scenario for one twin: documents first, then works.
        QTest::addColumn<bool>("works");
        QTest::addRow("documents") << false;
        QTest::addRow("works") << true;
    }
    void templateAndItemsThroughWindows()
    {
        QFETCH(bool, works);
        const Names n = names(works);
        Modules m(QStringLiteral("sqlite"), n);
        // Handlers are added in the order their windows are expected to open. The kind list, the
        // item list and the template list each appear twice, for their successive openings.
        ModalScript script;
        // Records the text of every message box shown during the test. No answers are scripted
        // here.
        ui::MessageBoxScript boxes;
        QStringList refused;
        QString createCaption;
        script.add(n.editorName, [&](QWidget *w) {
            auto *editor = static_cast<EditorForm *>(w);
            createCaption = editor->windowTitle();
            chooseInCombo(editor, "ID_TypeAgreement", QStringLiteral("Технічна документація"));
            // The name is blank and no person is chosen, so this first save must be refused;
            // refused keeps the texts shown up to that point.
            editor->findChild<QPlainTextEdit *>(QStringLiteral("Name"))->setPlainText(QStringLiteral("   "));
            editor->saveButton()->click();
            refused = boxes.texts();
            chooseInCombo(editor, "ID_TypeUser", QStringLiteral("Громадянин"));
            editor->findChild<QPlainTextEdit *>(QStringLiteral("Name"))->setPlainText(QStringLiteral("Приватизація"));
            editor->saveButton()->click();
        });
        // The template list opens after the editor stores the template; opened from the menu, a
        // double-click opens that template's items.
        script.add(n.listName, [&](QWidget *w) { pickRow(w, QStringLiteral("Приватизація")); });
        // The items list is empty, so the kind list comes up at once; picking Паспорт (71) makes
        // the first item.
        script.add(n.kindList, [](QWidget *w) { pickRow(w, QStringLiteral("Паспорт")); });
        QString stripName;
        int storedBeforeChange = 0;
        // storedBeforeChange must read 1 here: the item is already in the table before its kind is
        // changed. The change command then opens the kind list again.
        script.add(n.listName + QStringLiteral("Lnk"), [&](QWidget *w) {
            stripName = w->findChild<QLineEdit *>(QStringLiteral("edListName"))->text();
            storedBeforeChange = m.count(QStringLiteral("select count(*) from ") + n.items);
            static_cast<ListForm *>(w)->changeAction()->trigger();
        });
        script.add(n.kindList, [](QWidget *w) { pickRow(w, QStringLiteral("Довідка про склад сім'ї")); });
        script.add(n.listName + QStringLiteral("Lnk"), [&, works](QWidget *w) {
            auto *list = static_cast<ListForm *>(w);
            if (works) {
                QTableView *grid = list->grid();
                // Column 1 is the term. Typing "1" on the current cell opens its editor with that
                // character, "4" goes into the editor found as the viewport's direct child, and
                // Return commits 14.
                const QModelIndex term = grid->model()->index(0, 1);
                grid->setCurrentIndex(term);
                grid->setFocus();
                QTest::keyClick(grid, Qt::Key_1);
                // The cell's editor, as the keyboard reaches it.
                auto *cell = grid->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
                QVERIFY(cell);
                QTest::keyClick(cell, Qt::Key_4);
                QTest::keyClick(cell, Qt::Key_Return);
                // QTRY_COMPARE polls until the committed value reaches the row's field, because
                // the commit is not synchronous with the keypress.
                QTRY_COMPARE(list->descriptor().dataSet->fieldByName(QStringLiteral("Termin")).asInteger(), 14);
                // Enter leaves the typed term pending in the row; closing the list stores it.
            }
            list->close();
        });
        // Closing the template list ends OpenTemplateSetList, and the checks below run after that.
        script.add(n.listName, [](QWidget *w) { w->close(); });

        OpenTemplateSetList(n.set, nullptr);
        // A timeout means some expected window never opened, so the rest of the script did not
        // run.
        QVERIFY(!script.timedOut());
        QCOMPARE(createCaption, works ? QStringLiteral("Створення шаблону графіка робіт") : QStringLiteral("Створення шаблону документів"));
        // Only one box is expected across both saves, and it names all three required fields.
        QCOMPARE(refused, QStringList{QStringLiteral("Перед збереженням необхідно заповнити поля \"Предмет договору\", \"Особа\" та \"Назва\" !")});
        QCOMPARE(m.count(QStringLiteral("select count(*) from ") + n.table), 1);
        QCOMPARE(m.connection().scalar(QStringLiteral("select Name from ") + n.table).toString(), QStringLiteral("Приватизація"));
        QCOMPARE(m.connection().scalar(QStringLiteral("select ID_TypeAgreement from ") + n.table).toLongLong(), m.subject);
        QCOMPARE(m.connection().scalar(QStringLiteral("select ID_TypeUser from ") + n.table).toLongLong(), m.person);
        QCOMPARE(stripName, QStringLiteral("Приватизація"));
        QCOMPARE(storedBeforeChange, 1);
        QCOMPARE(m.count(QStringLiteral("select count(*) from ") + n.items), 1);
        // This selects the item's kind key rather than counting rows; 72 proves that the change
        // took effect.
        QCOMPARE(m.count(QStringLiteral("select %1 from %2").arg(n.kindKey, n.items)), 72);
        QCOMPARE(m.connection().scalar(QStringLiteral("select %1 from %2").arg(n.itemName, n.items)).toString(),
                 QStringLiteral("Довідка про склад сім'ї"));
        // The item's key must equal the template's, so the item belongs to the template that was
        // just made.
        QCOMPARE(m.connection().scalar(QStringLiteral("select %1 from %2").arg(n.key, n.items)),
                 m.connection().scalar(QStringLiteral("select %1 from %2").arg(n.key, n.table)));
        if (works)
            QCOMPARE(m.count(QStringLiteral("select Termin from ListWorkLnk")), 14);

        // Deleting an item asks nothing; on an empty list the command does nothing.
        ListForm *items = TemplateSetItemList(n.set);
        ModalScript again;
        again.add(n.listName + QStringLiteral("Lnk"), [&](QWidget *w) {
            auto *list = static_cast<ListForm *>(w);
            list->deleteAction()->trigger();
            list->deleteAction()->trigger();
            list->close();
        });
        items->exec();
        QVERIFY(!again.timedOut());
        QCOMPARE(m.count(QStringLiteral("select count(*) from ") + n.items), 0);
        QCOMPARE(boxes.texts().size(), 1);
    }

    // A double-click on a template chooses it for a caller that selects; from the menu it opens
    // the items instead ("Документи" does the same), and the list answers "Cancel".
    void doubleClickByMode()
    {
        const Names n = names(false);
        Modules m(QStringLiteral("sqlite"), n);
        // Each template gets one item: Відведення of kind 71 and Приватизація of kind 72.
        m.storedTemplate(QStringLiteral("Відведення"), {71});
        m.storedTemplate(QStringLiteral("Приватизація"), {72});
        ModalScript script;
        script.add(n.listName, [](QWidget *w) { pickRow(w, QStringLiteral("Приватизація")); });
        // Only the template list is scripted here, so choosing opens no items window. The items
        // data set is then positioned on the chosen template's item, whose kind is 72.
        QVERIFY(ChooseTemplateSet(n.set, nullptr));
        QCOMPARE(m.dm1.TbListDocLnk->fieldByName(QStringLiteral("ID_TypeBlank")).asInteger(), 72);

        QStringList itemsOf;
        const auto readItems = [&](QWidget *w) {
            itemsOf << w->findChild<QLineEdit *>(QStringLiteral("edListName"))->text();
            w->close();
        };
        // With the hint "Edit" the double-click opens the items, and edListName shows Відведення.
        // The "Документи" action then opens the items of the same current row, so both readings
        // match.
        script.add(n.listName, [](QWidget *w) { pickRow(w, QStringLiteral("Відведення")); });
        script.add(QStringLiteral("TListDocLnk"), readItems);
        script.add(n.listName, [](QWidget *w) {
            QAction *items = action(w, QStringLiteral("Документи"));
            QVERIFY(items);
            items->trigger();
        });
        script.add(QStringLiteral("TListDocLnk"), readItems);
        script.add(n.listName, [](QWidget *w) { w->close(); });
        ListForm *list = TemplateSetList(n.set);
        list->setHint(QStringLiteral("Edit"));
        list->exec();
        QVERIFY(!script.timedOut());
        QCOMPARE(itemsOf, (QStringList{QStringLiteral("Відведення"), QStringLiteral("Відведення")}));
        QCOMPARE(list->hint(), QStringLiteral("Cancel"));
    }

    // "Видалити" after its question deletes the template with its items and leaves the other
    // templates' items; a failure after the items went takes the whole delete back.
    void deleteTakesItemsInOneTransaction_data()
    {
        // The loops below make eight rows: two engines times two twins times failing or not.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("works");
        QTest::addColumn<bool>("fail");
        for (const char *engine : {"sqlite", "pgsql"})
            for (const bool works : {false, true})
                for (const bool fail : {false, true})
                    QTest::addRow("%s %s %s", engine, works ? "works" : "documents", fail ? "failing" : "stored")
                        << QString::fromLatin1(engine) << works << fail;
    }
    void deleteTakesItemsInOneTransaction()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, works);
        QFETCH(bool, fail);
        const Names n = names(works);
        Modules m(engine, n);
        // kept gets one item (Number 1) and gone gets two (Numbers 2 and 3), so counts taken per
        // template show what the delete touched.
        const qint64 kept = m.storedTemplate(QStringLiteral("Відведення"), {71});
        const qint64 gone = m.storedTemplate(QStringLiteral("Приватизація"), {71, 72});
        DataSet *templates = works ? m.dm1.QbListWork : m.dm1.QbListDoc;
        // The original handler is kept so that it can be restored. The failing wrapper calls it
        // first and throws only after that, so the failure comes after the handler's own work.
        const DataSet::Event original = templates->beforeDelete;
        if (fail)
            templates->beforeDelete = [original](DataSet &set) {
                original(set);
                throw ds::DataSetError(QStringLiteral("збій"));
            };
        ListForm *list = TemplateSetList(n.set);
        // Moves the current row to gone, so the delete command acts on that template.
        QVERIFY(templates->locate(n.key, gone));
        // Answers Ok to the confirmation question, so the delete goes ahead.
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        list->deleteAction()->trigger();
        // The handler is restored before any checks run, so nothing after the delete sees the
        // throwing wrapper.
        templates->beforeDelete = original;
        const QString question = works ? QStringLiteral("Вы впевнені, що бажаєте видалити шалон графіку робіт - Приватизація ?")
                                       : QStringLiteral("Вы впевнені, що бажаєте видалити шалон документів - Приватизація ?");
        QCOMPARE(boxes.texts().value(0), question);
        const auto items = [&](qint64 id) {
            return m.count(QStringLiteral("select count(*) from %1 where %2 = %3").arg(n.items, n.key).arg(id));
        };
        QCOMPARE(items(kept), 1);
        // On failure both of gone's items and its template row survive, and a second box appears
        // after the question.
        QCOMPARE(items(gone), fail ? 2 : 0);
        QCOMPARE(m.count(QStringLiteral("select count(*) from %1 where %2 = %3").arg(n.table, n.key).arg(gone)), fail ? 1 : 0);
        QCOMPARE(boxes.texts().size(), fail ? 2 : 1);
        // The items list shows what the database holds.
        QCOMPARE(templates->locate(n.key, gone), fail);
        if (fail)
            QCOMPARE((works ? m.dm1.TbListWorkLnk : m.dm1.TbListDocLnk)->recordCount(), 2);
    }
};

TAVO_TEST(TemplateSetListsTest)

#include "TemplateSetListsTest.moc"
