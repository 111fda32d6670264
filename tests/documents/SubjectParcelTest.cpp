// The subject-of-right and parcel editors and the land-object list, opened from the agreement
// editor's tabs as a user does (TAVO_NEEDS_PGSQL for the subject's one-transaction save).
#include <QButtonGroup>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "ShownEditor.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "documents/EdAgrObject.h"
#include "documents/EdAgrUser.h"
#include "documents/EdAgreement.h"
#include "documents/FSeekObject.h"
#include "documents/LstObjUser.h"
#include "ui/MessageBoxes.h"

namespace {

// Catalog for the subject and parcel tests. Rights are all granted, one firm is created to be the
// performer of every stored agreement, and the data sets are requeried so they see rows written
// straight through the connection.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
        // storedAgreement writes this key into Reg_Firm, so each agreement has a performer even
        // when a test adds no firms of its own.
        performer = insert("Firm", {{"Name_Who", "ТОВ Виконавець"}});
        // Without this requery, QbFirm and the other sets would not hold the performer inserted
        // through the connection just above.
        requeryAll();
    }
    // Inserts one row and returns its new key, taking the key column's name as "ID_" plus the
    // table. For example, insert("People", ...) returns ID_People. Only tables whose key follows
    // that pattern can go through this helper; Agreement and UserRec rows are written with
    // connection() directly.
    qint64 insert(const char *table, const QVariantMap &values)
    {
        return connection().insert(QLatin1String(table), values, QStringLiteral("ID_") + QLatin1String(table)).toLongLong();
    }
    QVariant scalar(const QString &sql) { return connection().scalar(sql); }
    // Row count of one table. A test compares it before and after an action to prove that the
    // action added or wrote nothing.
    int count(const char *table) { return scalar(QStringLiteral("select count(*) from ") + QLatin1String(table)).toInt(); }
    // Counts of People, Firm, Decision and AgrUser, in that fixed order. Tests compare whole lists
    // and index them by position, so index 0 is persons and index 3 is subjects.
    QList<int> counts()
    {
        QList<int> n;
        for (const char *table : {"People", "Firm", "Decision", "AgrUser"})
            n << count(table);
        return n;
    }
    // Rereads every lookup and register set a test uses. Call it after each direct insert so the
    // editors' lookups and QbAgreement.locate can find the new rows.
    void requeryAll()
    {
        for (ds::DataSet *set : {dm1.QbFirm, dm1.QsFirm, dm1.QbPeople, dm1.QsPeople, dm1.QbDecision, dm1.QbAgreement})
            set->requery();
    }
    // Key of the firm inserted by the constructor. It stays 0 only until the constructor has run.
    qint64 performer = 0;
};

// A stored agreement of customer kind `kind`, current in QbAgreement and opened for editing.
qint64 storedAgreement(Modules &m, int kind, const QVariantMap &extra = {})
{
    // Defaults every stored agreement carries. The invoice number is always "1", the performer is
    // the catalog's firm, and Cust_TypeUser is the caller's kind: 1 for a person customer, 3 for a
    // firm customer in these tests.
    QVariantMap values{{QStringLiteral("Score_Num"), QStringLiteral("1")},
                       {QStringLiteral("Reg_Firm"), m.performer},
                       {QStringLiteral("Cust_TypeUser"), kind}};
    // QVariantMap::insert(map) overwrites keys both maps share, so `extra` can replace a default
    // as well as add fields such as Cust_Firm or Sum_Real.
    values.insert(extra);
    // The row is written through the connection, not through QbAgreement, so the register has to
    // be requeried before the agreement can be located.
    const qint64 id = m.connection().insert(QStringLiteral("Agreement"), values, QStringLiteral("ID_Agreement")).toLongLong();
    m.requeryAll();
    // Returns 0 when the new row cannot be located. Callers wrap the call in QVERIFY, so a key of
    // 0 fails the test before any editor opens.
    if (!m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id))
        return 0;
    // The parcel and subject tables are reread only after the agreement is current, so they are
    // refreshed with this agreement in place.
    for (ds::DataSet *set : {m.dm1.TbAgrObject, m.dm1.TbAgrUser})
        set->requery();
    // The agreement editor is shown in "Edit" mode, so the register row is put into edit before
    // the Editor is constructed.
    m.dm1.QbAgreement->edit();
    return id;
}

// The agreement editor on the current register row, in "Edit" mode. It is freed by
// DestroyNewAgreement. If it is still visible when the scope ends, SpeedButton2Click closes it
// first.
struct Editor : ShownEditor<TNewAgreement> {
    Editor() : ShownEditor(NewAgreement(), QStringLiteral("Edit"), DestroyNewAgreement, &TNewAgreement::SpeedButton2Click) {}
};

// Runs `fill` on the modal window `instance` gives once it shows; cancels it if still open (an
// editor by "Відмінити", which drops what was typed without asking).
template <class Window>
void whenShown(std::function<Window *()> instance, std::function<void(Window *)> fill)
{
    // The modal callback's own widget argument is ignored. The window comes from `instance`, which
    // returns the single window the owner's factory gives, so `fill` gets the typed editor or
    // list.
    testsupport::whenModal([instance, fill](QWidget *) {
        Window *w = instance();
        fill(w);
        // A successful save inside `fill` has already hidden the window, so there is nothing left
        // to close. Closing it again would act on a window that is gone.
        if (!w->isVisible())
            return;
        // Chosen at compile time. Windows that have a btCancel member are closed by clicking it.
        // Windows without one, such as the land-object list, are closed by reject().
        if constexpr (requires { w->btCancel; })
            w->btCancel->click();
        else
            w->reject();
    });
}

// Registers `fill` for the subject editor owned by the agreement editor. It must be called before
// the click that opens that editor modally, because the click does not return until the window
// closes.
void whenUserEditor(TNewAgreement *owner, std::function<void(TNewAgrUser *)> fill)
{
    whenShown<TNewAgrUser>([owner] { return NewAgrUser(owner); }, std::move(fill));
}

// Same as whenUserEditor, but for the parcel editor. Register it before MenuItem1Click or
// MenuItem2Click.
void whenParcelEditor(TNewAgreement *owner, std::function<void(TNewAgrObject *)> fill)
{
    whenShown<TNewAgrObject>([owner] { return NewAgrObject(owner); }, std::move(fill));
}

