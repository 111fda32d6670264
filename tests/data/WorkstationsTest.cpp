// Two workstations on one catalog, each with its own connection and data modules, on both engines
// (TAVO_NEEDS_PGSQL): what one adds the other finds and lists, and edits of one invoice by both
// keep both changes unless they changed the same field.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/FieldBinders.h"
#include "dataset/ValueConvert.h"
#include "data/references/RowReferences.h"
#include "db/DbError.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "report/ReportTemplate.h"

namespace {

// The modules the program's code reaches through DM1() and DM2() while one workstation acts.
class ActingAs {
public:
    ActingAs(TDM2 &dm2, TDM1 &dm1) : m_dm2(DM2()), m_dm1(DM1())
    {
        setDM2(&dm2);
        setDM1(&dm1);
    }
    ~ActingAs()
    {
        setDM2(m_dm2);
        setDM1(m_dm1);
    }
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    TDM2 *m_dm2;
    TDM1 *m_dm1;
};

// A workstation: its own connection to the catalog and its own modules, opened as start-up
// opens them.
struct Workstation {
    explicit Workstation(const testsupport::TestDatabase &db)
    {
        dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
        dm2->WorkDir = work.path();
        dm2->UserName = QStringLiteral("sa");
        dm2->connection().open(db.params());
        dm2->StoredVersion = QStringLiteral("2.0.1.2");
        dm1 = std::make_unique<TDM1>(*dm2, TDM1::NoStartup{});
        ActingAs acting(*dm2, *dm1);
        dm2->UpgradeAndOpenTables();
        dm1->DataModuleCreate();
        dm1->Rights.fill(true);
    }
    ~Workstation()
    {
        ActingAs acting(*dm2, *dm1);
        dm1.reset();
        dm2.reset();
    }
    ActingAs acting() { return ActingAs(*dm2, *dm1); }

    testsupport::WorkDir work;
    std::unique_ptr<TDM2> dm2;
    std::unique_ptr<TDM1> dm1;
};

ds::Field &f(ds::DataSet *set, const char *name)
{
    return set->fieldByName(QLatin1String(name));
}

// Waits until the connection has learnt of another one's change to the table since `seen`: a
// server tells it a moment after the other's commit, a user acts seconds later.
bool learns(db::Connection &connection, const QString &table, quint64 seen)
{
    QDeadlineTimer deadline(30000);
    while (connection.outsideChangeOf(table) <= seen) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

QVariant newFirm(TDM1 &dm1, const QString &name)
{
    dm1.QbFirm->append();
    f(dm1.QbFirm, "Name_Who").setValue(name);
    dm1.QbFirm->post();
    return f(dm1.QbFirm, "ID_Firm").value();
}

// The text a report of these bands prints.
QString printedBands(const QString &bands)
{
    report::Report printed;
    printed.setReportTemplate(
        report::ReportTemplate::fromXml(QStringLiteral("<report><page paper=\"A4\">%1</page></report>").arg(bands).toUtf8()));
    printed.prepare();
    return report::exportToText(printed.preparedReport()).simplified();
}

// A band of one text; `attributes` name its data set and rows.
QString textBand(const QString &type, const QString &attributes, const QString &text)
{
    return QStringLiteral("<band type=\"%1\" %2 height=\"6\"><text left=\"0\" top=\"0\" width=\"180\" height=\"6\">%3"
                          "</text></band>")
        .arg(type, attributes, text.toHtmlEscaped());
}

// The text a report prints from the current invoice of the register ("fbAgreement") outside
// any band over it, as the printed invoice's title and sums are.
QString printedFromInvoice(const QString &text)
{
    return printedBands(textBand(QStringLiteral("ReportTitle"), QStringLiteral("name=\"Title\""), text));
}

// Workstations at once on a server: the first holds its transaction open (what `first` did
// inside it) while each of the others, on a thread of its own with its own connection and
// modules, runs what it is given: the next starts once the one before waits for a lock, and the
// first commits once they all wait. A lock one waits for longer than the bound fails it rather
// than the test hanging. Returns what failed ("" when nothing did).
QString whileFirstHolds(testsupport::BusinessModules &a, const QList<std::function<void(Workstation &)>> &others)
{
    struct Other {
        QSemaphore ready, go, done;
        QString failure;
        std::unique_ptr<QThread> thread;
    };
    std::vector<std::unique_ptr<Other>> running;
    auto watcher = a.fixture.database().open();
    const auto waiting = [&] {
        return watcher->scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                              "AND wait_event_type = 'Lock'")).toInt();
    };
    bool allWaited = true;
    QString failure;
    for (qsizetype i = 0; i < others.size(); ++i) {
        running.push_back(std::make_unique<Other>());
        Other &o = *running.back();
        const std::function<void(Workstation &)> &run = others.at(i);
        o.thread.reset(QThread::create([&a, &o, &run, i] {
            try {
                Workstation b(a.fixture.database());
                b.dm2->connection().exec(QStringLiteral("SET lock_timeout = '30s'"));
                o.ready.release();
                o.go.acquire();
                auto acting = b.acting();
                run(b);
            } catch (const std::exception &e) {
                o.failure = QStringLiteral("workstation %1: ").arg(i + 2) + QString::fromUtf8(e.what());
            } catch (...) {
                o.failure = QStringLiteral("workstation %1 failed").arg(i + 2);
            }
            o.ready.release();
            o.done.release();
        }));
        o.thread->start();
        if (!o.ready.tryAcquire(1, 60000)) {
            failure = QStringLiteral("workstation %1 did not start").arg(i + 2);
            o.go.release();
            break;
        }
        o.go.release();
        // The next starts (and the first commits) only once this one waits for a lock (or has
        // finished without).
        QDeadlineTimer deadline(30000);
        bool waited = false;
        while (!deadline.hasExpired() && !o.done.available() && !(waited = waiting() > i))
            QThread::msleep(20);
        allWaited = allWaited && waited;
    }
    a.connection().commit();
    for (qsizetype i = 0; i < qsizetype(running.size()); ++i) {
        Other &o = *running[std::size_t(i)];
        if (!o.thread->wait(QDeadlineTimer(90000)))
            return QStringLiteral("workstation %1 did not finish").arg(i + 2);
        if (failure.isEmpty())
            failure = o.failure;
    }
    if (!failure.isEmpty())
        return failure;
    return allWaited ? QString() : QStringLiteral("a workstation never waited for the ones before it");
}

