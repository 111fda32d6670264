// What the server itself keeps of the register's own rows (TAVO_NEEDS_PGSQL): a login that may
// write invoices or payment orders cannot, from outside the program, change the key of a row
// that other rows name nor delete it from under them, while the program's own cascades still
// run for it; and two starts of the owner at once bring the rights up to date one after the
// other.
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "ServerOffice.h"
#include "TestRegistry.h"
#include "data/references/RowReferences.h"

namespace {

// The register's modules started as `login` on the catalog; `work` gets them once they are up.
void asProgram(const db::ConnectParams &params, const QString &login, const QString &password,
               const std::function<void(TDM2 &, TDM1 &)> &work)
{
    testsupport::WorkDir workDir;
    TDM2 dm2(TDM2::NoStartup{});
    dm2.WorkDir = workDir.path();
    dm2.UserName = login;
    dm2.StoredVersion = QStringLiteral("2.0.1.2");
    dm2.connection().open(as(params, login, password));
    TDM2 *previous = DM2();
    setDM2(&dm2);
    auto restore = qScopeGuard([previous] { setDM2(previous); });
    dm2.UpgradeAndOpenTables();
    TDM1 dm1(dm2, TDM1::NoStartup{});
    dm1.DataModuleCreate();
    work(dm2, dm1);
}

// The estimate's tables, which the estimate module makes when it first opens, and the owner's
// next start, which gives them their rights and refusals.
void withEstimateTables(Office &office)
{
    // The owner's database, as in the office (a copy of the catalog belongs to the server's
    // administrator until the owner's start).
    ownersStart(office.params());
    for (const char *table : {"CostLnk", "CostParam", "CostValue"})
        office.dm().ExecSqlFile(office.dm().SqlFolder() + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".Sql"));
    ownersStart(office.params());
}

int newRow(db::Connection &c, const QString &insert, const QVariantMap &params = {})
{
    return c.scalar(insert, params).toInt();
}

}  // namespace

class ServerRowGuardsTest : public QObject {
    Q_OBJECT

