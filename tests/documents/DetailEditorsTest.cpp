// The agreement's visit, work-progress and document editors, opened from the agreement editor's
// tabs as a user does: the kind typed in any case links the stored kind or adds exactly one,
// the required field refuses the save, cancelling a new row leaves nothing, and adding to a new
// agreement stores the agreement first; a document set or work schedule copied from a template
// (TAVO_NEEDS_PGSQL: both engines) stores a new agreement first and adds each kind once.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ModalDriver.h"
#include "ModalScript.h"
#include "ModuleFixture.h"
#include "ShownEditor.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "documents/EdAgrDoc.h"
#include "documents/EdAgrService.h"
#include "documents/EdAgrVisit.h"
#include "documents/EdAgreement.h"
#include "directories/TemplateSetLists.h"
#include "ui/MessageBoxes.h"

namespace {

// Fixture on the given engine: every right granted, one performer firm, and in each of TypeVisit,
// TypeWork and TypeBlank a single kind with key 5 named "Консультація", the stored kind the tests
// type in another case or link from templates.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        // Sets every entry of Rights to true, so no command the tests trigger is withheld for lack
        // of a right.
        dm1.Rights.fill(true);
        // The performer firm's key is kept because every agreement these tests store or append
        // carries it in Reg_Firm.
        performer = connection()
                        .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Виконавець")},
                                                         {QStringLiteral("Name_Small"), QStringLiteral("Виконавець")}},
                                QStringLiteral("ID_Firm"))
                        .toLongLong();
        // The key column name is built from the table name, e.g. "TypeVisit" gives "ID_TypeVisit",
        // each row taking the fixed key 5 that the template items below also refer to.
        for (const char *table : {"TypeVisit", "TypeWork", "TypeBlank"})
            connection().insert(QLatin1String(table), {{QStringLiteral("ID_") + QLatin1String(table), 5},
                                                       {QStringLiteral("Name"), QStringLiteral("Консультація")}});
        // The rows went in through the connection directly, so these datasets are requeried
        // afterwards to read them; the kind tables come from DM2, the rest from dm1.
        for (ds::DataSet *set : {dm1.QbFirm, dm1.QsFirm, dm1.QbPeople, dm1.QsPeople, dm1.QbAgreement, DM2()->TbTypeVisit,
                                 DM2()->TbTypeWork, DM2()->TbTypeBlank})
            set->requery();
    }
    // First value of the query's result, used for single-number or single-text checks on the
    // stored rows.
    QVariant scalar(const QString &sql) { return connection().scalar(sql); }
    // The table name is appended to the SQL text as given, so it must be a plain table name.
    int count(const QString &table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    qint64 performer = 0;
};

// A stored agreement, current in QbAgreement and opened for editing as the register does.
qint64 storedAgreement(Modules &m)
{
    // The agreement row holds only a number and the performer; the customer fields stay empty.
    const qint64 id = m.connection()
                          .insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("1")},
                                                                {QStringLiteral("Reg_Firm"), m.performer}},
                                  QStringLiteral("ID_Agreement"))
                          .toLongLong();
    // Requeried first so the new row is in QbAgreement; locate then makes it current, and a failed
    // locate returns 0, which each caller rejects with QVERIFY.
    m.dm1.QbAgreement->requery();
    if (!m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id))
        return 0;
    // The visit, document and work datasets are requeried after the locate, with the new agreement
    // already current.
    for (ds::DataSet *set : {m.dm1.TbAgrVisit, m.dm1.TbAgrDoc, m.dm1.TbAgrService})
        set->requery();
    // Editing state here is what kindLinkedOrAddedOnce later checks is kept after a detail row is
    // saved.
    m.dm1.QbAgreement->edit();
    return id;
}

// The agreement editor, freed before the modules (its detail editors with it).
struct Editor : ShownEditor<TNewAgreement> {
    // Mode is "New" or "Edit", chosen by each test to match whether QbAgreement was appended or
    // opened by storedAgreement.
    explicit Editor(const QString &mode)
        : ShownEditor(NewAgreement(), mode, DestroyNewAgreement, &TNewAgreement::SpeedButton2Click)
    {
    }
};