QString whileFirstHolds(testsupport::BusinessModules &a, const std::function<void(Workstation &)> &second)
{
    return whileFirstHolds(a, QList<std::function<void(Workstation &)>>{second});
}

}  // namespace

class WorkstationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }

    void cleanupTestCase() { m_settings.reset(); }

    // B's modules were opened before A added a person and firms: B's look-ups by tax code and
    // key, its invoice's performer and its firm pick list find them, once each; what nobody
    // added is still not found.
    void additionsOfAnotherWorkstationAreFound_data() { testsupport::addEngineRows(); }
    void additionsOfAnotherWorkstationAreFound()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        Workstation b(a.fixture.database());
        const QString code = QStringLiteral("0123456789");
        db::Connection &bConnection = b.dm2->connection();
        const quint64 peopleSeen = bConnection.outsideChangeOf(QStringLiteral("People"));
        QVariant person, performer;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbPeople->append();
            f(a.dm1.QbPeople, "Family").setValue(QStringLiteral("Петренко"));
            f(a.dm1.QbPeople, "Family2").setValue(QStringLiteral("Іван"));
            f(a.dm1.QbPeople, "TaxCode").setValue(code);
            a.dm1.QbPeople->post();
            person = f(a.dm1.QbPeople, "ID_People").value();
            performer = newFirm(a.dm1, QStringLiteral("Геодезія"));
            a.dm1.QbAgreement->append();
            f(a.dm1.QbAgreement, "Reg_Firm").setValue(performer);
            f(a.dm1.QbAgreement, "Sum_Full").setValue(100.0);
            a.dm1.QbAgreement->post();
        }

        QVERIFY(learns(bConnection, QStringLiteral("People"), peopleSeen));
        auto acting = b.acting();
        TDM1 &dm1 = *b.dm1;
        // Looked up by code as the invoice window does, then by key; a code nobody has is not.
        QVERIFY(dm1.QbPeople->locate(QStringLiteral("TaxCode"), code, ds::CaseInsensitive));
        QCOMPARE(f(dm1.QbPeople, "ID_People").value().toLongLong(), person.toLongLong());
        QCOMPARE(f(dm1.QbPeople, "Family").asString(), QStringLiteral("Петренко"));
        QVERIFY(!dm1.QbPeople->locate(QStringLiteral("TaxCode"), QStringLiteral("9999999999"), ds::CaseInsensitive));
        QVERIFY(dm1.QbPeople->locate(QStringLiteral("ID_People"), person));
        // The invoice window's save finds the person and changes it rather than adding another.
        dm1.QbPeople->edit();
        f(dm1.QbPeople, "Phone").setValue(QStringLiteral("123"));
        dm1.QbPeople->post();
        QCOMPARE(a.connection().scalar(QStringLiteral("SELECT count(*) FROM People WHERE TaxCode = :c"),
                                       {{QStringLiteral("c"), code}}).toInt(), 1);

        // The invoice A made, read by the register's own re-read: its performer is shown.
        dm1.QbAgreement->requery();
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("Reg_Firm"), performer));
        ds::BinderGroup binders;
        QComboBox combo;
        binders.lookupCombo(&combo, *dm1.QbAgreement, QStringLiteral("Reg_Firm"), *dm1.QbFirm,
                            QStringLiteral("ID_Firm"), QStringLiteral("Name_Who"));
        QCOMPARE(combo.currentText(), QStringLiteral("Геодезія"));

        // A firm added after that is in the pick list when it opens, once.
        const quint64 firmSeen = bConnection.outsideChangeOf(QStringLiteral("Firm"));
        {
            ActingAs aActing(a.fixture.dm2(), a.dm1);
            newFirm(a.dm1, QStringLiteral("Геокадастр"));
        }
        const auto listed = [&combo](const QString &name) {
            int n = 0;
            for (int i = 0; i < combo.count(); ++i)
                n += combo.itemText(i) == name ? 1 : 0;
            return n;
        };
        QCOMPARE(listed(QStringLiteral("Геокадастр")), 0);
        QVERIFY(learns(bConnection, QStringLiteral("Firm"), firmSeen));
        QTest::keyClick(&combo, Qt::Key_F4);
        combo.hidePopup();
        QCOMPARE(listed(QStringLiteral("Геокадастр")), 1);
        QCOMPARE(listed(QStringLiteral("Геодезія")), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Геодезія"));
        QCOMPARE(a.connection().scalar(QStringLiteral("SELECT count(*) FROM Firm")).toInt(), dm1.QbFirm->recordCount());
    }

    // A and B edit one invoice through the invoice window's data set and both save: changes
    // of different fields are both kept (the time of the change both posts write is no
    // conflict); a change of the same field is refused to the one who saves second, naming
    // the invoice.
    void editsOfOneInvoiceByTwoWorkstations_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<bool>("conflict");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const auto row = [engine](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine);
            };
            row("sum beside note") << QStringLiteral("Sum_Full") << QStringLiteral("Note") << false;
            row("tax beside sum") << QStringLiteral("Sum_PDV") << QStringLiteral("Sum_Full") << false;
            row("same sum") << QStringLiteral("Sum_Full") << QStringLiteral("Sum_Full") << true;
            // The first stores a date earlier than the one both read, the second a later one.
            row("same date, stored earlier") << QStringLiteral("Agreement_Date") << QStringLiteral("Agreement_Date") << true;
            row("date beside note") << QStringLiteral("Agreement_Date") << QStringLiteral("Note") << false;
        }
    }
    void editsOfOneInvoiceByTwoWorkstations()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, conflict);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        Workstation b(a.fixture.database());
        const QDateTime read(QDate(2026, 3, 10), QTime(0, 0));
        const auto value = [&read](const QString &field, bool first) -> QVariant {
            if (field == QLatin1String("Note"))
                return first ? QStringLiteral("від першого") : QStringLiteral("від другого");
            if (field == QLatin1String("Agreement_Date"))
                return read.addDays(first ? -3 : 3);
            if (field == QLatin1String("Sum_PDV"))
                return first ? 200.0 : 210.0;
            return first ? 1200.0 : 1300.0;
        };
        QVariant id;
        QString number;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbAgreement->append();
            f(a.dm1.QbAgreement, "Sum_Full").setValue(1000.0);
            f(a.dm1.QbAgreement, "Sum_PDV").setValue(100.0);
            f(a.dm1.QbAgreement, "Note").setValue(QStringLiteral("спершу"));
            f(a.dm1.QbAgreement, "Agreement_Date").setValue(read);
            a.dm1.QbAgreement->post();
            id = f(a.dm1.QbAgreement, "ID_Agreement").value();
            number = f(a.dm1.QbAgreement, "Score_Num").asString();
        }
        QVERIFY(!number.isEmpty());
        {
            auto acting = b.acting();
            b.dm1->QbAgreement->requery();
            QVERIFY(b.dm1->QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            b.dm1->QbAgreement->edit();
            b.dm1->QbAgreement->fieldByName(theirs).setValue(value(theirs, false));
        }
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            QVERIFY(a.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            a.dm1.QbAgreement->edit();
            a.dm1.QbAgreement->fieldByName(mine).setValue(value(mine, true));
            a.dm1.QbAgreement->post();
        }
        const auto stored = [&](const QString &field) {
            const QVariant v = a.connection().scalar(
                QStringLiteral("SELECT %1 FROM Agreement WHERE ID_Agreement = :id").arg(field), {{QStringLiteral("id"), id}});
            if (field == QLatin1String("Agreement_Date"))
                return ds::toFieldType(ds::FieldType::DateTime, v);
            return field == QLatin1String("Note") ? QVariant(v.toString()) : QVariant(v.toDouble());
        };

        auto acting = b.acting();
        if (!conflict) {
            b.dm1->QbAgreement->post();
            QCOMPARE(stored(mine), value(mine, true));
            QCOMPARE(stored(theirs), value(theirs, false));
            return;
        }
        try {
            b.dm1->QbAgreement->post();
            QFAIL("the second change of the same field was saved over the first");
        } catch (const ds::DataSetConflict &e) {
            QVERIFY2(e.message().contains(QStringLiteral("рахунок № ") + number), qPrintable(e.message()));
        }
        QVERIFY(b.dm1->QbAgreement->isEditing());
        QCOMPARE(stored(mine), value(mine, true));
        b.dm1->QbAgreement->cancel();
    }

    // A changed the sum and the comment of an invoice B had read. Once B learns of it, B's
    // editor opens on A's values, B's printed invoice shows them and the register's row shows
    // them; an edit B began before A's change and saves (a field A did not change) leaves B's
    // record showing the merged row: A's sum and comment beside B's own change.
    void anotherWorkstationsStoredRecordIsShown_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("reading");
        for (const char *engine : {"sqlite", "pgsql"})
            for (const char *reading : {"editor", "print", "merged save"})
                QTest::addRow("%s: %s", engine, reading) << QString::fromLatin1(engine) << QString::fromLatin1(reading);
    }
    void anotherWorkstationsStoredRecordIsShown()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, reading);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        QVariant id;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbAgreement->append();
            f(a.dm1.QbAgreement, "Sum_Full").setValue(1200.0);
            f(a.dm1.QbAgreement, "Sum_PDV").setValue(200.0);
            a.dm1.QbAgreement->post();
            id = f(a.dm1.QbAgreement, "ID_Agreement").value();
        }
        Workstation b(a.fixture.database());
        db::Connection &bConnection = b.dm2->connection();
        ds::DataSet *bInvoices = b.dm1->QbAgreement;
        {
            auto acting = b.acting();
            bInvoices->requery();
            QVERIFY(bInvoices->locate(QStringLiteral("ID_Agreement"), id));
            QCOMPARE(f(bInvoices, "Sum_Full").asFloat(), 1200.0);
            if (reading == QLatin1String("merged save")) {
                bInvoices->edit();
                f(bInvoices, "Sum_PDV").setValue(250.0);
            }
        }
        const quint64 seen = bConnection.outsideChangeOf(QStringLiteral("Agreement"));
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            QVERIFY(a.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            a.dm1.QbAgreement->edit();
            f(a.dm1.QbAgreement, "Sum_Full").setValue(1500.0);
            f(a.dm1.QbAgreement, "Note").setValue(QStringLiteral("від першого"));
            a.dm1.QbAgreement->post();
        }
        QVERIFY(learns(bConnection, QStringLiteral("Agreement"), seen));

        auto acting = b.acting();
        if (reading == QLatin1String("editor")) {
            bInvoices->edit();
            QCOMPARE(f(bInvoices, "Sum_Full").asFloat(), 1500.0);
            QCOMPARE(f(bInvoices, "Note").asString(), QStringLiteral("від першого"));
            bInvoices->cancel();
        } else if (reading == QLatin1String("print")) {
            const QString printed = printedFromInvoice(QStringLiteral("[fbAgreement.\"Sum_Full\"] [fbAgreement.\"Note\"]"));
            QVERIFY2(printed.contains(QStringLiteral("1500")) && printed.contains(QStringLiteral("від першого")),
                     qPrintable(printed));
            QVERIFY2(!printed.contains(QStringLiteral("1200")), qPrintable(printed));
        } else {
            bInvoices->post();
            QCOMPARE(f(bInvoices, "Sum_PDV").asFloat(), 250.0);
        }
        // The register's row shows what was read.
        QCOMPARE(bInvoices->state(), ds::State::Browse);
        QCOMPARE(f(bInvoices, "Sum_Full").asFloat(), 1500.0);
        QCOMPARE(f(bInvoices, "Note").asString(), QStringLiteral("від першого"));
        QCOMPARE(bInvoices->lookup(QStringLiteral("ID_Agreement"), id, QStringLiteral("Sum_Full")).toDouble(), 1500.0);
    }

    // B adds a row to a list of a record A has read: a parcel of an invoice, a link of a payment
    // order to another invoice, a person or an account of a firm (and so of the invoice's
    // performer). Once A learns of it, A's list holds B's row when A opens the record for edit,
    // and a print of the record lists it. The record itself may not have changed at all (a
    // firm's staff), or only in its totals (a parcel).
    void listsOfAnOpenedRecordHoldAnotherWorkstationsRows_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("list");
        for (const char *engine : {"sqlite", "pgsql"})
            for (const char *list : {"parcels", "payment links", "performer's staff", "firm's staff", "firm's accounts"})
                QTest::addRow("%s: %s", engine, list) << QString::fromLatin1(engine) << QString::fromLatin1(list);
    }
    void listsOfAnOpenedRecordHoldAnotherWorkstationsRows()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, list);
        // B sets the catalog up; A starts afterwards and reads it (and, started last, is the
        // one whose data sets a print finds by name).
        testsupport::BusinessModules b(engine);
        b.dm1.Rights.fill(true);
        db::Connection &c = b.connection();
        TDM1 &theirs = b.dm1;
        const auto lastKey = [&c](const char *sql) { return c.scalar(QString::fromLatin1(sql)); };
        // A firm with one person and one account, its invoice with one parcel, a second invoice,
        // and a payment order paying the first.
        QVariant firm, invoice, other, payment, newcomer;
        QString otherNumber;
        {
            ActingAs acting(b.fixture.dm2(), theirs);
            firm = newFirm(theirs, QStringLiteral("Геодезія"));
            c.exec(QStringLiteral("INSERT INTO People (Family) VALUES ('Перший')"));
            const QVariant first = lastKey("SELECT MAX(ID_People) FROM People");
            c.exec(QStringLiteral("INSERT INTO People (Family) VALUES ('Новенький')"));
            newcomer = lastKey("SELECT MAX(ID_People) FROM People");
            c.exec(QStringLiteral("INSERT INTO Working (ID_Firm, ID_People) VALUES (:f, :p)"),
                   {{QStringLiteral("f"), firm}, {QStringLiteral("p"), first}});
            c.exec(QStringLiteral("INSERT INTO BankScore (ID_Firm, ID_Bank, CountNumber) VALUES (:f, 300001, '26001111')"),
                   {{QStringLiteral("f"), firm}});
            theirs.QbAgreement->append();
            f(theirs.QbAgreement, "Sum_Full").setValue(50.0);
            theirs.QbAgreement->post();
            other = f(theirs.QbAgreement, "ID_Agreement").value();
            otherNumber = f(theirs.QbAgreement, "Score_Num").asString();
            theirs.QbAgreement->append();
            f(theirs.QbAgreement, "Reg_Firm").setValue(firm);
            f(theirs.QbAgreement, "Sum_Full").setValue(100.0);
            theirs.QbAgreement->post();
            invoice = f(theirs.QbAgreement, "ID_Agreement").value();
            theirs.TbAgrObject->append();
            f(theirs.TbAgrObject, "Address").setValue(QStringLiteral("вул. Стара, 1"));
            f(theirs.TbAgrObject, "Area").setValue(1.0);
            theirs.TbAgrObject->post();
            theirs.QbPayment->append();
            f(theirs.QbPayment, "Summ").setValue(100.0);
            f(theirs.QbPayment, "Number").setValue(QStringLiteral("П-1"));
            theirs.QbPayment->post();
            payment = f(theirs.QbPayment, "ID_AgrPay").value();
            theirs.TbPaymentLnk->append();
            f(theirs.TbPaymentLnk, "ID_Agreement").setValue(invoice);
            theirs.TbPaymentLnk->post();
        }
        Workstation a(b.fixture.database());
        TDM1 &mine = *a.dm1;
        db::Connection &aConnection = a.dm2->connection();
        struct Case {
            ds::DataSet *record;   // the record A opens
            ds::DataSet *rows;     // its list
            const char *table;
            const char *master;    // the print's data sets and the list's field it prints
            const char *detail;
            const char *field;
            QString added;         // what B's row shows there
        };
        const QHash<QString, Case> cases{
            {QStringLiteral("parcels"),
             {mine.QbAgreement, mine.TbAgrObject, "AgrObject", "fbAgreement", "fbAgrObject", "Address",
              QStringLiteral("вул. Нова, 2")}},
            {QStringLiteral("payment links"),
             {mine.QbPayment, mine.TbPaymentLnk, "AgrPayLnk", "fbPayment", "fbPaymentLnk", "Score_num", otherNumber}},
            {QStringLiteral("performer's staff"),
             {mine.QbAgreement, mine.TrWorking, "Working", "fbAgreement", "DM1.TrWorking", "People", QStringLiteral("Новенький")}},
            {QStringLiteral("firm's staff"),
             {mine.QbFirm, mine.TbWorking, "Working", "fbFirm", "fbWorking", "People", QStringLiteral("Новенький")}},
            {QStringLiteral("firm's accounts"),
             {mine.QbFirm, mine.TbBankScore, "BankScore", "fbFirm", "DM1.TbBankScore", "CountNumber", QStringLiteral("26002222")}},
        };
        const Case &it = cases[list];
        const QString table = QString::fromLatin1(it.table);
        {
            auto acting = a.acting();
            QVERIFY(mine.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
            QVERIFY(mine.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
            QVERIFY(mine.QbFirm->locate(QStringLiteral("ID_Firm"), firm));
            QCOMPARE(it.rows->recordCount(), 1);
        }
        const quint64 seen = aConnection.outsideChangeOf(table);

        {
            ActingAs acting(b.fixture.dm2(), theirs);
            if (list == QLatin1String("parcels")) {
                QVERIFY(theirs.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
                theirs.TbAgrObject->append();
                f(theirs.TbAgrObject, "Address").setValue(it.added);
                f(theirs.TbAgrObject, "Area").setValue(2.0);
                theirs.TbAgrObject->post();
            } else if (list == QLatin1String("payment links")) {
                QVERIFY(theirs.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
                theirs.TbPaymentLnk->append();
                f(theirs.TbPaymentLnk, "ID_Agreement").setValue(other);
                theirs.TbPaymentLnk->post();
            } else {
                QVERIFY(theirs.QbFirm->locate(QStringLiteral("ID_Firm"), firm));
                if (list == QLatin1String("firm's accounts")) {
                    theirs.TbBankScore->append();
                    f(theirs.TbBankScore, "ID_Bank").setValue(300001);
                    f(theirs.TbBankScore, "CountNumber").setValue(it.added);
                    theirs.TbBankScore->post();
                } else {
                    theirs.TbWorking->append();
                    f(theirs.TbWorking, "ID_People").setValue(newcomer);
                    theirs.TbWorking->post();
                }
            }
        }
        QVERIFY(learns(aConnection, table, seen));

        auto acting = a.acting();
        const auto listed = [&it] {
            QStringList shown;
            const int field = it.rows->fieldByName(QLatin1String(it.field)).index();
            for (int row = 0; row < it.rows->viewRowCount(); ++row)
                shown << it.rows->viewDisplayText(row, field);
            return shown;
        };
        it.record->edit();
        QCOMPARE(it.rows->recordCount(), 2);
        QVERIFY2(listed().contains(it.added), qPrintable(listed().join(QStringLiteral(" | "))));
        it.record->cancel();
        const QString detail = QLatin1String(it.detail);
        const QString printed = printedBands(
            textBand(QStringLiteral("MasterData"), QStringLiteral("dataset=\"%1\" rows=\"current\"").arg(QLatin1String(it.master)),
                     QStringLiteral("Запис"))
            + textBand(QStringLiteral("DetailData"), QStringLiteral("dataset=\"%1\"").arg(detail),
                       QStringLiteral("[%1.\"%2\"]").arg(detail, QLatin1String(it.field))));
        QVERIFY2(printed.contains(it.added), qPrintable(printed));
    }

    // B moves an invoice A has read to another performer and another customer firm. Once A
    // learns of it, the staff and accounts of the new firms follow the record: in the editor A
    // opens (its staff box lists the new performer's people) and in a print over the current
    // record (the new performer named with its own director).
    void linkChangedElsewhereMovesWhatFollowsIt_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("reading");
        for (const char *engine : {"sqlite", "pgsql"})
            for (const char *reading : {"editor", "print"})
                QTest::addRow("%s: %s", engine, reading) << QString::fromLatin1(engine) << QString::fromLatin1(reading);
    }
    void linkChangedElsewhereMovesWhatFollowsIt()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, reading);
        testsupport::BusinessModules b(engine);
        b.dm1.Rights.fill(true);
        db::Connection &c = b.connection();
        TDM1 &theirs = b.dm1;
        QVariant oldFirm, newFirmKey, invoice;
        {
            ActingAs acting(b.fixture.dm2(), theirs);
            // Each firm with its director and its account.
            const auto firmWithStaff = [&](const QString &name, const QString &director, const QString &account) {
                const QVariant id = newFirm(theirs, name);
                c.exec(QStringLiteral("INSERT INTO People (Family) VALUES (:n)"), {{QStringLiteral("n"), director}});
                c.exec(QStringLiteral("INSERT INTO Working (ID_Firm, ID_People) VALUES (:f, (SELECT MAX(ID_People) FROM People))"),
                       {{QStringLiteral("f"), id}});
                c.exec(QStringLiteral("INSERT INTO BankScore (ID_Firm, ID_Bank, CountNumber) VALUES (:f, 300001, :a)"),
                       {{QStringLiteral("f"), id}, {QStringLiteral("a"), account}});
                return id;
            };
            oldFirm = firmWithStaff(QStringLiteral("Стара фірма"), QStringLiteral("Старий"), QStringLiteral("26001111"));
            newFirmKey = firmWithStaff(QStringLiteral("Нова фірма"), QStringLiteral("Новий"), QStringLiteral("26002222"));
            theirs.QbAgreement->append();
            f(theirs.QbAgreement, "Reg_Firm").setValue(oldFirm);
            f(theirs.QbAgreement, "Cust_TypeUser").setValue(3);
            f(theirs.QbAgreement, "Cust_Firm").setValue(oldFirm);
            f(theirs.QbAgreement, "Sum_Full").setValue(100.0);
            theirs.QbAgreement->post();
            invoice = f(theirs.QbAgreement, "ID_Agreement").value();
        }
        Workstation a(b.fixture.database());
        TDM1 &mine = *a.dm1;
        db::Connection &aConnection = a.dm2->connection();
        {
            auto acting = a.acting();
            QVERIFY(mine.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoice));
            QCOMPARE(f(mine.TrWorking, "People").asString(), QStringLiteral("Старий"));
            QCOMPARE(f(mine.TcBankScore, "CountNumber").asString(), QStringLiteral("26001111"));
        }
        // The editor's staff box, open before the change.
        ds::BinderGroup binders;
        QComboBox staffBox;
        binders.lookupCombo(&staffBox, *mine.QbAgreement, QStringLiteral("Reg_People"), *mine.TrWorking,
                            QStringLiteral("ID_People"), QStringLiteral("People"));
        const quint64 seen = aConnection.outsideChangeOf(QStringLiteral("Agreement"));
        {
            ActingAs acting(b.fixture.dm2(), theirs);
            theirs.QbAgreement->edit();
            f(theirs.QbAgreement, "Reg_Firm").setValue(newFirmKey);
            f(theirs.QbAgreement, "Cust_Firm").setValue(newFirmKey);
            theirs.QbAgreement->post();
        }
        QVERIFY(learns(aConnection, QStringLiteral("Agreement"), seen));

        auto acting = a.acting();
        if (reading == QLatin1String("editor")) {
            mine.QbAgreement->edit();
            QCOMPARE(f(mine.QbAgreement, "Reg_Firm").value().toLongLong(), newFirmKey.toLongLong());
            for (ds::DataSet *staff : {mine.TrWorking, mine.TcWorking}) {
                QCOMPARE(staff->recordCount(), 1);
                QCOMPARE(f(staff, "People").asString(), QStringLiteral("Новий"));
            }
            for (ds::DataSet *accounts : {mine.TrBankScore, mine.TcBankScore}) {
                QCOMPARE(accounts->recordCount(), 1);
                QCOMPARE(f(accounts, "CountNumber").asString(), QStringLiteral("26002222"));
            }
            QStringList listed;
            for (int i = 0; i < staffBox.count(); ++i)
                listed << staffBox.itemText(i);
            QVERIFY2(listed.contains(QStringLiteral("Новий")) && !listed.contains(QStringLiteral("Старий")),
                     qPrintable(listed.join(QStringLiteral(" | "))));
            mine.QbAgreement->cancel();
        } else {
            const QString printed = printedFromInvoice(
                QStringLiteral("[fbAgreement.\"Reg_Firm\"]: [DM1.TrWorking.\"People\"], [DM1.TcBankScore.\"CountNumber\"]"));
            QCOMPARE(printed, QStringLiteral("%1: Новий, 26002222").arg(newFirmKey.toLongLong()));
        }
    }

    // A print whose band runs over all rows shows what another workstation stored in any of them,
    // not only in the current record: A changed the comment of an invoice that is not B's current
    // one; once B learns of it, B's list of invoices prints A's comment, and B stays on its row.
    void anotherWorkstationsRowsPrintInABandOverAllRows_data()
    {
        QTest::addColumn<QString>("engine");
        for (const char *engine : {"sqlite", "pgsql"})
            QTest::newRow(engine) << QString::fromLatin1(engine);
    }
    void anotherWorkstationsRowsPrintInABandOverAllRows()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        QVariantList ids;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            for (const char *note : {"перший", "другий"}) {
                a.dm1.QbAgreement->append();
                f(a.dm1.QbAgreement, "Note").setValue(QString::fromUtf8(note));
                a.dm1.QbAgreement->post();
                ids << f(a.dm1.QbAgreement, "ID_Agreement").value();
            }
        }
        Workstation b(a.fixture.database());
        db::Connection &bConnection = b.dm2->connection();
        ds::DataSet *bInvoices = b.dm1->QbAgreement;
        {
            auto acting = b.acting();
            bInvoices->requery();
            QVERIFY(bInvoices->locate(QStringLiteral("ID_Agreement"), ids.at(0)));
        }
        const quint64 seen = bConnection.outsideChangeOf(QStringLiteral("Agreement"));
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            QVERIFY(a.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), ids.at(1)));
            a.dm1.QbAgreement->edit();
            f(a.dm1.QbAgreement, "Note").setValue(QStringLiteral("змінений першим"));
            a.dm1.QbAgreement->post();
        }
        QVERIFY(learns(bConnection, QStringLiteral("Agreement"), seen));

        auto acting = b.acting();
        report::Report list;
        list.setReportTemplate(report::ReportTemplate::fromXml(
            QByteArrayLiteral("<report><page paper=\"A4\"><band type=\"MasterData\" name=\"Rows\" height=\"6\" dataset=\"fbAgreement\">"
                              "<text name=\"Memo1\" left=\"0\" top=\"0\" width=\"180\" height=\"6\">[fbAgreement.\"Note\"]</text>"
                              "</band></page></report>")));
        list.prepare();
        const QString printed = report::exportToText(list.preparedReport()).simplified();
        QVERIFY2(printed.contains(QStringLiteral("перший")) && printed.contains(QStringLiteral("змінений першим")),
                 qPrintable(printed));
        QVERIFY2(!printed.contains(QStringLiteral("другий")), qPrintable(printed));
        QCOMPARE(f(bInvoices, "ID_Agreement").value(), ids.at(0));
    }

    // Two workstations add a parcel to one invoice at once, or lower one payment order each of
    // one paid invoice at once: the first holds its transaction open while the second saves.
    // The invoice's totals are those of all its parcels, its paid sum that of all its orders,
    // and the second's save is not refused.
    void concurrentChangesKeepWorkedOutTotals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("parcels") << QStringLiteral("parcels");
        QTest::newRow("payment orders") << QStringLiteral("payments");
    }
    void concurrentChangesKeepWorkedOutTotals()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, change);
        const bool parcels = change == QLatin1String("parcels");
        testsupport::BusinessModules a(QStringLiteral("pgsql"));
        a.dm1.Rights.fill(true);
        TDM1 &dm1 = a.dm1;
        QVariant id;
        QList<QVariant> orders;
        {
            ActingAs acting(a.fixture.dm2(), dm1);
            dm1.QbAgreement->append();
            f(dm1.QbAgreement, "Sum_Full").setValue(100.0);
            dm1.QbAgreement->post();
            id = f(dm1.QbAgreement, "ID_Agreement").value();
            if (!parcels) {
                for (int i = 0; i < 2; ++i) {
                    dm1.QbPayment->append();
                    f(dm1.QbPayment, "Summ").setValue(50.0);
                    f(dm1.QbPayment, "Number").setValue(QStringLiteral("П-%1").arg(i + 1));
                    dm1.QbPayment->post();
                    orders << f(dm1.QbPayment, "ID_AgrPay").value();
                    dm1.TbPaymentLnk->append();
                    f(dm1.TbPaymentLnk, "ID_Agreement").setValue(id);
                    dm1.TbPaymentLnk->post();
                }
            }
        }
        const auto stored = [&](const char *column) {
            return a.connection()
                .scalar(QStringLiteral("SELECT %1 FROM Agreement WHERE ID_Agreement = :id").arg(QLatin1String(column)),
                        {{QStringLiteral("id"), id}})
                .toDouble();
        };
        if (!parcels)
            QCOMPARE(stored("Payment_Sum"), 100.0);

        // What each workstation does: a parcel of its own area, or its order lowered by 5.
        // (Also run on the second workstation's thread: a failure is thrown, not checked.)
        const auto act = [&](TDM1 &modules, int which) {
            if (parcels) {
                if (!modules.QbAgreement->locate(QStringLiteral("ID_Agreement"), id))
                    throw std::runtime_error("the invoice is not in the register");
                modules.TbAgrObject->append();
                f(modules.TbAgrObject, "Area").setValue(which == 0 ? 5.0 : 7.0);
                f(modules.TbAgrObject, "Perimeter").setValue(10.0);
                modules.TbAgrObject->post();
            } else {
                if (!modules.QbPayment->locate(QStringLiteral("ID_AgrPay"), orders.at(which)))
                    throw std::runtime_error("the payment order is not in its register");
                modules.QbPayment->edit();
                f(modules.QbPayment, "Summ").setValue(45.0);
                modules.QbPayment->post();
            }
        };
        a.connection().begin();
        {
            ActingAs acting(a.fixture.dm2(), dm1);
            act(dm1, 0);
        }
        const QString failure = whileFirstHolds(a, [&](Workstation &b) {
            for (ds::DataSet *set : {b.dm1->QbAgreement, b.dm1->QbPayment})
                set->isActive() ? set->requery() : set->open();
            act(*b.dm1, 1);
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        if (parcels) {
            QCOMPARE(stored("Area"), 12.0);
            QCOMPARE(stored("Perimeter"), 20.0);
            QCOMPARE(stored("CountObjects"), 2.0);
        } else {
            QCOMPARE(stored("Payment_Sum"), 90.0);
            QCOMPARE(a.connection().scalar(QStringLiteral("SELECT Sum(Summ) FROM AgrPay")).toDouble(), 90.0);
        }
    }

    // Two workstations move a parcel (or a payment order's link) at the same moment, one from
    // invoice A to invoice B, the other from B to A, while a third holds B in a save of its
    // own: all three saves store, none is refused for a wait in a circle, and each invoice's
    // totals are those of the rows it has in the end.
    void oppositeMovesBothStore_data()
    {
        QTest::addColumn<QString>("moved");
        QTest::newRow("parcels") << QStringLiteral("parcels");
        QTest::newRow("payment links") << QStringLiteral("payments");
    }
    void oppositeMovesBothStore()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        QFETCH(QString, moved);
        const bool parcels = moved == QLatin1String("parcels");
        testsupport::BusinessModules a(QStringLiteral("pgsql"));
        a.dm1.Rights.fill(true);
        TDM1 &dm1 = a.dm1;
        // Invoice A has the lower key; each has one row to move: a parcel of 5 (on A) or 7 (on
        // B), or the link of an order of 30 (on A) or 50 (on B).
        QList<QVariant> invoices, rows;
        {
            ActingAs acting(a.fixture.dm2(), dm1);
            for (int i = 0; i < 2; ++i) {
                dm1.QbAgreement->append();
                f(dm1.QbAgreement, "Sum_Full").setValue(100.0);
                dm1.QbAgreement->post();
                invoices << f(dm1.QbAgreement, "ID_Agreement").value();
                if (parcels) {
                    dm1.TbAgrObject->append();
                    f(dm1.TbAgrObject, "Area").setValue(i == 0 ? 5.0 : 7.0);
                    f(dm1.TbAgrObject, "Perimeter").setValue(10.0);
                    dm1.TbAgrObject->post();
                    rows << f(dm1.TbAgrObject, "ID_AgrObject").value();
                } else {
                    dm1.QbPayment->append();
                    f(dm1.QbPayment, "Summ").setValue(i == 0 ? 30.0 : 50.0);
                    f(dm1.QbPayment, "Number").setValue(QStringLiteral("П-%1").arg(i + 1));
                    dm1.QbPayment->post();
                    rows << f(dm1.QbPayment, "ID_AgrPay").value();
                    dm1.TbPaymentLnk->append();
                    f(dm1.TbPaymentLnk, "ID_Agreement").setValue(invoices.at(i));
                    dm1.TbPaymentLnk->post();
                }
            }
        }
        QVERIFY(invoices.at(0).toLongLong() < invoices.at(1).toLongLong());
        // Row `which` goes from its invoice to the other one.
        // (Run on the workstations' threads: a failure is thrown, not checked.)
        const auto move = [&](TDM1 &modules, int which) {
            const QVariant to = invoices.at(1 - which);
            if (parcels) {
                if (!modules.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoices.at(which))
                    || !modules.TbAgrObject->locate(QStringLiteral("ID_AgrObject"), rows.at(which)))
                    throw std::runtime_error("the parcel is not on its invoice");
                modules.TbAgrObject->edit();
                f(modules.TbAgrObject, "ID_Agreement").setValue(to);
                modules.TbAgrObject->post();
            } else {
                if (!modules.QbPayment->locate(QStringLiteral("ID_AgrPay"), rows.at(which))
                    || modules.TbPaymentLnk->isEmpty())
                    throw std::runtime_error("the payment order's link is not there");
                modules.TbPaymentLnk->edit();
                f(modules.TbPaymentLnk, "ID_Agreement").setValue(to);
                modules.TbPaymentLnk->post();
            }
        };
        // The first workstation's save holds invoice B: a parcel of 11 added to it.
        a.connection().begin();
        {
            ActingAs acting(a.fixture.dm2(), dm1);
            QVERIFY(dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), invoices.at(1)));
            dm1.TbAgrObject->append();
            f(dm1.TbAgrObject, "Area").setValue(11.0);
            f(dm1.TbAgrObject, "Perimeter").setValue(10.0);
            dm1.TbAgrObject->post();
        }
        const auto moving = [&](int which) {
            return [&, which](Workstation &b) {
                for (ds::DataSet *set : {b.dm1->QbAgreement, b.dm1->QbPayment})
                    set->isActive() ? set->requery() : set->open();
                move(*b.dm1, which);
            };
        };
        const QString failure = whileFirstHolds(a, {moving(0), moving(1)});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const auto stored = [&](int invoice, const char *column) {
            return a.connection()
                .scalar(QStringLiteral("SELECT %1 FROM Agreement WHERE ID_Agreement = :id").arg(QLatin1String(column)),
                        {{QStringLiteral("id"), invoices.at(invoice)}})
                .toDouble();
        };
        if (parcels) {
            QCOMPARE(a.connection().scalar(QStringLiteral("SELECT ID_Agreement FROM AgrObject WHERE ID_AgrObject = :id"),
                                           {{QStringLiteral("id"), rows.at(0)}}).toLongLong(), invoices.at(1).toLongLong());
            QCOMPARE(stored(0, "Area"), 7.0);
            QCOMPARE(stored(0, "CountObjects"), 1.0);
            QCOMPARE(stored(1, "Area"), 16.0);
            QCOMPARE(stored(1, "CountObjects"), 2.0);
        } else {
            QCOMPARE(a.connection().scalar(QStringLiteral("SELECT ID_Agreement FROM AgrPayLnk WHERE ID_AgrPay = :id"),
                                           {{QStringLiteral("id"), rows.at(0)}}).toLongLong(), invoices.at(1).toLongLong());
            QCOMPARE(stored(0, "Payment_Sum"), 50.0);
            QCOMPARE(stored(1, "Payment_Sum"), 30.0);
            QCOMPARE(stored(1, "Area"), 11.0);
        }
    }

    // Two workstations open a new invoice on an empty catalog (both are shown the first number)
    // and save one after the other: the second gets the next number, not the first's again.
    void firstInvoicesOfAnEmptyCatalogGetTwoNumbers_data() { testsupport::addEngineRows(); }
    void firstInvoicesOfAnEmptyCatalogGetTwoNumbers()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        Workstation b(a.fixture.database());
        QString shownA, shownB;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbAgreement->append();
            shownA = f(a.dm1.QbAgreement, "Score_Num").asString();
        }
        {
            auto acting = b.acting();
            b.dm1->QbAgreement->append();
            shownB = f(b.dm1->QbAgreement, "Score_Num").asString();
        }
        QVERIFY(!shownA.isEmpty());
        QCOMPARE(shownB, shownA);
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            f(a.dm1.QbAgreement, "Sum_Full").setValue(100.0);
            a.dm1.QbAgreement->post();
        }
        {
            auto acting = b.acting();
            f(b.dm1->QbAgreement, "Sum_Full").setValue(200.0);
            b.dm1->QbAgreement->post();
        }
        QSqlQuery rows = a.connection().exec(QStringLiteral("SELECT Score_Num, Agreement_Num FROM Agreement ORDER BY ID_Agreement"));
        QStringList numbers, agreementNumbers;
        while (rows.next()) {
            numbers << rows.value(0).toString();
            agreementNumbers << rows.value(1).toString();
        }
        QCOMPARE(numbers.size(), 2);
        QCOMPARE(numbers.at(0), shownA);
        QVERIFY2(numbers.at(1) != numbers.at(0), qPrintable(numbers.join(QStringLiteral(", "))));
        QVERIFY2(agreementNumbers.at(1) != agreementNumbers.at(0), qPrintable(agreementNumbers.join(QStringLiteral(", "))));
        // Both numbers counted as every later one is.
        QCOMPARE(numbers.at(1).section(QLatin1Char('/'), 0, 0), QStringLiteral("2"));
    }

    // A link to a row that another workstation holds for deleting is refused naming the field
    // as the window does; any other failure of that check keeps its own message.
    void linkRefusalSaysAnotherUserOnlyForAHeldRow()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        testsupport::BusinessModules a(QStringLiteral("pgsql"));
        a.dm1.Rights.fill(true);
        db::Connection &c = a.connection();
        c.exec(QStringLiteral("INSERT INTO People (Family) VALUES ('Видаленко')"));
        const QVariant person = c.scalar(QStringLiteral("SELECT MAX(ID_People) FROM People"));
        auto other = a.fixture.database().open();
        const auto linkRefusal = [&](db::Connection &connection, ds::DataSet &agreement,
                                     const std::function<void()> &meanwhile = {}) -> QString {
            QString message;
            try {
                connection.begin();
                agreement.append();
                agreement.fieldByName(QStringLiteral("Cust_People")).setValue(person);
                if (meanwhile)
                    meanwhile();
                KeepLinkedRows(connection, agreement);
            } catch (const std::exception &e) {
                message = QString::fromUtf8(e.what());
            }
            try {
                connection.rollback();
            } catch (const db::DbError &) {
            }
            agreement.cancel();
            return message;
        };

        // Not held by anyone: linked.
        QCOMPARE(linkRefusal(c, *a.dm1.QbAgreement), QString());

        // Held by a workstation that is deleting it.
        other->begin();
        other->exec(QStringLiteral("SELECT 1 FROM People WHERE ID_People = :p FOR UPDATE"), {{QStringLiteral("p"), person}});
        const QString held = linkRefusal(c, *a.dm1.QbAgreement);
        other->rollback();
        QVERIFY2(held.contains(QStringLiteral("інший користувач")), qPrintable(held));
        QVERIFY2(held.contains(QStringLiteral("\"Замовник\"")), qPrintable(held));

        // The connection of the one who links is lost: told as such, not as another user.
        auto lost = a.fixture.database().open();
        ds::DataSet agreement(QStringLiteral("TbAgreement"));
        agreement.setConnection(lost.get());
        agreement.setTable(QStringLiteral("Agreement"));
        agreement.setIdentityField(QStringLiteral("ID_Agreement"));
        agreement.open();
        const QVariant pid = lost->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        const QString refused = linkRefusal(*lost, agreement, [&] {
            QVERIFY(lost->tableExists(QStringLiteral("People")));   // known before the loss
            other->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        });
        QVERIFY2(!refused.isEmpty(), "a link checked on a lost connection went through");
        QVERIFY2(!refused.contains(QStringLiteral("інший користувач")), qPrintable(refused));
    }

    // The owner's start writes the list of references the server counts before a delete, the
    // last row of it with parameters: the other workstations are told, as of any save.
    void referenceListTellsTheOtherWorkstations()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        testsupport::BusinessModules a(QStringLiteral("pgsql"));
        auto other = a.fixture.database().open();
        StoreReferencesInCatalog(a.connection());   // the table is there from now on
        const quint64 seen = other->outsideChangeOf(QStringLiteral("zov_reference"));
        StoreReferencesInCatalog(a.connection());
        QVERIFY(learns(*other, QStringLiteral("zov_reference"), seen));
        QCOMPARE(other->scalar(QStringLiteral("SELECT count(*) FROM zov_reference")).toInt(),
                 int(RowReferences().size() + RegisterRowReferences().size()));
    }
};

TAVO_TEST(WorkstationsTest)
#include "WorkstationsTest.moc"