    ServerOfficeProcess m_office;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_office.start());
    }
    void cleanupTestCase()
    {
        m_office.end();
    }

    // An invoice with its parcels, subject of right, work progress, visit, document, estimate
    // section and a payment link; the payment order with a tax invoice covering it; and rows of
    // each kind that nothing names. A login of rule 70, one of rule 71 and the owner each try,
    // with their own passwords, a key change and a delete of each: where rows would be left
    // naming nothing the server refuses in the register's words, the rest is allowed as far as
    // the login's rights go.
    void keysAndDeletesOfTheRegistersRows()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        withEstimateTables(office);
        auto check = office.check();
        const int invoice = newRow(*check, QStringLiteral("INSERT INTO Agreement (Cust_Name) VALUES ('Колос') RETURNING ID_Agreement"));
        const int freeInvoice = newRow(*check, QStringLiteral("INSERT INTO Agreement (Cust_Name) VALUES ('Вільний') RETURNING ID_Agreement"));
        const QVariantMap a{{QStringLiteral("a"), invoice}};
        const int parcel = newRow(*check, QStringLiteral("INSERT INTO AgrObject (ID_Agreement, Address) VALUES (:a, 'Поле') RETURNING ID_AgrObject"), a);
        const int freeParcel = newRow(*check, QStringLiteral("INSERT INTO AgrObject (ID_Agreement, Address) VALUES (:a, 'Луг') RETURNING ID_AgrObject"), a);
        check->exec(QStringLiteral("INSERT INTO AgrUser (ID_Agreement, ID_AgrObject, DateFirst, NameUser) VALUES (:a, :o, now(), 'Власник')"),
                    {{QStringLiteral("a"), invoice}, {QStringLiteral("o"), parcel}});
        check->exec(QStringLiteral("INSERT INTO AgrService (ID_Agreement, ID_AgrObject) VALUES (:a, :o)"),
                    {{QStringLiteral("a"), invoice}, {QStringLiteral("o"), parcel}});
        check->exec(QStringLiteral("INSERT INTO AgrVisit (ID_Agreement, DateInput, ID_TypeVisit) VALUES (:a, now(), 1)"), a);
        check->exec(QStringLiteral("INSERT INTO AgrDoc (ID_Agreement) VALUES (:a)"), a);
        const int section = newRow(*check, QStringLiteral("INSERT INTO CostLnk (ID_Agreement, Number) VALUES (:a, 1) RETURNING ID_CostLnk"), a);
        const int freeSection = newRow(*check, QStringLiteral("INSERT INTO CostLnk (ID_Agreement, Number) VALUES (:a, 2) RETURNING ID_CostLnk"), a);
        check->exec(QStringLiteral("INSERT INTO CostParam (ID_CostLnk, Number) VALUES (:c, 1)"), {{QStringLiteral("c"), section}});
        check->exec(QStringLiteral("INSERT INTO CostValue (ID_CostLnk, Name) VALUES (:c, 'Зйомка')"), {{QStringLiteral("c"), section}});
        const int payment = newRow(*check, QStringLiteral("INSERT INTO AgrPay (Number) VALUES ('7') RETURNING ID_AgrPay"));
        const int freePayment = newRow(*check, QStringLiteral("INSERT INTO AgrPay (Number) VALUES ('8') RETURNING ID_AgrPay"));
        check->exec(QStringLiteral("INSERT INTO AgrPayLnk (ID_AgrPay, ID_Agreement) VALUES (:p, :a)"),
                    {{QStringLiteral("p"), payment}, {QStringLiteral("a"), invoice}});
        const int tax = newRow(*check, QStringLiteral("INSERT INTO AgrTax (Number) VALUES ('1') RETURNING ID_AgrTax"));
        const int freeTax = newRow(*check, QStringLiteral("INSERT INTO AgrTax (Number) VALUES ('2') RETURNING ID_AgrTax"));
        check->exec(QStringLiteral("INSERT INTO AgrTaxLnk (ID_AgrTax, ID_AgrPay) VALUES (:t, :p)"),
                    {{QStringLiteral("t"), tax}, {QStringLiteral("p"), payment}});

        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString clerk = unique(QStringLiteral("clerk"));
        const QString cashier = unique(QStringLiteral("cashier"));
        office.newAccount(clerk, QStringLiteral("Clerk-1"), office.newGroup(QStringLiteral("Рахунки"), {70}));
        office.newAccount(cashier, QStringLiteral("Cash-1"), office.newGroup(QStringLiteral("Каса"), {71}));
        dm.EndAdministration();

        enum Outcome { Allowed, Kept, NoRight };   // Kept: refused for the rows that name it
        struct Case {
            const char *sql;
            Outcome clerk, cashier, owner;
        };
        const Case cases[] = {
            {"UPDATE Agreement SET ID_Agreement = 50000 WHERE ID_Agreement = %INVOICE%", Kept, NoRight, Kept},
            {"DELETE FROM Agreement WHERE ID_Agreement = %INVOICE%", Kept, NoRight, Kept},
            {"DELETE FROM Agreement", Kept, NoRight, Kept},
            {"UPDATE Agreement SET ID_Agreement = 50000 WHERE ID_Agreement = %FREE_INVOICE%", Allowed, NoRight, Allowed},
            {"DELETE FROM Agreement WHERE ID_Agreement = %FREE_INVOICE%", Allowed, NoRight, Allowed},
            {"UPDATE Agreement SET Cust_Name = 'Інший', ID_TypeAgrState = 1 WHERE ID_Agreement = %INVOICE%", Allowed, NoRight, Allowed},
            {"UPDATE Agreement SET Payment_Sum = 5, Edited = now() WHERE ID_Agreement = %INVOICE%", Allowed, Allowed, Allowed},
            {"UPDATE AgrPay SET ID_AgrPay = 60000 WHERE ID_AgrPay = %PAYMENT%", NoRight, Kept, Kept},
            {"DELETE FROM AgrPay WHERE ID_AgrPay = %PAYMENT%", NoRight, Kept, Kept},
            {"UPDATE AgrPay SET ID_AgrPay = 60000 WHERE ID_AgrPay = %FREE_PAYMENT%", NoRight, Allowed, Allowed},
            {"DELETE FROM AgrPayLnk WHERE ID_AgrPay = %PAYMENT%", NoRight, Allowed, Allowed},
            {"UPDATE AgrObject SET ID_AgrObject = 70000 WHERE ID_AgrObject = %PARCEL%", Kept, NoRight, Kept},
            {"UPDATE AgrObject SET ID_AgrObject = 70000 WHERE ID_AgrObject = %FREE_PARCEL%", Allowed, NoRight, Allowed},
            // The program's own delete of a parcel leaves the work on it as it is.
            {"DELETE FROM AgrObject WHERE ID_AgrObject = %PARCEL%", Allowed, NoRight, Allowed},
            {"UPDATE AgrObject SET ID_Agreement = %FREE_INVOICE% WHERE ID_AgrObject = %FREE_PARCEL%", Allowed, NoRight, Allowed},
            {"UPDATE AgrTax SET ID_AgrTax = 80000 WHERE ID_AgrTax = %TAX%", NoRight, NoRight, Kept},
            {"DELETE FROM AgrTax WHERE ID_AgrTax = %TAX%", NoRight, NoRight, Kept},
            {"UPDATE AgrTax SET ID_AgrTax = 80000 WHERE ID_AgrTax = %FREE_TAX%", NoRight, NoRight, Allowed},
            {"UPDATE CostLnk SET ID_CostLnk = 90000 WHERE ID_CostLnk = %SECTION%", Kept, NoRight, Kept},
            {"DELETE FROM CostLnk WHERE ID_CostLnk = %SECTION%", Kept, NoRight, Kept},
            {"UPDATE CostLnk SET ID_CostLnk = 90000 WHERE ID_CostLnk = %FREE_SECTION%", Allowed, NoRight, Allowed},
            // Nothing names a subject of right by its key.
            {"UPDATE AgrUser SET ID_AgrUser = ID_AgrUser + 100000", Allowed, NoRight, Allowed},
        };
        const QList<std::pair<QString, QString>> logins{{clerk, QStringLiteral("Clerk-1")},
                                                        {cashier, QStringLiteral("Cash-1")},
                                                        {office.adminLogin, office.adminPassword}};
        for (int who = 0; who < logins.size(); ++who) {
            db::Connection own;
            own.open(as(office.params(), logins[who].first, logins[who].second));
            for (const Case &c : cases) {
                const QString sql = QString::fromUtf8(c.sql)
                                        .replace(QStringLiteral("%INVOICE%"), QString::number(invoice))
                                        .replace(QStringLiteral("%FREE_INVOICE%"), QString::number(freeInvoice))
                                        .replace(QStringLiteral("%PAYMENT%"), QString::number(payment))
                                        .replace(QStringLiteral("%FREE_PAYMENT%"), QString::number(freePayment))
                                        .replace(QStringLiteral("%PARCEL%"), QString::number(parcel))
                                        .replace(QStringLiteral("%FREE_PARCEL%"), QString::number(freeParcel))
                                        .replace(QStringLiteral("%TAX%"), QString::number(tax))
                                        .replace(QStringLiteral("%FREE_TAX%"), QString::number(freeTax))
                                        .replace(QStringLiteral("%SECTION%"), QString::number(section))
                                        .replace(QStringLiteral("%FREE_SECTION%"), QString::number(freeSection));
                const Outcome expected = who == 0 ? c.clerk : who == 1 ? c.cashier : c.owner;
                own.begin();
                const QString message = refusal([&] { own.exec(sql); });
                own.rollback();
                const QString shown = logins[who].first + QStringLiteral(": ") + sql + QStringLiteral(": ")
                    + (message.isEmpty() ? QStringLiteral("allowed") : message);
                switch (expected) {
                case Allowed:
                    QVERIFY2(message.isEmpty(), qPrintable(shown));
                    break;
                case NoRight:
                    QVERIFY2(message.contains(QLatin1String("permission denied")), qPrintable(shown));
                    break;
                case Kept:
                    QVERIFY2(message.contains(sql.startsWith(QLatin1String("UPDATE"))
                                                    ? QStringLiteral("Код запису не можна змінити: запис використовують ")
                                                    : QStringLiteral("Запис не можна видалити: його використовують ")),
                             qPrintable(shown));
                    break;
                }
            }
        }
        // The refusal names what uses the row.
        db::Connection own;
        own.open(as(office.params(), clerk, QStringLiteral("Clerk-1")));
        QVERIFY2(refusal([&] { own.exec(QStringLiteral("DELETE FROM Agreement WHERE ID_Agreement = %1").arg(invoice)); })
                     .contains(QStringLiteral("земельні ділянки (2)")),
                 "the parcels are named");
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM Agreement WHERE ID_Agreement = :a"), a).toInt(), 1);
        // A table the users cannot read yet (made after the owner's last start) is counted all
        // the same.
        check->exec(QStringLiteral("REVOKE ALL ON AgrDoc FROM zov_users, zov_rule70"));
        QCOMPARE(refusal([&] { own.exec(QStringLiteral("DELETE FROM Agreement WHERE ID_Agreement = %1").arg(freeInvoice)); }),
                 QString());
        QVERIFY(refusal([&] { own.exec(QStringLiteral("DELETE FROM Agreement WHERE ID_Agreement = %1").arg(invoice)); })
                    .contains(QStringLiteral("документи (1)")));
    }

    // The program's own delete of an invoice with its parcels, subject of right, estimate and
    // payment link, as a clerk of rules 70 and 71 runs it: every row of it goes, nothing is
    // left naming the invoice.
    void programsOwnDeleteStillCascades()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        Office office(QStringLiteral("pgsql"));
        TDM2 &dm = office.dm();
        withEstimateTables(office);
        auto check = office.check();
        dm.BeginAdministration(office.adminLogin, office.adminPassword);
        const QString clerk = unique(QStringLiteral("clerk"));
        office.newAccount(clerk, QStringLiteral("Clerk-1"), office.newGroup(QStringLiteral("Оператори"), {70, 71}));
        dm.EndAdministration();
        const db::ConnectParams params = office.params();
        office.closeModule();

        const int invoice = newRow(*check, QStringLiteral("INSERT INTO Agreement (Cust_Name) VALUES ('Колос') RETURNING ID_Agreement"));
        const QVariantMap a{{QStringLiteral("a"), invoice}};
        for (int i = 0; i < 4; ++i)
            check->exec(QStringLiteral("INSERT INTO AgrObject (ID_Agreement, Address, Area) VALUES (:a, 'Поле', 100)"), a);
        check->exec(QStringLiteral("INSERT INTO AgrUser (ID_Agreement, DateFirst, NameUser) VALUES (:a, now(), 'Власник')"), a);
        const int section = newRow(*check, QStringLiteral("INSERT INTO CostLnk (ID_Agreement, Number) VALUES (:a, 1) RETURNING ID_CostLnk"), a);
        check->exec(QStringLiteral("INSERT INTO CostValue (ID_CostLnk, Name) VALUES (:c, 'Зйомка')"), {{QStringLiteral("c"), section}});
        for (const char *number : {"7", "8"}) {
            const int payment = newRow(*check, QStringLiteral("INSERT INTO AgrPay (Number, Summ) VALUES (:n, 10) RETURNING ID_AgrPay"),
                                       {{QStringLiteral("n"), QString::fromLatin1(number)}});
            check->exec(QStringLiteral("INSERT INTO AgrPayLnk (ID_AgrPay, ID_Agreement) VALUES (:p, :a)"),
                        {{QStringLiteral("p"), payment}, {QStringLiteral("a"), invoice}});
        }

        QString failure;
        asProgram(params, clerk, QStringLiteral("Clerk-1"), [&](TDM2 &, TDM1 &dm1) {
            ds::DataSet &register_ = *dm1.QbAgreement;
            if (!register_.locate(QStringLiteral("ID_Agreement"), invoice)) {
                failure = QStringLiteral("the invoice is not in the register");
                return;
            }
            try {
                register_.remove();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        for (const char *table : {"Agreement", "AgrObject", "AgrUser", "CostLnk", "AgrPayLnk"})
            QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE ID_Agreement = :a").arg(QLatin1String(table)), a).toInt(), 0);
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM CostValue")).toInt(), 0);
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM EventEdit WHERE ID_Code = :a AND ID_TypeEvent = 3"), a).toInt(), 1);
    }

    // Two first starts of the owner at once (the new release on two of the owner's workstations):
    // the second one's list of references and rights script wait for the first one's and then
    // run through, leaving one list.
    void twoOwnersStartsAtOnce()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        Office office(QStringLiteral("pgsql"));
        ownersStart(office.params());
        QFile file(office.dm().SqlFolder() + QStringLiteral("/Rights.Sql"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString script = QString::fromUtf8(file.readAll());
        const db::ConnectParams params = as(office.params(), office.adminLogin, office.adminPassword);
        office.closeModule();

        // `work` run by two owners' connections at once, the first one's transaction held open
        // for a while: the second waits for it and then runs through.
        const auto twice = [&](const std::function<void(db::Connection &)> &work) {
            db::Connection first;
            first.open(params);
            first.begin();
            work(first);
            std::atomic<bool> done{false};
            QString secondFailure;
            std::thread second([&] {
                try {
                    db::Connection c;
                    c.open(params);
                    work(c);
                } catch (const std::exception &e) {
                    secondFailure = QString::fromUtf8(e.what());
                }
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            const bool waited = !done;
            first.commit();
            second.join();
            QVERIFY2(secondFailure.isEmpty(), qPrintable(secondFailure));
            QVERIFY(waited);
        };
        twice([](db::Connection &c) { StoreReferencesInCatalog(c); });
        if (QTest::currentTestFailed())
            return;
        auto check = office.check();
        QCOMPARE(check->scalar(QStringLiteral("SELECT count(*) FROM zov_reference")).toInt(),
                 int(RowReferences().size() + RegisterRowReferences().size()));
        twice([&](db::Connection &c) { c.execScript(script); });
    }
};

TAVO_TEST(ServerRowGuardsTest)
#include "ServerRowGuardsTest.moc"