// Runs `fill` on the detail editor once the command has shown it modally.
template <class Window>
void whenShown(Window *(*instance)(QWidget *), TNewAgreement *owner, std::function<void(Window *)> fill)
{
    // The lambda is armed before the command runs; once the modal editor shows, it looks the
    // editor up through instance with the agreement editor as owner, runs fill, and cancels the
    // editor if fill left it open, so the modal loop ends and the command returns.
    testsupport::whenModal([instance, owner, fill](QWidget *) {
        Window *w = instance(owner);
        fill(w);
        // A refused save leaves the editor visible; requiredRefusedAndCancelLeavesNoRow relies on
        // this Cancel to check that the row in insert is dropped.
        if (w->isVisible())
            w->btCancel->click();
    });
}

// The order matters: kindLinkedOrAddedOnce indexes its table-name lists by these values, Visit 0,
// Service 1, Doc 2.
enum Kind { Visit, Service, Doc };

// The tab's add command of the kind, with `fill` run on the editor it shows.
void addThrough(int kind, TNewAgreement *owner, const std::function<void(TAgrDetailEditor *)> &fill)
{
    // Each branch arms whenShown before calling the tab command, since the command shows the
    // detail editor modally and does not return until it closes.
    if (kind == Visit) {
        whenShown<TNewAgrVisit>(&NewAgrVisit, owner, fill);
        owner->nAppendVisitClick();
    } else if (kind == Service) {
        whenShown<TNewAgrService>(&NewAgrService, owner, fill);
        owner->nServiceAddClick();
    } else {
        whenShown<TNewAgrDoc>(&NewAgrDoc, owner, fill);
        owner->nAppendListDocClick();
    }
}

}  // namespace

class DetailEditorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A kind typed in another case links the stored one; a new name adds exactly one kind row.
    // Visit and document take the kind's name as description when none is given; the work step
    // keeps the kind as typed and the performer shown.
    void kindLinkedOrAddedOnce_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("added");
        // Two rows per kind: the stored name in lower case with spaces around it, expected to link
        // key 5 and add nothing, and a new name expected to add one kind row.
        for (const auto &[name, kind] : {std::pair{"visit", Visit}, std::pair{"service", Service}, std::pair{"doc", Doc}}) {
            QTest::addRow("%s stored kind", name) << int(kind) << QStringLiteral("  консультація ") << false;
            QTest::addRow("%s new kind", name) << int(kind) << QStringLiteral("Обмір ділянки") << true;
        }
    }
    void kindLinkedOrAddedOnce()
    {
        QFETCH(int, kind);
        QFETCH(QString, typed);
        QFETCH(bool, added);
        Modules m(QStringLiteral("sqlite"));
        const qint64 agreement = storedAgreement(m);
        QVERIFY(agreement);
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        // Kind picks the suffix: Visit gives TypeVisit and AgrVisit, Service gives TypeWork and
        // AgrService, Doc gives TypeBlank and AgrDoc.
        const QString table = QStringList{QStringLiteral("Visit"), QStringLiteral("Work"), QStringLiteral("Blank")}[kind];
        const QString detail = QStringList{QStringLiteral("AgrVisit"), QStringLiteral("AgrService"), QStringLiteral("AgrDoc")}[kind];
        // Kind rows counted before the save, so the check after it tells "linked" (same count)
        // from "added" (one more).
        const int kinds = m.count(QStringLiteral("Type") + table);
        // The work editor also needs DateFirst, its required field, so it is given a date; the
        // save must then show no message box, close the editor and leave the hint "Ok".
        const auto fill = [typed](TAgrDetailEditor *w) {
            w->cbType->setEditText(typed);
            if (auto *service = qobject_cast<TNewAgrService *>(w))
                service->DateFirst->setValue(QDate(2026, 5, 4));
            ui::MessageBoxScript boxes;
            w->btSave->click();
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QVERIFY(!w->isVisible());
            QCOMPARE(w->hint(), QStringLiteral("Ok"));
        };
        addThrough(kind, e.w, fill);
        QCOMPARE(m.count(detail), 1);
        QCOMPARE(m.count(QStringLiteral("Type") + table), kinds + (added ? 1 : 0));
        // Expected kind name: for "  консультація " it is the stored "Консультація", for a new
        // name the text exactly as typed.
        const QString name = added ? typed : QStringLiteral("Консультація");
        const QString key = QStringLiteral("ID_Type") + table;
        // The detail row's kind key must equal the key of the kind row found by exact name, so a
        // case-insensitive link resolves to key 5.
        QCOMPARE(m.scalar(QStringLiteral("select %1 from %2").arg(key, detail)),
                 m.scalar(QStringLiteral("select %1 from Type%2 where Name = '%3'").arg(key, table, name)));
        QCOMPARE(m.scalar(QStringLiteral("select ID_Agreement from ") + detail).toLongLong(), agreement);
        if (kind == Service) {
            // The work row keeps the typed text verbatim, spaces and case included, and gets no
            // end date.
            QCOMPARE(m.scalar(QStringLiteral("select NameTypeWork from AgrService")).toString(), typed);
            QVERIFY(m.scalar(QStringLiteral("select DateLast from AgrService")).isNull());
            QCOMPARE(m.scalar(QStringLiteral("select DateFirst from AgrService")).toDateTime().date(), QDate(2026, 5, 4));
        } else {
            // The description column is spelt Note in AgrVisit and NOTE in AgrDoc; with no
            // description typed it holds the kind's name.
            const QString note = kind == Visit ? QStringLiteral("Note") : QStringLiteral("NOTE");
            QCOMPARE(m.scalar(QStringLiteral("select %1 from %2").arg(note, detail)).toString(), name);
        }
        QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Edit);
    }

    // The required field refuses the save with its message and keeps the row in insert; the
    // user then cancels, and the new row is gone.
    void requiredRefusedAndCancelLeavesNoRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // Each message is compared as a whole string, so its wording, mixed languages included,
        // must match what the editor shows.
        QTest::addRow("visit") << int(Visit) << QStringLiteral("Перед тем, як зберегти необхідно заповнити поле \"Ціль візиту\" !");
        QTest::addRow("service") << int(Service) << QStringLiteral("Перед тем, как сохранить необходимо заполнить поле \"Дата передачі в роботу\" !");
        QTest::addRow("doc") << int(Doc) << QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Вид документу\" !");
    }
    void requiredRefusedAndCancelLeavesNoRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Modules m(QStringLiteral("sqlite"));
        QVERIFY(storedAgreement(m));
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        QStringList shown;
        ui::Icon icon = ui::Icon::None;
        ds::State during = ds::State::Browse;
        // The work editor gets a valid kind but an unchecked DateFirst; the others get a kind of
        // only spaces; fill records the messages, the first box's icon and the dataset state, and
        // requires the editor to stay open.
        const auto fill = [&](TAgrDetailEditor *w) {
            if (auto *service = qobject_cast<TNewAgrService *>(w)) {
                w->cbType->setEditText(QStringLiteral("Консультація"));
                service->DateFirst->setChecked(false);
            } else {
                w->cbType->setEditText(QStringLiteral("   "));
            }
            ui::MessageBoxScript boxes;
            w->btSave->click();
            shown = boxes.texts();
            if (!boxes.shown().isEmpty())
                icon = boxes.shown().first().icon;
            during = w->dataSet()->state();
            QVERIFY(w->isVisible());
        };
        // The detail dataset of the kind, checked after the cancel for no row in insert and no
        // record.
        ds::DataSet *set = kind == Visit ? m.dm1.TbAgrVisit : kind == Service ? m.dm1.TbAgrService : m.dm1.TbAgrDoc;
        addThrough(kind, e.w, fill);
        // Exactly one message, shown as an error, while the row was in Insert; after Cancel the
        // dataset is back in Browse with nothing stored.
        QCOMPARE(shown, QStringList{message});
        QCOMPARE(int(icon), int(ui::Icon::Error));
        QCOMPARE(during, ds::State::Insert);
        QCOMPARE(set->state(), ds::State::Browse);
        QCOMPARE(set->recordCount(), 0);
        QCOMPARE(m.count(kind == Visit ? QStringLiteral("AgrVisit") : kind == Service ? QStringLiteral("AgrService") : QStringLiteral("AgrDoc")), 0);
    }

    // A visit added to a new agreement stores the agreement first, so the visit row has its
    // agreement; a double-click on the visits grid then changes that row, keeping a given
    // description.
    void visitOnNewAgreementStoresItFirst()
    {
        Modules m(QStringLiteral("sqlite"));
        // The agreement is only appended, not stored, so the visit command itself has to store it
        // before the visit row can reference it.
        m.dm1.QbAgreement->append();
        m.dm1.QbAgreement->fieldByName(QStringLiteral("Cust_TypeUser")).setValue(1);
        m.dm1.QbAgreement->fieldByName(QStringLiteral("Reg_Firm")).setValue(m.performer);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        e.w->cbUserName->setText(QStringLiteral("Шевченко Тарас Григорович"));
        whenShown<TNewAgrVisit>(&NewAgrVisit, e.w, [](TNewAgrVisit *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Створення інформації що до візиту"));
            w->cbType->setEditText(QStringLiteral("Консультація"));
            w->DateInput->setValue(QDate(2026, 2, 3));
            w->btSave->click();
        });
        e.w->nAppendVisitClick();
        // One agreement and one visit, and the comparison below returns 1 only when the visit's
        // ID_Agreement equals the stored agreement's key.
        QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrVisit")), 1);
        QCOMPARE(m.scalar(QStringLiteral("select v.ID_Agreement = a.ID_Agreement from AgrVisit v, Agreement a")).toInt(), 1);
        QCOMPARE(m.scalar(QStringLiteral("select DateInput from AgrVisit")).toDateTime().date(), QDate(2026, 2, 3));

        // Armed before the double-click, since the double-click opens the same editor for the
        // existing row, titled for a change instead of a creation.
        whenShown<TNewAgrVisit>(&NewAgrVisit, e.w, [](TNewAgrVisit *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Зміна інформації що до візиту"));
            QCOMPARE(w->cbType->currentText(), QStringLiteral("Консультація"));
            QCOMPARE(w->DateInput->value(), QDate(2026, 2, 3));
            w->edNote->setText(QStringLiteral("Приніс паспорт"));
            w->btSave->click();
        });
        e.w->PageControl1->setCurrentWidget(e.w->tsVisit);
        // With a single visit row the point 20,10 of the grid's viewport aims at that row; the
        // count staying 1 afterwards shows the row was changed, not added.
        QTest::mouseDClick(e.w->DBGridVisit->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(m.count(QStringLiteral("AgrVisit")), 1);
        QCOMPARE(m.scalar(QStringLiteral("select Note from AgrVisit")).toString(), QStringLiteral("Приніс паспорт"));
    }

    // An attachment without a "." is never opened: double-clicking its box offers the file
    // choice; a chosen existing file is stored with its full name and then opens.
    void attachmentChosenAndViewed()
    {
        Modules m(QStringLiteral("sqlite"));
        QVERIFY(storedAgreement(m));
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        QTemporaryDir dir;
        // An empty file with a Cyrillic name is created, so the chosen path exists on disk.
        const QString path = dir.filePath(QStringLiteral("скан.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QList<QUrl> opened;
        int choices = 0;
        whenShown<TNewAgrDoc>(&NewAgrDoc, e.w, [&](TNewAgrDoc *w) {
            // Both hooks are replaced: opening only records the URL, and the file choice returns
            // the path on its first call and an empty string after.
            w->openDocument = [&opened](const QUrl &url) { opened << url; };
            w->chooseFile = [&](QWidget *) {
                ++choices;
                return choices == 1 ? path : QString();
            };
            // A name without a "." must not be opened by the view command.
            w->edAttachDoc->setText(QStringLiteral("без крапки"));
            w->sbViewClick();
            QVERIFY(opened.isEmpty());
            w->edAttachDoc->clear();
            // On an empty box the double-click offers the file choice, and the chosen path fills
            // the box; separators are normalised so the comparison holds on any platform.
            QTest::mouseDClick(w->edAttachDoc, Qt::LeftButton);
            QCOMPARE(choices, 1);
            QCOMPARE(QDir::fromNativeSeparators(w->edAttachDoc->text()), path);
            // With the box filled, the double-click opens the file instead of asking again, giving
            // exactly one opened URL.
            QTest::mouseDClick(w->edAttachDoc, Qt::LeftButton);
            QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
            w->cbType->setEditText(QStringLiteral("Паспорт"));
            w->btSave->click();
        });
        e.w->nAppendListDocClick();
        QCOMPARE(QDir::fromNativeSeparators(m.scalar(QStringLiteral("select AttachDoc from AgrDoc")).toString()), path);
        QCOMPARE(m.scalar(QStringLiteral("select NOTE from AgrDoc")).toString(), QStringLiteral("Паспорт"));
    }

    // "Створити з шаблону" on a new agreement: a template list closed without choosing stores
    // nothing; a chosen template stores the agreement first, then one row per kind with the
    // template's names (works: term, performer person and its name); copying it again adds
    // nothing.
    void templateCopiedIntoNewAgreement_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("works");
        for (const char *engine : {"sqlite", "pgsql"})
            for (const bool works : {false, true})
                QTest::addRow("%s %s", engine, works ? "works" : "documents") << QString::fromLatin1(engine) << works;
    }
    void templateCopiedIntoNewAgreement()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, works);
        Modules m(engine);
        db::Connection &c = m.connection();
        const QString kindTable = works ? QStringLiteral("TypeWork") : QStringLiteral("TypeBlank");
        const QString kindKey = QStringLiteral("ID_") + kindTable;
        const QString table = works ? QStringLiteral("ListWork") : QStringLiteral("ListDoc");
        const QString key = QStringLiteral("ID_") + table;
        const QString itemName = works ? QStringLiteral("NameWork") : QStringLiteral("NameBlank");
        // A second kind, key 6, so each template item below names a different kind.
        c.insert(kindTable, {{kindKey, 6}, {QStringLiteral("Name"), QStringLiteral("Обмір")}});
        // Two templates, each with items for kinds 5 and 6; Number is the table-wide maximum plus
        // one, so the four items get 1 to 4 in insertion order, and works items get Termin kind ×
        // 10, i.e. 50 and 60.
        for (const QString &name : {QStringLiteral("Відведення"), QStringLiteral("Приватизація")}) {
            const QVariant id = c.insert(table, {{QStringLiteral("Name"), name}}, key);
            for (int kind : {5, 6}) {
                const int number = c.scalar(QStringLiteral("select coalesce(max(Number), 0) + 1 from ") + table + QStringLiteral("Lnk")).toInt();
                QVariantMap item{{key, id}, {kindKey, kind}, {QStringLiteral("Number"), number},
                                 {itemName, name + QStringLiteral(" %1").arg(kind)}};
                if (works)
                    item.insert(QStringLiteral("Termin"), kind * 10);
                c.insert(table + QStringLiteral("Lnk"), item);
            }
        }
        // The person is linked to the performer through Working and set as Reg_People below; the
        // copied works rows are expected to carry that person and the name "Коваль".
        const qint64 person = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Коваль")}},
                                       QStringLiteral("ID_People")).toLongLong();
        c.insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), m.performer}, {QStringLiteral("ID_People"), person}});
        for (ds::DataSet *set : {m.dm1.QbPeople, m.dm1.TrWorking, m.dm1.QbListDoc, m.dm1.QbListWork})
            set->requery();
        // The template choosers are static members of TNewAgreement, so they are installed for
        // this test only and reset, with the lists destroyed, when the test ends.
        struct Hooks {
            Hooks()
            {
                TNewAgreement::chooseWorkTemplate = [](QWidget *p) { return ChooseTemplateSet(TemplateSet::Works, p); };
                TNewAgreement::chooseDocTemplate = [](QWidget *p) { return ChooseTemplateSet(TemplateSet::Documents, p); };
            }
            ~Hooks()
            {
                TNewAgreement::chooseWorkTemplate = {};
                TNewAgreement::chooseDocTemplate = {};
                DestroyTemplateSetLists();
            }
        } hooks;

        ds::DataSet &agr = *m.dm1.QbAgreement;
        agr.append();
        agr.fieldByName(QStringLiteral("Cust_TypeUser")).setValue(1);
        agr.fieldByName(QStringLiteral("Reg_Firm")).setValue(m.performer);
        agr.fieldByName(QStringLiteral("Reg_People")).setValue(person);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        e.w->cbUserName->setText(QStringLiteral("Шевченко Тарас Григорович"));
        // N2 copies a work schedule and N3 a document set; both must be enabled on a new
        // agreement.
        QAction *command = works ? e.w->N2 : e.w->N3;
        QVERIFY(command->isEnabled());
        const QString listName = works ? QStringLiteral("TListWork") : QStringLiteral("TListDoc");
        const QString detail = works ? QStringLiteral("AgrService") : QStringLiteral("AgrDoc");
        // Held across both commands, so any message box during either copy is caught and must stay
        // empty.
        ui::MessageBoxScript boxes;

        // Closing the list without a choice must store neither the agreement nor any detail row.
        testsupport::ModalScript closed;
        closed.add(listName, [](QWidget *w) { w->close(); });
        command->trigger();
        QVERIFY(!closed.timedOut());
        QCOMPARE(m.count(QStringLiteral("Agreement")), 0);
        QCOMPARE(m.count(detail), 0);

        // The second round copies the same template again; counts staying at one agreement and two
        // rows show it adds nothing.
        for (int round = 0; round < 2; ++round) {
            testsupport::ModalScript chosen;
            chosen.add(listName, [](QWidget *w) {
                QVERIFY(testsupport::doubleClickRowShowing(w, QStringLiteral("Приватизація")));
            });
            command->trigger();
            QVERIFY(!chosen.timedOut());
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
            QCOMPARE(m.count(detail), 2);
        }
        const qint64 agreement = m.scalar(QStringLiteral("select ID_Agreement from Agreement")).toLongLong();
        // Both copied rows belong to the one stored agreement.
        QCOMPARE(m.scalar(QStringLiteral("select count(*) from %1 where ID_Agreement = %2").arg(detail).arg(agreement)).toInt(), 2);
        const QString order = QStringLiteral(" from %1 order by %2").arg(detail, kindKey);
        // The two rows carry kinds 5 and 6, and ordered by kind the first has NOTE "Приватизація
        // 5", the chosen template's item name.
        QCOMPARE(m.scalar(QStringLiteral("select min(%1) from %2").arg(kindKey, detail)).toInt(), 5);
        QCOMPARE(m.scalar(QStringLiteral("select max(%1) from %2").arg(kindKey, detail)).toInt(), 6);
        QCOMPARE(m.scalar(QStringLiteral("select NOTE") + order).toString(), QStringLiteral("Приватизація 5"));
        if (works) {
            QCOMPARE(m.scalar(QStringLiteral("select NameTypeWork") + order).toString(), QStringLiteral("Приватизація 5"));
            // The chosen template's terms are 5 × 10 + 6 × 10 = 110, so both items were copied
            // with their terms.
            QCOMPARE(m.scalar(QStringLiteral("select sum(Termin) from AgrService")).toInt(), 110);
            QCOMPARE(m.scalar(QStringLiteral("select count(*) from AgrService where ID_People = %1 and NamePeople = 'Коваль'").arg(person)).toInt(), 2);
        }
        // The dataset shows the two copied rows as well as the table holding them.
        QCOMPARE((works ? m.dm1.TbAgrService : m.dm1.TbAgrDoc)->recordCount(), 2);
    }
};

TAVO_TEST(DetailEditorsTest)

#include "DetailEditorsTest.moc"