// Selects the ownership form whose ID_TypeOwner is `id`. The full name is looked up in TbTypeOwner
// and then found in the combo box, so the combo box's order does not matter.
void chooseForm(TNewAgrUser *w, int id)
{
    const QString name = DM2()->TbTypeOwner->lookup(QStringLiteral("ID_TypeOwner"), id, QStringLiteral("NameFull")).toString();
    const int index = w->cbTypeOwner->findText(name);
    // A form missing from the combo box fails the test here, instead of selecting index -1.
    QVERIFY(index >= 0);
    w->cbTypeOwner->setCurrentIndex(index);
    // setCurrentIndex emits only currentIndexChanged. Qt emits activated only for user choices, so
    // it is emitted by hand, as a user's pick would do, for the editor's reaction to run.
    emit w->cbTypeOwner->activated(index);
}

// The decision tab filled as a user types it.
void typeDecision(TNewAgrUser *w, const QString &date)
{
    // The territory code, number, date, name, issuing body and representative of the decision. The
    // saved NameDec is built from the name, number and date, for example "Рішення сесії № 125/4
    // від 12.01.2024".
    w->edDecIKN->setText(QStringLiteral("3222486200"));
    w->edDecNumber->setText(QStringLiteral("125/4"));
    w->edDecData->setText(date);
    w->meDecName->setPlainText(QStringLiteral("Рішення сесії"));
    w->edDecFirm->setText(QStringLiteral("Гореницька сільська рада"));
    w->edDecPeople->setText(QStringLiteral("Мельник Іван"));
}

}  // namespace

class SubjectParcelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A subject of right typed as a person (a shared form, with its share) or as a firm, with a
    // decision: the person or firm, the decision with its issuing body and representative and
    // the subject row are stored and linked; the shared form shows "Частина".
    void subjectStoredWithDecision_data()
    {
        // One row per engine and per customer kind, so a person and a firm subject are each saved
        // on SQLite and PostgreSQL.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("firm");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s person", engine) << QString::fromLatin1(engine) << false;
            QTest::addRow("%s firm", engine) << QString::fromLatin1(engine) << true;
        }
    }
    void subjectStoredWithDecision()
    {
        QFETCH(QString, engine);
        QFETCH(bool, firm);
        // Rows for an engine that is not installed are skipped with the harness's message, not
        // failed.
        if (!testsupport::engineAvailable(engine))
            QSKIP(qPrintable(testsupport::engineSkipMessage(engine)));
        Modules m(engine);
        // Customer kind 3 (firm) or 1 (person) of the agreement that owns the subject.
        QVERIFY(storedAgreement(m, firm ? 3 : 1));
        Editor e;
        QVERIFY(e.ok);
        bool partShown = false;
        // Runs once the subject editor opened by nUserAddClick is shown. Every check inside
        // happens while that modal window is up.
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Створення нового субъекта права"));
            QVERIFY(!w->edDateFirst->text().isEmpty());
            // Form 4 for a firm, form 2 for a person. The visibility of the share box is recorded
            // right after the choice and compared with !firm once the editor has closed.
            chooseForm(w, firm ? 4 : 2);
            // isVisibleTo(w) asks whether the box would show relative to its window. It does not
            // depend on whether the window itself is already exposed.
            partShown = w->edPart->isVisibleTo(w);
            w->edPart->setText(QStringLiteral("1/2"));
            w->edDateFirst->setText(QStringLiteral("05.03.2024"));
            w->edUserCode->setText(firm ? QStringLiteral("12345678") : QStringLiteral("1234567890"));
            w->cbUserName->setText(firm ? QStringLiteral("ТОВ Земля") : QStringLiteral("Шевченко Тарас Григорович"));
            w->edUserAddress->setText(QStringLiteral("с. Гореничі"));
            typeDecision(w, QStringLiteral("12.01.2024"));
            // Collects every message box raised during the save. An empty list means the save
            // asked nothing and refused nothing.
            ui::MessageBoxScript boxes;
            w->btSave->click();
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
            QVERIFY(!w->isVisible());
            // The editor's hint turns to "Ok" only on a successful save. After a refused save it
            // stays open, as the later tests check.
            QCOMPARE(w->hint(), QStringLiteral("Ok"));
        });
        // Opens the subject editor modally. The fill registered above runs inside this call, so
        // everything after it sees the saved result.
        e.w->nUserAddClick();
        QCOMPARE(partShown, !firm);
        QCOMPARE(m.count("AgrUser"), 1);
        const QString subjectName = firm ? QStringLiteral("ТОВ Земля") : QStringLiteral("Шевченко Тарас Григорович");
        if (firm) {
            QCOMPARE(m.scalar(QStringLiteral("select f.Name_Who from AgrUser u, Firm f where f.ID_Firm = u.ID_Firm")).toString(), subjectName);
            // A null ID_People converts to 0, so a firm subject must have no person linked.
            QVERIFY(m.scalar(QStringLiteral("select ID_People from AgrUser")).toInt() == 0);
        } else {
            QCOMPARE(m.scalar(QStringLiteral("select p.Address from AgrUser u, People p where p.ID_People = u.ID_People")).toString(),
                     QStringLiteral("с. Гореничі"));
            // For the person form, the subject must have no firm linked.
            QVERIFY(m.scalar(QStringLiteral("select ID_Firm from AgrUser")).toInt() == 0);
        }
        QCOMPARE(m.scalar(QStringLiteral("select NameUser from AgrUser")).toString(), subjectName);
        QCOMPARE(m.scalar(QStringLiteral("select Part from AgrUser")).toString(), QStringLiteral("1/2"));
        QCOMPARE(m.scalar(QStringLiteral("select DateFirst from AgrUser")).toDateTime().date(), QDate(2024, 3, 5));
        // The decision's display name combines the name typed, "№" with the number, and "від" with
        // the date typed.
        QCOMPARE(m.scalar(QStringLiteral("select NameDec from AgrUser")).toString(), QStringLiteral("Рішення сесії № 125/4 від 12.01.2024"));
        QCOMPARE(m.scalar(QStringLiteral("select d.Dec_Date from AgrUser u, Decision d where d.ID_Decision = u.ID_Decision"))
                     .toDateTime()
                     .date(),
                 QDate(2024, 1, 12));
        // The issuing body typed as text becomes a Firm row linked from the decision. The
        // representative, checked next, becomes a People row.
        QCOMPARE(m.scalar(QStringLiteral("select f.Name_Who from Decision d, Firm f where f.ID_Firm = d.ID_Firm")).toString(),
                 QStringLiteral("Гореницька сільська рада"));
        QCOMPARE(m.scalar(QStringLiteral("select p.Family from Decision d, People p where p.ID_People = d.ID_People")).toString(),
                 QStringLiteral("Мельник Іван"));
    }

    // A failure in the middle of the save (the subject row refused after the person, decision,
    // issuing body and representative were written) leaves the database as it was and the
    // window open with the row inserting; saving again stores everything once.
    void failureMidSaveLeavesDatabase_data() { testsupport::addEngineRows(); }
    void failureMidSaveLeavesDatabase()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        QVERIFY(storedAgreement(m, 1));
        const QList<int> before = m.counts();
        Editor e;
        QVERIFY(e.ok);
        QStringList shown;
        ds::State during = ds::State::Browse;
        QList<int> afterFailure, afterRetry;
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            w->cbUserName->setText(QStringLiteral("Коваленко Петро"));
            typeDecision(w, QStringLiteral("12.01.2024"));
            // The existing beforePost handler is kept, and the replacement calls it first. The
            // subject row is then refused only at its own post, after the related rows have been
            // handled.
            const ds::DataSet::Event previous = m.dm1.TbAgrUser->beforePost;
            m.dm1.TbAgrUser->beforePost = [previous](ds::DataSet &set) {
                if (previous)
                    previous(set);
                throw std::runtime_error("refused");
            };
            ui::MessageBoxScript boxes;
            w->btSave->click();
            // The handler is restored right after the first save, so the second click in the same
            // window goes through.
            m.dm1.TbAgrUser->beforePost = previous;
            shown = boxes.texts();
            // Read before the retry. The subject table is expected to be still inserting, so the
            // retry posts the same row again and does not start a new one.
            during = m.dm1.TbAgrUser->state();
            afterFailure = m.counts();
            QVERIFY(w->isVisible());
            // None of the lookup sets the save touched may be left in edit or insert after the
            // failure.
            for (ds::DataSet *set : {m.dm1.QbPeople, m.dm1.QbFirm, m.dm1.QbDecision})
                QCOMPARE(set->state(), ds::State::Browse);
            w->btSave->click();
            afterRetry = m.counts();
        });
        e.w->nUserAddClick();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(QStringLiteral("refused")), qPrintable(shown.first()));
        QCOMPARE(during, ds::State::Insert);
        QCOMPARE(afterFailure, before);
        // One person (the subject) and one representative, one issuing body, one decision.
        QCOMPARE(afterRetry, (QList<int>{before[0] + 2, before[1] + 1, before[2] + 1, before[3] + 1}));
    }

    // A refused save writes nothing and leaves nothing in edit: a name of blanks names nobody;
    // a date that cannot be read is named in the message.
    void refusedSaveWritesNothing_data()
    {
        // Each row gives the subject name, the date the right arose and the decision date to type,
        // with the one message the save must show.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dateFirst");
        QTest::addColumn<QString>("decisionDate");
        QTest::addColumn<QString>("message");
        const QString required =
            QStringLiteral("Перед збереженням необхідно заповнити параметери \"Виникнення права\" та \"Суб'єкт права\" !");
        // Three blanks count as no name, so they give the same message as an empty right date.
        QTest::newRow("blank name") << QStringLiteral("   ") << QStringLiteral("05.03.2024") << QStringLiteral("12.01.2024") << required;
        QTest::newRow("no right date") << QStringLiteral("Коваль") << QString() << QStringLiteral("12.01.2024") << required;
        // 31 February does not exist. The message names the decision date field, not the right
        // date.
        QTest::newRow("unreadable decision date") << QStringLiteral("Коваль") << QStringLiteral("05.03.2024")
                                                  << QStringLiteral("31.02.2024")
                                                  << QStringLiteral("Не вдалося прочитати дату в полі \"Дата документу\" !");
        // "5 бер" is not a readable date, so the right-date field is the one named in the message.
        QTest::newRow("unreadable right date") << QStringLiteral("Коваль") << QStringLiteral("5 бер") << QStringLiteral("12.01.2024")
                                               << QStringLiteral("Не вдалося прочитати дату в полі \"Виникнення права\" !");
    }
    void refusedSaveWritesNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, dateFirst);
        QFETCH(QString, decisionDate);
        QFETCH(QString, message);
        // Runs on SQLite only. The refusal happens before anything reaches the database.
        Modules m(QStringLiteral("sqlite"));
        QVERIFY(storedAgreement(m, 1));
        const QList<int> before = m.counts();
        Editor e;
        QVERIFY(e.ok);
        QStringList shown;
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            w->edDateFirst->setText(dateFirst);
            w->cbUserName->setText(name);
            typeDecision(w, decisionDate);
            ui::MessageBoxScript boxes;
            w->btSave->click();
            shown = boxes.texts();
            // A refused save keeps the editor open. whenShown then cancels it, which is what lets
            // the subject table return to browse below.
            QVERIFY(w->isVisible());
            for (ds::DataSet *set : {m.dm1.QbPeople, m.dm1.QbFirm, m.dm1.QbDecision})
                QCOMPARE(set->state(), ds::State::Browse);
        });
        e.w->nUserAddClick();
        QCOMPARE(shown, QStringList{message});
        QCOMPARE(m.counts(), before);
        // After the refusal and the cancel, the subject table must not be left inserting.
        QCOMPARE(m.dm1.TbAgrUser->state(), ds::State::Browse);
    }

    // Shared rows keep what they hold: a subject's emptied boxes do not blank its person, and a
    // decision's new code neither re-codes nor renames its issuing body or representative; a
    // new organ name makes a new firm.
    void sharedRowsKept()
    {
        Modules m(QStringLiteral("sqlite"));
        // The person shares its address and phone with nothing else. The emptied boxes typed later
        // must leave both values in place.
        const qint64 person = m.insert("People", {{"Family", "Бондар Олег"}, {"Address", "с. Ірпінь"}, {"Phone", "555"}});
        const qint64 organ = m.insert("Firm", {{"Name_Who", "Бучанська міська рада"}, {"ID_Kuatu", "3210800000"}});
        const qint64 rep = m.insert("People", {{"Family", "Гончар Анна"}, {"ID_Kuatu", "3210800000"}});
        // The decision links the issuing body and the representative seeded above, all under code
        // 3210800000.
        const qint64 decision = m.insert("Decision", {{"Name", "Рішення"}, {"Dec_Num", "7"}, {"ID_Kuatu", "3210800000"},
                                                      {"ID_Firm", organ}, {"ID_People", rep}});
        QVERIFY(storedAgreement(m, 1));
        // A subject of form 1 that already points at the person and the decision, so the editor
        // opens on existing rows, not blank ones.
        m.insert("AgrUser", {{"ID_Agreement", m.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value()},
                             {"ID_TypeOwner", 1}, {"ID_People", person}, {"ID_Decision", decision},
                             {"DateFirst", QDateTime(QDate(2023, 1, 1), QTime(0, 0))}, {"NameUser", "Бондар Олег"}});
        m.requeryAll();
        m.dm1.TbAgrUser->requery();
        Editor e;
        QVERIFY(e.ok);
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            QCOMPARE(w->cbUserName->text(), QStringLiteral("Бондар Олег"));
            QCOMPARE(w->edDecFirm->text(), QStringLiteral("Бучанська міська рада"));
            // Clears the person's address and phone, changes the decision's code, and names a new
            // representative.
            w->edUserAddress->clear();
            w->edUserPhone->clear();
            w->edDecIKN->setText(QStringLiteral("3222400000"));
            w->edDecPeople->setText(QStringLiteral("Ткач Олена"));
            ui::MessageBoxScript boxes;
            w->btSave->click();
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        });
        // Opens the editor on the current subject row, not on a new one.
        e.w->nUserEditClick();
        // Runs a one-value query with `id` put in place of %1, and returns the result as text.
        const auto row = [&m](const char *sql, qint64 id) {
            return m.scalar(QString::fromUtf8(sql).arg(id)).toString();
        };
        QCOMPARE(row("select Address from People where ID_People = %1", person), QStringLiteral("с. Ірпінь"));
        QCOMPARE(row("select Phone from People where ID_People = %1", person), QStringLiteral("555"));
        QCOMPARE(row("select ID_Kuatu from Firm where ID_Firm = %1", organ), QStringLiteral("3210800000"));
        QCOMPARE(row("select Name_Who from Firm where ID_Firm = %1", organ), QStringLiteral("Бучанська міська рада"));
        QCOMPARE(row("select Family from People where ID_People = %1", rep), QStringLiteral("Гончар Анна"));
        // Two firms remain: the performer from the catalog and the organ. No firm was added,
        // because the organ's name was not changed.
        QCOMPARE(m.count("Firm"), 2);
        QCOMPARE(row("select ID_Firm from Decision where ID_Decision = %1", decision), QString::number(organ));
        // The decision now points to a person named "Ткач Олена", while the old representative's
        // row kept its own name.
        QCOMPARE(row("select p.Family from Decision d, People p where p.ID_People = d.ID_People and d.ID_Decision = %1", decision),
                 QStringLiteral("Ткач Олена"));
        // The new code lands on the decision itself, not on its issuing body.
        QCOMPARE(row("select ID_Kuatu from Decision where ID_Decision = %1", decision), QStringLiteral("3222400000"));

        // Another subject shares the decision: a new number typed for the first subject makes a
        // decision of its own, the shared one keeps its number.
        const qint64 other = m.insert("People", {{"Family", "Мороз Іван"}});
        m.insert("AgrUser", {{"ID_Agreement", m.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value()},
                             {"ID_TypeOwner", 1}, {"ID_People", other}, {"ID_Decision", decision},
                             {"DateFirst", QDateTime(QDate(2023, 1, 1), QTime(0, 0))}, {"NameUser", "Мороз Іван"}});
        m.requeryAll();
        m.dm1.TbAgrUser->requery();
        // Makes the first subject current, so nUserEditClick opens the editor on it.
        QVERIFY(m.dm1.TbAgrUser->locate(QStringLiteral("ID_People"), person));
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            QCOMPARE(w->edDecNumber->text(), QStringLiteral("7"));
            w->edDecNumber->setText(QStringLiteral("8"));
            ui::MessageBoxScript boxes;
            w->btSave->click();
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        });
        e.w->nUserEditClick();
        // The shared decision keeps number 7. A second Decision row now exists and carries the new
        // number for the first subject only.
        QCOMPARE(row("select Dec_Num from Decision where ID_Decision = %1", decision), QStringLiteral("7"));
        QCOMPARE(m.count("Decision"), 2);
        QCOMPARE(row("select d.Dec_Num from AgrUser u, Decision d where d.ID_Decision = u.ID_Decision and u.ID_People = %1", person),
                 QStringLiteral("8"));
        // The other subject still points at the original decision.
        QCOMPARE(row("select ID_Decision from AgrUser where ID_People = %1", other), QString::number(decision));
    }

    // The subject's person follows the invoice's rule: a name typed with another tax number adds
    // a person and leaves its namesakes as they were; the completion list shows each namesake with
    // its code and address, and the line chosen takes that very person.
    void subjectNamesakesStayApart_data() { testsupport::addEngineRows(); }
    void subjectNamesakesStayApart()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QString moroz = QStringLiteral("Мороз Петро Петрович");
        // Two persons with the same name but different tax codes and addresses. The second one is
        // the row the completion pick must choose later.
        const qint64 first = m.insert("People", {{"Family", moroz}, {"TaxCode", "2883913920"}, {"Address", "с. Гора, 1"}});
        const qint64 second = m.insert("People", {{"Family", moroz}, {"TaxCode", "2883913921"}, {"Address", "с. Гора, 2"}});
        QVERIFY(storedAgreement(m, 1));
        // "||" concatenates text in both SQLite and PostgreSQL, so one row string can be compared
        // across engines.
        const QString stored = QStringLiteral("select Family || '/' || TaxCode || '/' || Address from People order by ID_People");
        const auto people = [&m, &stored] {
            QStringList rows;
            QSqlQuery q = m.connection().exec(stored);
            while (q.next())
                rows << q.value(0).toString();
            return rows;
        };
        const QStringList before = people();
        Editor e;
        QVERIFY(e.ok);
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            chooseForm(w, 1);
            w->edDateFirst->setText(QStringLiteral("05.03.2024"));
            w->cbUserName->setText(moroz);
            // A third tax code for the same name. The save must add a person and must not rewrite
            // either namesake.
            w->edUserCode->setText(QStringLiteral("3111111110"));
            ui::MessageBoxScript boxes;
            w->btSave->click();
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        });
        e.w->nUserAddClick();
        // The first two rows, in key order, are the namesakes exactly as they were before the
        // save.
        QCOMPARE(people().mid(0, 2), before);
        QCOMPARE(m.count("People"), 3);
        QCOMPARE(m.scalar(QStringLiteral("select p.TaxCode from AgrUser u, People p where p.ID_People = u.ID_People")).toString(),
                 QStringLiteral("3111111110"));

        QStringList lines;
        QVariant chosen;
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            chooseForm(w, 1);
            w->edDateFirst->setText(QStringLiteral("06.03.2024"));
            // The subject tab is made current and the name box focused, so the key presses below
            // reach the box as typed input.
            w->PageControl1->setCurrentWidget(w->tsSubject);
            w->cbUserName->setFocus();
            // Focus arrives through the event loop, so the test waits for it before sending keys.
            QTRY_VERIFY(w->cbUserName->hasFocus());
            // Each letter is sent as one key press. The key code is the letter's upper-case code
            // point and the text is its lower-case form, the same way a keyboard delivers a
            // Cyrillic letter.
            for (const QChar c : QStringLiteral("моро"))
                QTest::sendKeyEvent(QTest::Click, w->cbUserName, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c),
                                    Qt::NoModifier);
            for (int i = 0; i < w->lbLookup->count(); ++i)
                lines << w->lbLookup->item(i)->text();
            // The second completion line belongs to the second namesake. Clicking it must link
            // that person, which is shown by the ID_People read right after the click.
            emit w->lbLookup->itemClicked(w->lbLookup->item(1));
            chosen = m.dm1.TbAgrUser->fieldByName(QStringLiteral("ID_People")).value();
            // The pick also fills the code box with the chosen person's tax code.
            QCOMPARE(w->edUserCode->text(), QStringLiteral("2883913921"));
        });
        e.w->nUserAddClick();
        // Each namesake shows its code and address after a dash. The person created earlier has no
        // address stored, so its line ends with the code.
        QCOMPARE(lines, QStringList({moroz + QStringLiteral(" — 2883913920, с. Гора, 1"),
                                     moroz + QStringLiteral(" — 2883913921, с. Гора, 2"),
                                     moroz + QStringLiteral(" — 3111111110")}));
        QCOMPARE(chosen.toLongLong(), second);
        QVERIFY(first != second);
    }

    // The completion lists bind what is typed: a quote is a character, "%" matches itself.
    void typedTextIsBound_data() { testsupport::addEngineRows(); }
    void typedTextIsBound()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // Three decision numbers under one territory code. If "%" acted as a wildcard, typing "1%"
        // would also match "123". A quote in "1'4" tests that the typed text is bound, not spliced
        // into the statement.
        for (const char *number : {"1%3", "123", "1'4"})
            m.insert("Decision", {{"Name", "Р"}, {"Dec_Num", number}, {"ID_Kuatu", "3222486200"},
                                  {"Dec_Date", QDateTime(QDate(2020, 1, 2), QTime(0, 0))}});
        QVERIFY(storedAgreement(m, 1));
        Editor e;
        QVERIFY(e.ok);
        QStringList percent, quote;
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            // The decision tab must be current, and the code typed, for the number box to list
            // decisions of that territory.
            w->PageControl1->setCurrentWidget(w->tsDecision);
            w->edDecIKN->setText(QStringLiteral("3222486200"));
            w->edDecNumber->setFocus();
            QTRY_VERIFY(w->edDecNumber->hasFocus());
            ui::MessageBoxScript boxes;
            // Typing "1%" must list only "1%3". A second line would mean the percent sign matched
            // any text.
            QTest::keyClicks(w->edDecNumber, QStringLiteral("1%"));
            for (int i = 0; i < w->lbLookup->count(); ++i)
                percent << w->lbLookup->item(i)->text();
            // Cleared between the two searches, so the quote search starts from an empty box.
            w->edDecNumber->clear();
            QTest::keyClicks(w->edDecNumber, QStringLiteral("1'"));
            for (int i = 0; i < w->lbLookup->count(); ++i)
                quote << w->lbLookup->item(i)->text();
            // A quote pasted into the statement text would make the engine refuse it and raise a
            // message box. Empty boxes show it did not.
            QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        });
        e.w->nUserAddClick();
        QCOMPARE(percent.size(), 1);
        QVERIFY(percent.first().startsWith(QStringLiteral("1%3")));
        QCOMPARE(quote.size(), 1);
        QVERIFY(quote.first().startsWith(QStringLiteral("1'4")));
    }

    // The first parcel takes the payable sum and the firm customer's address; a later one copies
    // the agreement's parcel with the greatest key, not the one the grid stands on.
    void parcelDefaults_data() { testsupport::addEngineRows(); }
    void parcelDefaults()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // A firm customer with an address. Its address and the agreement's contract price become
        // the first parcel's defaults.
        const qint64 customer = m.insert("Firm", {{"Name_Who", "ТОВ Замовник"}, {"Address", "вул. Садова, 3"}});
        const qint64 agreement = storedAgreement(m, 3, {{QStringLiteral("Cust_Firm"), customer}, {QStringLiteral("Sum_Real"), 1500.0}});
        QVERIFY(agreement);
        Editor e;
        QVERIFY(e.ok);
        QString address, sum;
        whenParcelEditor(e.w, [&](TNewAgrObject *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Створення нового об`єкту"));
            address = w->edAddress->text();
            sum = w->edSumm->text();
            w->edIKN->setText(QStringLiteral("3222486200:01:001:0001"));
            w->btSave->click();
        });
        // Opens the new-parcel editor, with the fill above registered beforehand.
        e.w->MenuItem1Click();
        QCOMPARE(address, QStringLiteral("вул. Садова, 3"));
        // The sum box may show group blanks and a decimal comma. Both are normalised before the
        // value is read, so "1 500,00" reads as 1500.
        QCOMPARE(sum.remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 1500.0);
        QCOMPARE(m.count("AgrObject"), 1);

        // A second parcel written directly after the first one. The next new parcel copies this
        // row, even though the grid is then moved to the first parcel.
        m.insert("AgrObject", {{"ID_Agreement", agreement}, {"IKN", "3222486200:01:001:0002"}, {"Address", "вул. Нова, 1"}, {"Summ", 700.0},
                               {"Perimeter", 12.5}});
        m.dm1.TbAgrObject->requery();
        // The perimeter is shown with two decimals, as the sum is.
        QVERIFY(m.dm1.TbAgrObject->locate(QStringLiteral("IKN"), QStringLiteral("3222486200:01:001:0002")));
        // Commas are changed to dots so the check holds whichever decimal separator the locale
        // uses.
        QCOMPARE(m.dm1.TbAgrObject->fieldByName(QStringLiteral("Perimeter")).displayText().replace(QLatin1Char(','), QLatin1Char('.')),
                 QStringLiteral("12.50"));
        // Puts the grid on the older parcel, to show the copy does not follow the current row.
        QVERIFY(m.dm1.TbAgrObject->locate(QStringLiteral("IKN"), QStringLiteral("3222486200:01:001:0001")));
        QString ikn;
        // The editor is only read here. whenShown then cancels it, so this parcel is not stored,
        // and the count below stays at two.
        whenParcelEditor(e.w, [&](TNewAgrObject *w) {
            ikn = w->edIKN->text();
            address = w->edAddress->text();
        });
        e.w->MenuItem1Click();
        QCOMPARE(ikn, QStringLiteral("3222486200:01:001:0002"));
        QCOMPARE(address, QStringLiteral("вул. Нова, 1"));
        QCOMPARE(m.count("AgrObject"), 2);
    }

    // A cadastral number held by a parcel of another agreement, typed in another case, asks the
    // question; No keeps the window open and writes nothing, Yes saves. Editing that parcel
    // itself asks nothing.
    void duplicateNumberQuestion_data()
    {
        // The answer given to the duplicate question, on each engine.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("yes");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s no", engine) << QString::fromLatin1(engine) << false;
            QTest::addRow("%s yes", engine) << QString::fromLatin1(engine) << true;
        }
    }
    void duplicateNumberQuestion()
    {
        QFETCH(QString, engine);
        QFETCH(bool, yes);
        if (!testsupport::engineAvailable(engine))
            QSKIP(qPrintable(testsupport::engineSkipMessage(engine)));
        Modules m(engine);
        // Another agreement, invoice number 9, that already holds parcel 12AB:01.
        const qint64 other = m.connection()
                                 .insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("9")}},
                                         QStringLiteral("ID_Agreement"))
                                 .toLongLong();
        m.insert("AgrObject", {{"ID_Agreement", other}, {"IKN", "12AB:01"}, {"Address", "вул. Інша"}});
        QVERIFY(storedAgreement(m, 1));
        Editor e;
        QVERIFY(e.ok);
        QStringList shown;
        bool open = false;
        whenParcelEditor(e.w, [&](TNewAgrObject *w) {
            // Typed with blanks around it and in lower case. The match ignores both: the question
            // quotes the typed text without blanks next to the stored number and address.
            w->edIKN->setText(QStringLiteral(" 12ab:01 "));
            w->edAddress->setText(QStringLiteral("вул. Садова"));
            // The scripted answer to the duplicate question.
            ui::MessageBoxScript boxes({yes ? ui::Answer::Yes : ui::Answer::No});
            w->btSave->click();
            shown = boxes.texts();
            open = w->isVisible();
        });
        e.w->MenuItem1Click();
        QCOMPARE(shown, QStringList{QStringLiteral("Земельна ділянка з кадастровим номером 12ab:01 знайдено в базі (12AB:01, "
                                                   "вул. Інша), створити/змінити даний запис ?")});
        // After No the editor stays open, and whenShown cancels it. After Yes the save closes it.
        QCOMPARE(open, !yes);
        // Yes adds the second parcel with the duplicate number. No leaves only the other
        // agreement's parcel.
        QCOMPARE(m.count("AgrObject"), yes ? 2 : 1);
        if (!yes)
            return;
        // The older parcel stays the first match, so changing the new one asks again.
        ui::MessageBoxScript boxes;
        // Opens the parcel just saved and saves it again unchanged.
        whenParcelEditor(e.w, [&](TNewAgrObject *w) {
            w->btSave->click();
            open = w->isVisible();
        });
        e.w->MenuItem2Click();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(!open);
    }

    // Picking from the land base fills the parcel and its point count, and "OK" to the owner
    // question stores the subject at once: it stays when the parcel is then cancelled.
    void landBasePickCreatesOwnerAtOnce_data() { testsupport::addEngineRows(); }
    void landBasePickCreatesOwnerAtOnce()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // The land base is prepared before any Object, UserRec, Polygon or Point row is written.
        m.dm1.EnsureLandBase();
        // The object the test picks. The Odesa object that follows is left out by the "3222"
        // territory filter typed later.
        const qint64 object = m.insert("Object", {{"IKN", "3222486200:02:003:0004"}, {"Address", "с. Гореничі, вул. Лісова"}, {"Area", 2500.0}});
        m.insert("Object", {{"IKN", "5100000000:01:001:0001"}, {"Address", "м. Одеса"}, {"Area", 10.0}});
        const qint64 decision = m.insert("Decision", {{"Name", "Державний акт"}, {"Dec_Num", "ЯЯ 1"},
                                                      {"Dec_Date", QDateTime(QDate(2010, 6, 1), QTime(0, 0))}});
        // The owner record listed for the object: kind 1, form 2, with a decision, a share of 1/3
        // and a name. These values must reach the new subject row.
        m.connection().insert(QStringLiteral("UserRec"), {{QStringLiteral("ID_User"), 1}, {QStringLiteral("ID_Object"), object},
                                                          {QStringLiteral("ID_Type"), 1}, {QStringLiteral("ID_TypeOwner"), 2},
                                                          {QStringLiteral("ID_Decision"), decision},
                                                          {QStringLiteral("DateFirst"), QDateTime(QDate(2010, 6, 1), QTime(0, 0))},
                                                          {QStringLiteral("Part"), QStringLiteral("1/3")},
                                                          {QStringLiteral("NameUser"), QStringLiteral("Лисенко Марія")}});
        // Two polygons of five points each on the picked object. The point count shown in the
        // parcel editor is read from these rows.
        for (int polygon = 1; polygon <= 2; ++polygon) {
            m.connection().insert(QStringLiteral("Polygon"), {{QStringLiteral("ID_Polygon"), polygon}, {QStringLiteral("ID_Object"), object}});
            for (int point = 0; point < 5; ++point)
                m.connection().insert(QStringLiteral("Point"), {{QStringLiteral("ID_Point"), polygon * 10 + point},
                                                                {QStringLiteral("ID_Polygon"), polygon}});
        }
        // A subject of another object, and a record of a kind that is not listed.
        for (const auto &[id, onObject, kind] : {std::tuple{2, object + 1, 1}, std::tuple{3, object, 3}})
            m.connection().insert(QStringLiteral("UserRec"), {{QStringLiteral("ID_User"), id}, {QStringLiteral("ID_Object"), onObject},
                                                              {QStringLiteral("ID_Type"), kind},
                                                              {QStringLiteral("NameUser"), QStringLiteral("Інший")}});
        const qint64 customer = m.insert("People", {{"Family", "Шевченко Тарас"}});
        m.requeryAll();
        // A person customer on the agreement. The new subject row must still not be linked to this
        // person.
        QVERIFY(storedAgreement(m, 1, {{QStringLiteral("Cust_People"), customer}}));
        Editor e;
        QVERIFY(e.ok);
        QString address, ikn, points;
        int listed = -1;
        QStringList shown;
        whenParcelEditor(e.w, [&](TNewAgrObject *w) {
            // The land-object list opened by sbObject. It has no btCancel, so whenShown falls back
            // to reject() if the list is still open after the pick.
            whenShown<TListObjUser>([w] { return ListObjUser(w); }, [&](TListObjUser *list) {
                // Counted before any filter: the rows with ID_User 1 and 2. The kind-3 record is
                // not listed.
                listed = DM1()->QbObjUser->recordCount();
                list->edKuatu->setText(QStringLiteral("3222"));
                // With territory "3222" only the owner on the picked object remains, and that
                // single row is chosen.
                list->OpenQuery();
                QCOMPARE(DM1()->QbObjUser->recordCount(), 1);
                list->chooseRow();
            });
            // Answers Ok to the question whether the owner should be created.
            ui::MessageBoxScript boxes({ui::Answer::Ok});
            w->sbObject->click();
            shown = boxes.texts();
            address = w->edAddress->text();
            ikn = w->edIKN->text();
            points = w->edPointsCount->text();
            QCOMPARE(w->edObject->text(), QStringLiteral("с. Гореничі, вул. Лісова"));
            // The parcel is cancelled, so no AgrObject row is stored. The owner subject has
            // already been written and stays.
            w->btCancel->click();
        });
        e.w->MenuItem1Click();
        QCOMPARE(listed, 2);   // subjects of kinds below 3 only
        QCOMPARE(shown, QStringList{QStringLiteral("Автоматично створити власника земельної ділянки ?")});
        QCOMPARE(address, QStringLiteral("с. Гореничі, вул. Лісова"));
        QCOMPARE(ikn, QStringLiteral("3222486200:02:003:0004"));
        QCOMPARE(points, QStringLiteral("8"));
        QCOMPARE(m.count("AgrObject"), 0);
        QCOMPARE(m.count("AgrUser"), 1);
        QCOMPARE(m.scalar(QStringLiteral("select NameUser from AgrUser")).toString(), QStringLiteral("Лисенко Марія"));
        QCOMPARE(m.scalar(QStringLiteral("select Part from AgrUser")).toString(), QStringLiteral("1/3"));
        QCOMPARE(m.scalar(QStringLiteral("select ID_TypeOwner from AgrUser")).toInt(), 2);
        // Not linked to the customer whom the new row's defaults name.
        QVERIFY(m.scalar(QStringLiteral("select ID_People from AgrUser")).isNull());
        QCOMPARE(m.scalar(QStringLiteral("select NameDec from AgrUser")).toString(), QStringLiteral("Державний акт № ЯЯ 1 від 01.06.2010"));
    }
    // The land-base list's searches: a digit finds the first cadastral number beginning with it
    // (a miss beeps and says so), a letter searches addresses; a subject search lands on the
    // right subject of an object with two, and going on after the last hit wraps to the first.
    void landListSearches_data() { testsupport::addEngineRows(); }
    void landListSearches()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        m.dm1.EnsureLandBase();
        // Object `a` holds two subjects, `b` holds one. The cadastral numbers sort `b` first,
        // because "3222..." comes before "5110...".
        const qint64 a = m.insert("Object", {{"IKN", "5110100000:01:001:0001"}, {"Address", "м. Одеса, вул. Лісова"}});
        const qint64 b = m.insert("Object", {{"IKN", "3222486200:01:001:0001"}, {"Address", "с. Гореничі"}});
        for (const auto &[id, object, name] : {std::tuple{1, a, "Петренко Ігор"}, std::tuple{2, a, "Петров Іван"},
                                               std::tuple{3, b, "Іванов Петро"}})
            m.connection().insert(QStringLiteral("UserRec"), {{QStringLiteral("ID_User"), id}, {QStringLiteral("ID_Object"), object},
                                                              {QStringLiteral("ID_Type"), 1},
                                                              {QStringLiteral("NameUser"), QString::fromUtf8(name)}});
        // The hook is replaced with one that returns true and leaves the text alone. It is reset
        // to empty before the end, so later tests get the default again.
        TListObjUser::quickSearch = [](QWidget *, const QString &, QString &) { return true; };
        TListObjUser *list = ListObjUser(nullptr);
        // "Select" mode, so that reject() sets the hint to "Cancel" and the list's result can be
        // read at the end.
        list->setHint(QStringLiteral("Select"));
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        ds::DataSet *set = m.dm1.QbObjUser;
        const auto at = [set](const char *field) { return set->fieldByName(QLatin1String(field)).value(); };
        QCOMPARE(set->recordCount(), 3);
        QCOMPARE(at("ID_Object").toLongLong(), b);   // in cadastral-number order

        // A leading digit searches cadastral numbers from their start, so "5" lands on the Odesa
        // object.
        list->QuickSearch(QStringLiteral("5"));
        QCOMPARE(at("ID_Object").toLongLong(), a);
        {
            ui::MessageBoxScript boxes;
            // No number starts with 7. One message and one beep follow, and the position stays on
            // the Odesa object.
            list->QuickSearch(QStringLiteral("7"));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Кадастровий номер 7 не знайдено у базі !")});
            QCOMPARE(boxes.beeps(), 1);
            QCOMPARE(at("ID_Object").toLongLong(), a);
        }
        // A text starting with a letter searches addresses regardless of case, so "гор" finds "с.
        // Гореничі".
        list->QuickSearch(QStringLiteral("гор"));
        QCOMPARE(at("ID_Object").toLongLong(), b);

        TSeekObject *seek = SeekObject();
        QVERIFY(seek);
        seek->rbUser->setChecked(true);
        // "Петров" matches only the second subject of object `a`, so the list lands on that
        // subject and not on the object's first row.
        seek->edUser->setText(QStringLiteral("Петров"));
        seek->findClick();
        QCOMPARE(at("ID_User").toInt(), 2);
        // "Петр" matches all three names, so three further steps visit three distinct subjects and
        // return to the first hit.
        seek->edUser->setText(QStringLiteral("Петр"));
        seek->findClick();
        QList<int> users{at("ID_User").toInt()};
        for (int i = 0; i < 3; ++i) {
            list->seekNextClick();
            users << at("ID_User").toInt();
        }
        // In name order: Петренко, Петров, Іванов Петро... and back to the first.
        QCOMPARE(users.first(), users.last());
        QCOMPARE(QSet<int>(users.begin(), users.end()).size(), 3);
        list->reject();
        QCOMPARE(list->hint(), QStringLiteral("Cancel"));
        QCOMPARE(list->result().ID_Object.toLongLong(), b);
        // Closing the list also closes QbObjUser.
        QVERIFY(!set->isActive());
        TListObjUser::quickSearch = {};
        // Created without a parent, so the test deletes the list itself.
        delete list;
    }
    // An owner subject made from the land base has a name but no person or firm: its editor shows
    // the name, and saving links a person (or firm) of that name instead of refusing the save.
    void landBaseOwnerSavedAsNamed_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("form");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s person", engine) << QString::fromLatin1(engine) << 1;
            QTest::addRow("%s firm", engine) << QString::fromLatin1(engine) << 4;
        }
    }
    void landBaseOwnerSavedAsNamed()
    {
        QFETCH(QString, engine);
        QFETCH(int, form);
        TAVO_REQUIRE_ENGINE(engine);
        Modules m(engine);
        QVERIFY(storedAgreement(m, 1));
        // A subject that has only a name. It has no ID_People and no ID_Firm, as a land-base owner
        // row has.
        const qint64 subject = m.insert("AgrUser", {{"ID_Agreement", m.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value()},
                                                   {"ID_TypeOwner", form}, {"NameUser", "Бондар Іван Семенович"},
                                                   {"DateFirst", QDateTime(QDate(2015, 9, 1), QTime(0, 0))}});
        m.requeryAll();
        m.dm1.TbAgrUser->requery();
        const int peopleBefore = m.count("People"), firmsBefore = m.count("Firm");
        Editor e;
        QVERIFY(e.ok);
        QString shown;
        QStringList messages;
        whenUserEditor(e.w, [&](TNewAgrUser *w) {
            shown = w->cbUserName->text();
            ui::MessageBoxScript boxes;
            w->btSave->click();
            messages = boxes.texts();
        });
        e.w->nUserEditClick();
        QCOMPARE(shown, QStringLiteral("Бондар Іван Семенович"));
        QCOMPARE(messages, QStringList());
        const bool firm = form == 4;
        // Form 4 adds one firm and no person. Form 1 adds one person and no firm.
        QCOMPARE(m.count("People"), peopleBefore + (firm ? 0 : 1));
        QCOMPARE(m.count("Firm"), firmsBefore + (firm ? 1 : 0));
        // The name is checked through the new link of this one subject, so an unrelated person or
        // firm of the same name cannot satisfy it.
        const QString linked = firm ? QStringLiteral("select f.Name_Who from AgrUser u, Firm f where f.ID_Firm = u.ID_Firm and u.ID_AgrUser = %1")
                                    : QStringLiteral("select p.Family from AgrUser u, People p where p.ID_People = u.ID_People and u.ID_AgrUser = %1");
        QCOMPARE(m.scalar(linked.arg(subject)).toString(), QStringLiteral("Бондар Іван Семенович"));
    }

    // The search window's hits sit under a title naming what was searched, the title follows the
    // kind of each new search, and the list is positioned on the hit.
    void seekHitsUnderKindTitle_data()
    {
        // The kind index is 0 for subject, 1 for address and 2 for cadastral number, each with the
        // text searched, the expected column title and the single hit.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("hit");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s subject", engine) << e << 0 << QStringLiteral("лисенко") << QStringLiteral("Фізична особа")
                                                << QStringLiteral("Лисенко Марія");
            QTest::addRow("%s address", engine) << e << 1 << QStringLiteral("Лісова") << QStringLiteral("Адреса земельної ділянки")
                                                << QStringLiteral("с. Гореничі, вул. Лісова");
            QTest::addRow("%s number", engine) << e << 2 << QStringLiteral(":0004") << QStringLiteral("Кадастровий номер")
                                               << QStringLiteral("3222486200:02:003:0004");
        }
    }
    void seekHitsUnderKindTitle()
    {
        QFETCH(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, hit);
        TAVO_REQUIRE_ENGINE(engine);
        Modules m(engine);
        m.dm1.EnsureLandBase();
        const qint64 a = m.insert("Object", {{"IKN", "5110100000:01:001:0001"}, {"Address", "м. Одеса, вул. Морська"}});
        const qint64 b = m.insert("Object", {{"IKN", "3222486200:02:003:0004"}, {"Address", "с. Гореничі, вул. Лісова"}});
        for (const auto &[id, object, name] : {std::tuple{6, a, "Коваль Іван"}, std::tuple{7, b, "Лисенко Марія"}})
            m.connection().insert(QStringLiteral("UserRec"), {{QStringLiteral("ID_User"), id}, {QStringLiteral("ID_Object"), object},
                                                              {QStringLiteral("ID_Type"), 1},
                                                              {QStringLiteral("NameUser"), QString::fromUtf8(name)}});
        // Created without a parent and deleted at the end of the test.
        TListObjUser *list = ListObjUser(nullptr);
        list->setHint(QStringLiteral("Select"));
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list));
        list->sortButtons->button(0)->click();   // object order: the other object comes first
        // After sorting by object, the first row is on object `a`, so a hit on `b` has to move the
        // list.
        ds::DataSet *set = m.dm1.QbObjUser;
        set->first();
        QCOMPARE(set->fieldByName(QStringLiteral("ID_Object")).value().toLongLong(), a);
        TSeekObject seek(list);
        // Both arrays are in the kind order of the data rows, so one index selects the matching
        // radio button and text box.
        QRadioButton *radios[] = {seek.rbUser, seek.rbAddress, seek.rbIKN};
        QLineEdit *boxes[] = {seek.edUser, seek.edAddress, seek.edIKN};
        // A search of another kind first, so the title has to change.
        radios[(kind + 1) % 3]->setChecked(true);
        seek.findClick();
        radios[kind]->setChecked(true);
        boxes[kind]->setText(text);
        seek.findClick();
        // The result grid has exactly one column under the new kind's title, and one row for the
        // single match.
        QCOMPARE(seek.lbResult->columnCount(), 1);
        QCOMPARE(seek.lbResult->horizontalHeaderItem(0)->text(), title);
        QCOMPARE(seek.lbResult->rowCount(), 1);
        QCOMPARE(seek.lbResult->item(0, 0)->text(), hit);
        QVERIFY(seek.btNext->isEnabled());
        // The list has moved from object `a` to the object of the hit.
        QCOMPARE(set->fieldByName(QStringLiteral("ID_Object")).value().toLongLong(), b);
        list->reject();
        delete list;
    }
};

TAVO_TEST(SubjectParcelTest)

#include "SubjectParcelTest.moc"
