// Record events of invoices, payment orders and tax invoices: defaults of new rows, the payment
// effect on agreements, unlinking and cascading deletes, on both engines (TAVO_NEEDS_PGSQL).
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/ZovFunctions.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/references/RowReferences.h"
#include "data/register/RegisterModule.h"
#include "dataset/ValueConvert.h"
#include "db/dialect/SqlDialect.h"
#include "platform/registry/Registry.h"
#include "ui/MessageBoxes.h"

namespace {


// Drives the invoice, payment-order and tax-invoice registers of a TDM1 data module through
// appends, posts, edits and removes, then checks the resulting rows directly in the database. Each
// test function builds a fresh Modules fixture for the engine of its data row. Small helpers
// append and post an agreement or a payment order and return its key, link the current payment
// order to an agreement, and read an agreement's payment columns back as a PaymentState.
// Expectations are checked through SQL as well as through the registers, so a value cached by a
// data set cannot hide what was stored. Dates are built at midnight by day() so they compare equal
// to the stored DateTime values.
QDateTime day(int d, int m, int y)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Fixture with two one-value query helpers that read the database past the registers' cached rows.
struct Modules : testsupport::BusinessModules {
    using BusinessModules::BusinessModules;

    // Reads the single value of the query as an int, for Count(*) checks; parameter names are
    // given without the leading colon.
    int count(const QString &sql, const QVariantMap &params = {})
    {
        return connection().scalar(sql, params).toInt();
    }
    // Reads one column of one row by key; the table, column and key column are pasted into the SQL
    // text and only the key is bound, so all three names must come from the test's own literals.
    QVariant value(const QString &table, const QString &column, const QString &keyColumn, const QVariant &key)
    {
        return connection().scalar(QStringLiteral("Select %1 From %2 Where %3 = :key").arg(column, table, keyColumn),
                                   {{QStringLiteral("key"), key}});
    }
};

// Shorthand for a field by name; the name is taken as Latin-1, so only ASCII field names fit.
ds::Field &f(ds::DataSet *set, const char *name)
{
    return set->fieldByName(QLatin1String(name));
}

// An invoice posted through the register; its key.
QVariant newAgreement(TDM1 &dm1, const QVariant &sumFull, int termin = 10)
{
    // Appending runs the register's new-row defaults before the sum and term are set; termin, 10
    // days unless given, sets Termin_Date once a payment is dated.
    dm1.QbAgreement->append();
    f(dm1.QbAgreement, "Sum_Full").setValue(sumFull);
    f(dm1.QbAgreement, "Termin").setValue(termin);
    dm1.QbAgreement->post();
    // Read after post, when the identity field has been filled.
    return f(dm1.QbAgreement, "ID_Agreement").value();
}

// A payment order posted through its register; its key.
QVariant newPayment(TDM1 &dm1, double sum, const QDateTime &date)
{
    dm1.QbPayment->append();
    f(dm1.QbPayment, "Summ").setValue(sum);
    f(dm1.QbPayment, "PaymentDate").setValue(date);
    // The number is built from the sum, so the two orders of the 400+400 row get the same number.
    f(dm1.QbPayment, "Number").setValue(QStringLiteral("П-%1").arg(sum));
    dm1.QbPayment->post();
    return f(dm1.QbPayment, "ID_AgrPay").value();
}

// Links the current payment order to an agreement, as the payment-order editor does.
void link(TDM1 &dm1, const QVariant &agreement)
{
    // TbPaymentLnk is a detail of the current payment order, so the link joins whichever order
    // QbPayment stands on, here the one newPayment last posted; only the agreement side is set,
    // and the post carries the payment onto that agreement.
    dm1.TbPaymentLnk->append();
    f(dm1.TbPaymentLnk, "ID_Agreement").setValue(agreement);
    dm1.TbPaymentLnk->post();
}

// Snapshot of an agreement's payment columns. sum, date and termin stay QVariant so a null column
// can be told apart from zero, while paid reads a null fPay as false.
struct PaymentState {
    QVariant sum;
    bool paid = false;
    QVariant date;
    QVariant termin;
};

// Reads the row straight from the database; when the key matches no row every member stays invalid
// and paid stays false.
PaymentState paymentState(Modules &m, const QVariant &agreement)
{
    QSqlQuery q = m.connection().exec(
        QStringLiteral("Select Payment_Sum, fPay, Payment_Date, Termin_Date From Agreement Where ID_Agreement = :id"),
        {{QStringLiteral("id"), agreement}});
    PaymentState s;
    if (q.next()) {
        s.sum = q.value(0);
        s.paid = q.value(1).toBool();
        // Both dates pass through the dataset's DateTime conversion so the same QDateTime
        // comparison works on both engines.
        s.date = ds::toFieldType(ds::FieldType::DateTime, q.value(2));
        s.termin = ds::toFieldType(ds::FieldType::DateTime, q.value(3));
    }
    return s;
}

}  // namespace

// QtTest object. Most slots have a _data twin whose first column is the engine name, with a row
// each for sqlite and pgsql; each test reads it through TAVO_ENGINE_TEST.
class RegisterEventsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    // Runs once before all test functions; if its check fails, QtTest runs none of them.
    void initTestCase()
    {
        // The numbering defaults set the format of the first invoice numbers that
        // newInvoiceDefaults expects.
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }

    // Releases the temporary settings after every test function has run.
    void cleanupTestCase() { m_settings.reset(); }

    // The first invoice of a catalog gets the first numbers and a firm customer; the second copies
    // the performer, its people and account, the customer kind and the term of the first.
    void newInvoiceDefaults_data() { testsupport::addEngineRows(); }
    void newInvoiceDefaults()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet *agreements = m.dm1.QbAgreement;
        // One second back, so a Created stamp taken within the same second as this line still
        // passes the >= checks even if stored without fractions.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

        agreements->append();
        // In the format of the default numbering: number, month, department.
        const QString first = QStringLiteral("1/%1/00").arg(QDate::currentDate().toString(QStringLiteral("MM")));
        QCOMPARE(f(agreements, "Score_Num").asString(), first);
        QCOMPARE(f(agreements, "Agreement_Num").asString(), first);
        // Customer kind 3 is a firm, as subjectOwnerKind checks.
        QCOMPARE(f(agreements, "Cust_TypeUser").asInteger(), 3);
        QCOMPARE(f(agreements, "Score_Date").asDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(f(agreements, "Agreement_Date").asDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QVERIFY(f(agreements, "Created").asDateTime() >= before);
        // Area_Show must be a stored zero, not a null that merely reads as 0; the next check tells
        // them apart.
        QCOMPARE(f(agreements, "Area_Show").value().toInt(), 0);
        QVERIFY(!f(agreements, "Area_Show").isNull());
        QVERIFY(f(agreements, "fAutoCalc").asBoolean());
        QVERIFY(f(agreements, "Reg_Firm").isNull());
        // Filling the defaults must not open QbAdo.
        QVERIFY(!m.dm1.QbAdo->isActive());
        // Values the next new invoice is expected to copy from this one.
        f(agreements, "Reg_Firm").setValue(11);
        f(agreements, "Reg_People").setValue(12);
        f(agreements, "Reg_BankScore").setValue(14);
        f(agreements, "Cust_TypeUser").setValue(1);
        f(agreements, "Termin").setValue(30);
        agreements->post();
        // The post stamps Edited, so it is no older than the moment the test began.
        QVERIFY(f(agreements, "Edited").asDateTime() >= before);

        agreements->append();
        // Only the first invoice of the catalog is numbered by default; later ones start with both
        // numbers empty.
        QVERIFY(f(agreements, "Score_Num").isNull());
        QVERIFY(f(agreements, "Agreement_Num").isNull());
        QCOMPARE(f(agreements, "Reg_Firm").asInteger(), 11);
        QCOMPARE(f(agreements, "Reg_People").asInteger(), 12);
        QCOMPARE(f(agreements, "Reg_BankScore").asInteger(), 14);
        QCOMPARE(f(agreements, "Cust_TypeUser").asInteger(), 1);
        QCOMPARE(f(agreements, "Termin").asInteger(), 30);
        // Empty on the first invoice, so empty on the second.
        QVERIFY(f(agreements, "Reg_Writeing").isNull());
        QVERIFY(!m.dm1.QbAdo->isActive());
        // Cancelled so the second invoice is never saved.
        agreements->cancel();
    }

    // A linked payment order pays the agreement: the paid sum is the total of its linked orders,
    // reaching the estimate sum marks it paid; dates follow the latest order. The agreement need
    // not be shown by the register, and the register does not move.
    void paymentEffect_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QVariant>("sumFull");
        QTest::addColumn<QList<double>>("payments");
        QTest::addColumn<QStringList>("afterEach");   // "paid sum:paid" after each link
        QTest::addColumn<bool>("hidden");
        // A null double, standing for an agreement with no estimate sum.
        const QVariant none(QMetaType(QMetaType::Double));
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            // Each afterEach entry is "paid sum:paid" after that link: 500 on 800 is stored as 500
            // and not yet paid.
            QTest::addRow("%s: 800/500", engine) << e << QVariant(800.0) << QList<double>{500} << QStringList{"500:0"} << false;
            QTest::addRow("%s: 800/800", engine) << e << QVariant(800.0) << QList<double>{800} << QStringList{"800:1"} << false;
            // Overpaying caps the stored sum at the estimate: 900 on 800 stores 800 and marks it
            // paid.
            QTest::addRow("%s: 800/900", engine) << e << QVariant(800.0) << QList<double>{900} << QStringList{"800:1"} << false;
            // With no estimate sum, any payment counts as paid in full and the sum is stored as 0.
            QTest::addRow("%s: empty/100", engine) << e << none << QList<double>{100} << QStringList{"0:1"} << false;
            // Two orders: after the first 400 the agreement is unpaid, after the second the total
            // 800 reaches the estimate.
            QTest::addRow("%s: 400+400 on 800", engine)
                << e << QVariant(800.0) << QList<double>{400, 400} << QStringList{"400:0", "800:1"} << false;
            // 0.1 + 0.2 must reach the 0.3 estimate despite binary rounding; the sum is compared
            // within 1e-9.
            QTest::addRow("%s: 0.1+0.2 on 0.3", engine)
                << e << QVariant(0.3) << QList<double>{0.1, 0.2} << QStringList{"0.1:0", "0.3:1"} << false;
            // A sum with kopecks is kept exactly, not rounded to whole units.
            QTest::addRow("%s: kopecks of 12.34 on 800", engine)
                << e << QVariant(800.0) << QList<double>{12.34} << QStringList{"12.34:0"} << false;
            // Same as 800/500, but the register's filter shows only the other agreement while the
            // payment is written.
            QTest::addRow("%s: 800/500 hidden by the filter", engine)
                << e << QVariant(800.0) << QList<double>{500} << QStringList{"500:0"} << true;
        }
    }

    void paymentEffect()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QVariant, sumFull);
        QFETCH(QList<double>, payments);
        QFETCH(QStringList, afterEach);
        QFETCH(bool, hidden);
        Modules m(engine);
        ds::DataSet *agreements = m.dm1.QbAgreement;

        // Term of 10 days, so each Termin_Date is the payment date plus 10.
        const QVariant agreement = newAgreement(m.dm1, sumFull, 10);
        // A second agreement for the register to stand on, so any movement of the register would
        // be seen.
        const QVariant other = newAgreement(m.dm1, 100.0);
        if (hidden) {
            // Filters the register down to the other agreement, leaving the paid one outside what
            // it shows.
            agreements->setFilterText(QStringLiteral("ID_Agreement = ") + other.toString());
            agreements->setFiltered(true);
            QCOMPARE(agreements->recordCount(), 1);
        }
        QVERIFY(agreements->locate(QStringLiteral("ID_Agreement"), other));
        // Position recorded so each loop pass can prove the register did not move.
        const int position = agreements->recNo();

        for (int i = 0; i < payments.size(); ++i) {
            // Payment dates 1 March, then 11 March for a second order; each becomes the
            // agreement's payment date when linked.
            const QDateTime date = day(1 + 10 * i, 3, 2009);
            newPayment(m.dm1, payments[i], date);
            link(m.dm1, agreement);

            const QStringList expected = afterEach[i].split(QLatin1Char(':'));
            const PaymentState s = paymentState(m, agreement);
            // Compared within 1e-9 rather than exactly, for the 0.1+0.2 row; the message shows the
            // stored sum on failure.
            QVERIFY2(qAbs(s.sum.toDouble() - expected[0].toDouble()) < 1e-9, qPrintable(s.sum.toString()));
            // Even the "0" of an agreement without an estimate sum must be stored, not left null.
            QVERIFY(!s.sum.isNull());
            QCOMPARE(s.paid, expected[1] == QLatin1String("1"));
            QCOMPARE(s.date.toDateTime(), date);
            // Termin_Date is the latest payment date plus the term: 1 March gives 11 March, 11
            // March gives 21 March.
            QCOMPARE(s.termin.toDateTime(), date.addDays(10));
            // The register stays where it was.
            QCOMPARE(f(agreements, "ID_Agreement").value().toLongLong(), other.toLongLong());
            QCOMPARE(agreements->recNo(), position);
            // The register stays in browse state; the payment write does not leave it editing.
            QCOMPARE(agreements->state(), ds::State::Browse);
        }
        // The register shows the paid sum where it shows the agreement.
        const QVariant shown = agreements->lookup(QStringLiteral("ID_Agreement"), agreement, QStringLiteral("Payment_Sum"));
        // lookup finds only rows the register shows, so under the filter it returns an invalid
        // value.
        QCOMPARE(shown.isValid(), !hidden);
        if (!hidden)
            QCOMPARE(shown.toDouble(), paymentState(m, agreement).sum.toDouble());
        // Each change is stamped and logged like any post of an agreement.
        QVERIFY(m.value(QStringLiteral("Agreement"), QStringLiteral("Edited"), QStringLiteral("ID_Agreement"), agreement).isValid());
        // One EventEdit row of type 2 per link, so two for the 400+400 row.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From EventEdit Where TableName = 'agreement' And ID_TypeEvent = 2 "
                                        "And ID_Code = :id"),
                         {{QStringLiteral("id"), agreement}}),
                 int(payments.size()));
    }

    // Unlinking one of two payment orders leaves the other's payment; unlinking the last empties
    // the payment fields. "Paid" stays.
    void unlinking_data() { testsupport::addEngineRows(); }
    void unlinking()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // Term of 5 days, so Termin_Date is each payment date plus 5.
        const QVariant agreement = newAgreement(m.dm1, 800.0, 5);
        // Orders of 500 and 400 together pay 900 on an estimate of 800: stored as 800, paid, dated
        // by the later order of 15 March.
        const QVariant first = newPayment(m.dm1, 500, day(1, 3, 2009));
        link(m.dm1, agreement);
        const QVariant second = newPayment(m.dm1, 400, day(15, 3, 2009));
        link(m.dm1, agreement);
        PaymentState s = paymentState(m, agreement);
        QCOMPARE(s.sum.toDouble(), 800.0);
        QVERIFY(s.paid);
        QCOMPARE(s.date.toDateTime(), day(15, 3, 2009));

        // Standing on the second order makes the link detail show its single link.
        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), second));
        QCOMPARE(m.dm1.TbPaymentLnk->recordCount(), 1);
        // Removing the link takes its 400 off: 500 remains, dated 1 March, term ending 1 + 5 = 6
        // March.
        m.dm1.TbPaymentLnk->remove();
        s = paymentState(m, agreement);
        QCOMPARE(s.sum.toDouble(), 500.0);
        QVERIFY(s.paid);
        QCOMPARE(s.date.toDateTime(), day(1, 3, 2009));
        QCOMPARE(s.termin.toDateTime(), day(6, 3, 2009));

        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), first));
        // Removing the last link leaves no order, so sum, date and term all become null.
        m.dm1.TbPaymentLnk->remove();
        s = paymentState(m, agreement);
        QVERIFY(s.sum.isNull());
        QVERIFY(s.date.isNull());
        QVERIFY(s.termin.isNull());
        QVERIFY(s.paid);
        // Both link rows are gone from the table.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From AgrPayLnk")), 0);
    }

    // The folded invoice number is written when the number is given or changed, and only then:
    // a fold another tool wrote stays as it is when the invoice gets a colour or printed mark (a
    // login that may write only the mark must not need to write the fold as well).
    void numberFoldWrittenOnlyWithTheNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("folded");
        for (const char *engine : {"sqlite", "pgsql"}) {
            // Each row names its engine; the lambda returns the QTestData so the other columns
            // chain onto it.
            const auto row = [engine](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine);
            };
            row("colour mark") << QStringLiteral("Color") << QStringLiteral("255") << false;
            row("printed mark") << QStringLiteral("Flag") << TDM1::PrintedFlag() << false;
            row("note") << QStringLiteral("Note") << QStringLiteral("примітка") << false;
            // Only a change of the number itself should rewrite the fold; the number uses
            // non-ASCII letters so the dialect's case folding is exercised.
            row("number changed") << QStringLiteral("Score_Num") << QStringLiteral("Ґ-17/Б") << true;
        }
    }
    void numberFoldWrittenOnlyWithTheNumber()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, folded);
        Modules m(engine);
        const QVariant agreement = newAgreement(m.dm1, 100.0);
        // The number the register gave the new invoice, read back from the database.
        const QString number = m.value(QStringLiteral("Agreement"), QStringLiteral("Score_Num"), QStringLiteral("ID_Agreement"), agreement)
                                   .toString();
        // A new invoice's number is folded as the program folds it.
        QCOMPARE(m.value(QStringLiteral("Agreement"), QStringLiteral("Score_Fold"), QStringLiteral("ID_Agreement"), agreement).toString(),
                 m.connection().dialect().foldCase(number));
        const QString otherTools = QStringLiteral("folded elsewhere");
        // Overwrites the fold directly, standing for a value another tool wrote.
        m.connection().exec(QStringLiteral("Update Agreement Set Score_Fold = :fold Where ID_Agreement = :id"),
                            {{QStringLiteral("fold"), otherTools}, {QStringLiteral("id"), agreement}});
        ds::DataSet *agreements = m.dm1.QbAgreement;
        // Requery so the register's row carries the overwritten fold rather than the one it
        // posted.
        agreements->requery();
        QVERIFY(agreements->locate(QStringLiteral("ID_Agreement"), agreement));
        agreements->edit();
        // The field name comes from the data row, so it goes through fieldByName with a QString.
        agreements->fieldByName(field).setValue(value);
        agreements->post();
        const QString stored =
            m.value(QStringLiteral("Agreement"), QStringLiteral("Score_Fold"), QStringLiteral("ID_Agreement"), agreement).toString();
        // Changing the number stores the dialect's fold of the new number; any other change leaves
        // the overwritten text untouched.
        QCOMPARE(stored, folded ? m.connection().dialect().foldCase(value) : otherTools);
    }

    // An agreement whose paid sum already equals what its orders pay, but that is not marked
    // paid (written so by another tool), is marked paid at the next change of an order or of a
    // link, though no sum changes; one its orders do not pay in full stays unpaid.
    void paidMarkFollowsUnchangedSum_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<double>("paying");
        QTest::addColumn<bool>("byLink");
        QTest::addColumn<bool>("paid");
        for (const char *engine : {"sqlite", "pgsql"}) {
            // Paying 800 on 800 makes the sum equal the estimate; the row is then reset to unpaid
            // and must be marked paid again.
            QTest::addRow("%s: order edited, paid in full", engine) << QString::fromLatin1(engine) << 800.0 << false << true;
            QTest::addRow("%s: link saved, paid in full", engine) << QString::fromLatin1(engine) << 800.0 << true << true;
            // Paying 500 on 800 leaves the agreement unpaid both before and after the change.
            QTest::addRow("%s: order edited, not paid in full", engine) << QString::fromLatin1(engine) << 500.0 << false << false;
        }
    }
    void paidMarkFollowsUnchangedSum()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(double, paying);
        QFETCH(bool, byLink);
        QFETCH(bool, paid);
        Modules m(engine);
        const QVariant agreement = newAgreement(m.dm1, 800.0);
        const QVariant payment = newPayment(m.dm1, paying, day(4, 3, 2009));
        link(m.dm1, agreement);
        QCOMPARE(paymentState(m, agreement).sum.toDouble(), paying);
        // Paid only when the order covers the full 800.
        QCOMPARE(paymentState(m, agreement).paid, paid);
        // Clears the paid mark directly while leaving the sum as it is.
        m.connection().exec(QStringLiteral("Update Agreement Set fPay = :no Where ID_Agreement = :id"),
                            {{QStringLiteral("no"), false}, {QStringLiteral("id"), agreement}});

        // Standing on the order makes the link detail show its single link.
        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
        // The data set to change: the link detail, or the payment-order register itself.
        ds::DataSet *changed = byLink ? m.dm1.TbPaymentLnk : m.dm1.QbPayment;
        QCOMPARE(changed->recordCount(), 1);
        // The link saved as it stands (its own stamp is all that changes), or the order's number.
        changed->edit();
        if (!byLink)
            f(changed, "Number").setValue(QStringLiteral("П-змінене"));
        // The post recomputes the agreement; the sum stays the same, but the paid mark must follow
        // it again.
        changed->post();
        const PaymentState s = paymentState(m, agreement);
        QCOMPARE(s.sum.toDouble(), paying);
        QCOMPARE(s.paid, paid);
    }

    // A link moved to another agreement stops paying the first one.
    void movedLink_data() { testsupport::addEngineRows(); }
    void movedLink()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QVariant a = newAgreement(m.dm1, 800.0);
        const QVariant b = newAgreement(m.dm1, 800.0);
        // One order of 300, linked to a and then moved to b.
        newPayment(m.dm1, 300, day(2, 3, 2009));
        link(m.dm1, a);
        // The link just posted is still current, so this edits it in place.
        m.dm1.TbPaymentLnk->edit();
        f(m.dm1.TbPaymentLnk, "ID_Agreement").setValue(b);
        m.dm1.TbPaymentLnk->post();
        // a keeps no payment; the whole 300 now belongs to b.
        QVERIFY(paymentState(m, a).sum.isNull());
        QCOMPARE(paymentState(m, b).sum.toDouble(), 300.0);
    }

    // A link whose payment cannot be written to the agreement (no right to change agreements) is
    // refused with it.
    void linkRefusedWithTheAgreementWrite_data() { testsupport::addEngineRows(); }
    void linkRefusedWithTheAgreementWrite()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QVariant agreement = newAgreement(m.dm1, 800.0);
        newPayment(m.dm1, 300, day(2, 3, 2009));
        // Makes TsAgreement read-only so the agreement write that goes with a link post is
        // refused.
        m.dm1.TsAgreement->setReadOnly(true);
        m.dm1.TbPaymentLnk->append();
        f(m.dm1.TbPaymentLnk, "ID_Agreement").setValue(agreement);
        // The link post fails as a whole with the agreement write.
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, m.dm1.TbPaymentLnk->post());
        // After the failed post the link stays in insert state with its values.
        QCOMPARE(m.dm1.TbPaymentLnk->state(), ds::State::Insert);
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From AgrPayLnk")), 0);
        // The agreement kept no payment from the refused link.
        QVERIFY(paymentState(m, agreement).sum.isNull());
    }

    // An edited order's sum and date follow onto every invoice it pays, not only the one whose
    // link is current, in the post of the order: an agreement that cannot be written refuses it.
    void editedPaymentOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("paidSum");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QDateTime>("paidOn");
        QTest::addColumn<bool>("refused");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            // 800 on each 800 estimate pays both in full.
            QTest::addRow("%s: sum 300 -> 800", engine) << e << "sum" << 800.0 << true << day(2, 3, 2009) << false;
            // A smaller order leaves both unpaid with 100.
            QTest::addRow("%s: sum 300 -> 100", engine) << e << "less" << 100.0 << false << day(2, 3, 2009) << false;
            // Moving the date moves both payment dates, and their terms with them.
            QTest::addRow("%s: date", engine) << e << "date" << 300.0 << false << day(20, 4, 2009) << false;
            // A change that does not touch sum or date: nothing is carried to the agreements.
            QTest::addRow("%s: number only", engine) << e << "number" << 300.0 << false << day(2, 3, 2009) << false;
            // The sum would become 800, but agreements are read-only, so the order's post fails
            // and both stay at 300.
            QTest::addRow("%s: agreements read-only", engine) << e << "refused" << 300.0 << false << day(2, 3, 2009) << true;
        }
    }
    void editedPaymentOrder()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, change);
        QFETCH(double, paidSum);
        QFETCH(bool, paid);
        QFETCH(QDateTime, paidOn);
        QFETCH(bool, refused);
        Modules m(engine);
        // Two agreements with a term of 5 days, both paid by the same order of 300.
        const QVariant a = newAgreement(m.dm1, 800.0, 5);
        const QVariant b = newAgreement(m.dm1, 800.0, 5);
        const QVariant payment = newPayment(m.dm1, 300, day(2, 3, 2009));
        link(m.dm1, a);
        link(m.dm1, b);
        QCOMPARE(paymentState(m, a).sum.toDouble(), 300.0);
        QCOMPARE(paymentState(m, b).sum.toDouble(), 300.0);
        // The current link names the second invoice.
        QCOMPARE(f(m.dm1.TbPaymentLnk, "ID_Agreement").value().toLongLong(), b.toLongLong());
        // The agreement event count before the change, so it can be shown unchanged afterwards.
        const int logged = m.count(QStringLiteral("Select Count(*) From EventEdit Where TableName = 'agreement'"));

        ds::DataSet *orders = m.dm1.QbPayment;
        orders->edit();
        if (change == QLatin1String("sum") || change == QLatin1String("refused"))
            f(orders, "Summ").setValue(800.0);
        else if (change == QLatin1String("less"))
            f(orders, "Summ").setValue(100.0);
        else if (change == QLatin1String("date"))
            f(orders, "PaymentDate").setValue(day(20, 4, 2009));
        else
            f(orders, "Number").setValue(QStringLiteral("П-нове"));
        // The read-only mark is set after the field change, so only the post meets it.
        if (refused) {
            m.dm1.TsAgreement->setReadOnly(true);
            QVERIFY_THROWS_EXCEPTION(ds::DataSetError, orders->post());
            // The failed post leaves the order in edit state; cancel then drops the change.
            QCOMPARE(orders->state(), ds::State::Edit);
            orders->cancel();
            // The order's stored sum stays 300, so the order was not written without its
            // agreements.
            QCOMPARE(m.value(QStringLiteral("AgrPay"), QStringLiteral("Summ"), QStringLiteral("ID_AgrPay"), payment).toDouble(),
                     300.0);
        } else {
            orders->post();
        }
        // Both agreements follow, not only b, whose link is current.
        for (const QVariant &agreement : {a, b}) {
            const PaymentState s = paymentState(m, agreement);
            QCOMPARE(s.sum.toDouble(), paidSum);
            QCOMPARE(s.paid, paid);
            QCOMPARE(s.date.toDateTime(), paidOn);
            // The term follows the date: 20 April plus 5 days is 25 April.
            QCOMPARE(s.termin.toDateTime(), paidOn.addDays(5));
        }
        // Nothing to carry: no agreement is written again.
        if (change == QLatin1String("number") || refused)
            QCOMPARE(m.count(QStringLiteral("Select Count(*) From EventEdit Where TableName = 'agreement'")), logged);
    }

    // Deleting a payment order takes its payment off every agreement it paid and drops the tax
    // invoices' links to it, whether its links are open on screen or not.
    void deletingAPaymentOrder_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("linksOpen");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s: links open", engine) << QString::fromLatin1(engine) << true;
            QTest::addRow("%s: links closed", engine) << QString::fromLatin1(engine) << false;
        }
    }
    void deletingAPaymentOrder()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, linksOpen);
        Modules m(engine);
        // a is paid by both orders; b, with an estimate of 200, only by the one to be deleted.
        const QVariant a = newAgreement(m.dm1, 800.0);
        const QVariant b = newAgreement(m.dm1, 200.0);
        // The order that stays: 100 on 1 March, paying a only.
        const QVariant kept = newPayment(m.dm1, 100, day(1, 3, 2009));
        link(m.dm1, a);
        // The order to delete: 300 on 9 March, linked to both a and b.
        const QVariant payment = newPayment(m.dm1, 300, day(9, 3, 2009));
        link(m.dm1, a);
        link(m.dm1, b);
        // A tax invoice with one link to each order; TbTaxBlankLnk shows the links of the current
        // tax invoice.
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->post();
        for (const QVariant &p : {payment, kept}) {
            m.dm1.TbTaxBlankLnk->append();
            f(m.dm1.TbTaxBlankLnk, "ID_AgrPay").setValue(p);
            m.dm1.TbTaxBlankLnk->post();
        }
        QCOMPARE(m.dm1.TbTaxBlankLnk->recordCount(), 2);

        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
        if (!linksOpen)
            m.dm1.TbPaymentLnk->close();
        m.dm1.QbPayment->remove();

        // a is left with the 100 of the kept order, dated by that order.
        QCOMPARE(paymentState(m, a).sum.toDouble(), 100.0);
        QCOMPARE(paymentState(m, a).date.toDateTime(), day(1, 3, 2009));
        // b had only the deleted order, so its sum becomes null; the paid mark stays.
        QVERIFY(paymentState(m, b).sum.isNull());
        QVERIFY(paymentState(m, b).paid);
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From AgrPayLnk Where ID_AgrPay = :p"), {{QStringLiteral("p"), payment}}), 0);
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From AgrTaxLnk Where ID_AgrPay = :p"), {{QStringLiteral("p"), payment}}), 0);
        // The tax invoice's link to the kept order survives.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From AgrTaxLnk Where ID_AgrPay = :p"), {{QStringLiteral("p"), kept}}), 1);
        // The open tax-invoice detail shows the remaining link.
        QCOMPARE(m.dm1.TbTaxBlankLnk->recordCount(), 1);
        // One delete event of type 3 logged for the removed order.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From EventEdit Where TableName = 'agrpay' And ID_TypeEvent = 3 "
                                        "And ID_Code = :p"),
                         {{QStringLiteral("p"), payment}}),
                 1);
    }

    // Deleting an agreement removes its parcels, subjects of right, work rows, visits,
    // documents, estimate sections with their parameters and values, and its payment links, and
    // nothing of another agreement; a failure part-way removes none of it.
    // One workstation deletes a person while another links a decision to that person: the
    // second starts after the first has found the person unused and before it deletes. The two
    // cannot both succeed, and no record is left naming a person who does not exist. (The
    // embedded engine lets only one workstation write at a time, so there the second simply
    // waits for the first: that is the other case, a link saved after the delete.)
    void deleteAndLinkAtOnce()
    {
        // Only the server engine can have both workstations inside a write at once.
        const QString engine = QStringLiteral("pgsql");
        TAVO_REQUIRE_ENGINE(engine);
        Modules m(engine);
        // A new person that nothing refers to yet, so the delete's check finds it unused.
        m.connection().exec(QStringLiteral("INSERT INTO People (Family) VALUES ('Видаленко')"));
        // The new person's key, taken as the largest key in the table.
        const QVariant person = m.connection().scalar(QStringLiteral("SELECT MAX(ID_People) FROM People"));
        m.dm1.QbPeople->requery();
        QVERIFY(m.dm1.QbPeople->locate(QStringLiteral("ID_People"), person));
        // A third connection, used only to watch the linker's session while the delete is in
        // progress.
        auto watch = m.fixture.database().open();

        // The other workstation, in a thread of its own: it tells how its post ended, or that
        // it waits for the first one.
        std::atomic<qlonglong> linkerPid{0};
        std::atomic<bool> linkerWaits{false};
        std::atomic<bool> linkerDone{false};
        // Written by the linker thread and read only after the join.
        QString linkerError;
        const auto linker = [&] {
            try {
                auto c = m.fixture.database().open();
                // A lock wait fails after 60 seconds, the same bound as the watcher's deadline.
                c->exec(QStringLiteral("SET lock_timeout = '60s'"));
                linkerPid = c->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                // The data set is owned by this vector, which is the list handed to
                // GuardReferencedRows.
                std::vector<std::unique_ptr<ds::DataSet>> sets;
                sets.push_back(std::make_unique<ds::DataSet>(QStringLiteral("TbDecision")));
                ds::DataSet &decision = *sets.back();
                decision.setConnection(c.get());
                decision.setTable(QStringLiteral("Decision"));
                decision.setIdentityField(QStringLiteral("ID_Decision"));
                // GuardReferencedRows is applied before the set is opened.
                GuardReferencedRows(*c, sets);
                decision.open();
                decision.append();
                decision.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Рішення"));
                // The decision names the person the other workstation is deleting.
                decision.fieldByName(QStringLiteral("ID_People")).setValue(person);
                decision.post();
            } catch (const std::exception &e) {
                linkerError = QString::fromUtf8(e.what());
            }
            // Set after success and failure alike, so the watcher loop and the final check see
            // that it ended.
            linkerDone = true;
        };

        std::thread other;
        // The register's own handler, kept so it still runs first.
        const ds::DataSet::Event guarded = m.dm1.QbPeople->beforeDelete;
        m.dm1.QbPeople->beforeDelete = [&](ds::DataSet &set) {
            guarded(set);   // the person is found unused
            // The linker starts inside the delete, after the unused check and before the row goes.
            other = std::thread(linker);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            // Waits until the linker has finished or is seen waiting on a lock, for at most 60
            // seconds.
            while (!linkerDone && !linkerWaits && std::chrono::steady_clock::now() < deadline) {
                // Until the linker has published its process id there is no session to look for.
                if (linkerPid != 0)
                    linkerWaits = watch->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                               "WHERE pid = :pid AND wait_event_type = 'Lock'"),
                                                {{QStringLiteral("pid"), qlonglong(linkerPid)}})
                                      .toInt() > 0;
                QThread::msleep(5);
            }
            QVERIFY2(linkerDone || linkerWaits, "the other workstation neither finished nor waited");
        };
        QString deleteError;
        try {
            // The delete may fail if the link went through first; its message is kept for the
            // checks.
            m.dm1.QbPeople->remove();
        } catch (const std::exception &e) {
            deleteError = QString::fromUtf8(e.what());
        }
        // The thread is started only when beforeDelete ran, so it may not exist.
        if (other.joinable())
            other.join();
        QVERIFY(linkerDone);
        // Exactly one of the two went through.
        QVERIFY2(deleteError.isEmpty() != linkerError.isEmpty(),
                 qPrintable(QStringLiteral("delete: \"%1\"; link: \"%2\"").arg(deleteError, linkerError)));
        // No decision may name a person that no longer exists.
        QCOMPARE(m.count(QStringLiteral("SELECT COUNT(*) FROM Decision D WHERE NOT EXISTS "
                                        "(SELECT 1 FROM People P WHERE P.ID_People = D.ID_People)")),
                 0);
        // When the link was refused, its message must carry the register's own text.
        if (!linkerError.isEmpty())
            QVERIFY2(linkerError.contains(QStringLiteral("саме видаляє")), qPrintable(linkerError));
    }

    void cascadeDelete_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("estimateModule");
        QTest::addColumn<bool>("failing");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            // estimateModule chooses whether the estimate tables come from TDM4 or from their SQL
            // files; failing makes the documents refuse the delete.
            QTest::addRow("%s: estimate by statement", engine) << e << false << false;
            QTest::addRow("%s: estimate module", engine) << e << true << false;
            QTest::addRow("%s: documents refused", engine) << e << false << true;
            QTest::addRow("%s: estimate module, documents refused", engine) << e << true << true;
        }
    }

    void cascadeDelete()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, estimateModule);
        QFETCH(bool, failing);
        Modules m(engine);
        db::Connection &c = m.connection();
        std::unique_ptr<TDM4> dm4;
        // The estimate module is built without its startup, made a detail of the agreement
        // register and installed through setDM4.
        if (estimateModule) {
            dm4 = std::make_unique<TDM4>(m.fixture.dm2(), TDM4::NoStartup{});
            dm4->setAgreementMaster(m.dm1.QbAgreement);
            dm4->DataModuleCreate();
            setDM4(dm4.get());
        } else {
            // Without the module, only the three estimate tables are created, by running their SQL
            // files from dm2's folder.
            for (const char *table : {"CostLnk", "CostParam", "CostValue"})
                m.fixture.dm2().ExecSqlFile(m.fixture.dm2().SqlFolder() + QLatin1Char('/') + QLatin1String(table)
                                            + QStringLiteral(".Sql"));
        }
        // Clears the installed module on every exit, the early return of the failing rows
        // included.
        struct ResetDM4 {
            ~ResetDM4() { setDM4(nullptr); }
        } resetDM4;

        const QVariant gone = newAgreement(m.dm1, 800.0);
        const QVariant stays = newAgreement(m.dm1, 500.0);
        const QStringList details{QStringLiteral("AgrObject"), QStringLiteral("AgrUser"), QStringLiteral("AgrService"),
                                  QStringLiteral("AgrVisit"), QStringLiteral("AgrDoc"), QStringLiteral("CostLnk"),
                                  QStringLiteral("AgrPayLnk")};
        // Each agreement gets 3 parcels, one row each of subject, work, visit and document, 2
        // estimate sections each with one parameter and one value, and one payment link.
        for (const QVariant &agreement : {gone, stays}) {
            const QVariantMap owner{{QStringLiteral("ID_Agreement"), agreement}};
            for (int parcel = 0; parcel < 3; ++parcel) {
                QVariantMap row = owner;
                row.insert(QStringLiteral("Address"), QStringLiteral("Ділянка %1").arg(parcel));
                c.insert(QStringLiteral("AgrObject"), row, QStringLiteral("ID_AgrObject"));
            }
            QVariantMap user = owner;
            user.insert(QStringLiteral("DateFirst"), day(1, 2, 2009));
            c.insert(QStringLiteral("AgrUser"), user, QStringLiteral("ID_AgrUser"));
            c.insert(QStringLiteral("AgrService"), owner, QStringLiteral("ID_AgrService"));
            QVariantMap visit = owner;
            visit.insert(QStringLiteral("DateInput"), day(2, 2, 2009));
            visit.insert(QStringLiteral("ID_TypeVisit"), 1);
            c.insert(QStringLiteral("AgrVisit"), visit, QStringLiteral("ID_AgrVisit"));
            c.insert(QStringLiteral("AgrDoc"), owner, QStringLiteral("ID_AgrDoc"));
            for (int section = 1; section <= 2; ++section) {
                QVariantMap cost = owner;
                cost.insert(QStringLiteral("Number"), section);
                // The section's key ties its parameter and value to it.
                const QVariant costLnk = c.insert(QStringLiteral("CostLnk"), cost, QStringLiteral("ID_CostLnk"));
                c.insert(QStringLiteral("CostParam"), {{QStringLiteral("ID_CostLnk"), costLnk}, {QStringLiteral("Number"), 1}},
                         QStringLiteral("ID_CostParam"));
                c.insert(QStringLiteral("CostValue"), {{QStringLiteral("ID_CostLnk"), costLnk}, {QStringLiteral("Name"), QStringLiteral("В")}},
                         QStringLiteral("ID_CostValue"));
            }
            // A payment order of 100 per agreement, each linked to its own agreement.
            newPayment(m.dm1, 100, day(3, 2, 2009));
            link(m.dm1, agreement);
        }
        const auto rowsOf = [&](const QString &table, const QVariant &agreement) {
            return m.count(QStringLiteral("Select Count(*) From %1 Where ID_Agreement = :a").arg(table),
                           {{QStringLiteral("a"), agreement}});
        };
        // Parameters and values hang on estimate sections, so they are counted through the
        // sections of the agreement.
        const auto estimateRows = [&](const QString &table, const QVariant &agreement) {
            return m.count(QStringLiteral("Select Count(*) From %1 Where ID_CostLnk In "
                                          "(Select ID_CostLnk From CostLnk Where ID_Agreement = :a)")
                               .arg(table),
                           {{QStringLiteral("a"), agreement}});
        };

        ds::DataSet *agreements = m.dm1.QbAgreement;
        // Requery so the details see the rows inserted past the registers.
        agreements->requery();
        QVERIFY(agreements->locate(QStringLiteral("ID_Agreement"), gone));
        // The parcel detail shows the three parcels of the agreement to delete.
        QCOMPARE(m.dm1.TbAgrObject->recordCount(), 3);
        if (estimateModule)
            QCOMPARE(dm4->TbCostLnk->recordCount(), 2);
        // The parcel list walked to its end before the delete.
        m.dm1.TbAgrObject->last();

        if (failing) {
            // Making the document detail read-only makes that step of the delete fail.
            m.dm1.TbAgrDoc->setReadOnly(true);
            QVERIFY_THROWS_EXCEPTION(ds::DataSetError, agreements->remove());
            // Every detail table still holds rows of the agreement, so nothing before the failing
            // step stayed deleted.
            for (const QString &table : details)
                QVERIFY2(rowsOf(table, gone) > 0, qPrintable(table));
            QCOMPARE(estimateRows(QStringLiteral("CostParam"), gone), 2);
            QCOMPARE(estimateRows(QStringLiteral("CostValue"), gone), 2);
            QCOMPARE(rowsOf(QStringLiteral("Agreement"), gone), 1);
            // No delete event is logged for anything.
            QCOMPARE(m.count(QStringLiteral("Select Count(*) From EventEdit Where ID_TypeEvent = 3")), 0);
            // The details show the database again.
            QCOMPARE(f(agreements, "ID_Agreement").value().toLongLong(), gone.toLongLong());
            // The details reload their rows: 3 parcels and 1 subject as before.
            QCOMPARE(m.dm1.TbAgrObject->recordCount(), 3);
            QCOMPARE(m.dm1.TbAgrUser->recordCount(), 1);
            return;
        }

        agreements->remove();
        for (const QString &table : details)
            QVERIFY2(rowsOf(table, gone) == 0, qPrintable(table));
        QCOMPARE(estimateRows(QStringLiteral("CostParam"), gone), 0);
        QCOMPARE(estimateRows(QStringLiteral("CostValue"), gone), 0);
        // Of the 4 parameters and 4 values, the 2 of the kept agreement remain.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From CostParam")), 2);
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From CostValue")), 2);
        QCOMPARE(rowsOf(QStringLiteral("Agreement"), gone), 0);
        // The other agreement keeps all 3 parcels and a row in every detail.
        QCOMPARE(rowsOf(QStringLiteral("AgrObject"), stays), 3);
        for (const QString &table : details)
            QVERIFY2(rowsOf(table, stays) > 0, qPrintable(table));
        // One delete event of type 3 for the removed agreement.
        QCOMPARE(m.count(QStringLiteral("Select Count(*) From EventEdit Where TableName = 'agreement' "
                                        "And ID_TypeEvent = 3 And ID_Code = :a"),
                         {{QStringLiteral("a"), gone}}),
                 1);
        // The payment link register no longer finds the deleted agreement.
        QVERIFY(!m.dm1.TbPaymentLnk->locate(QStringLiteral("ID_Agreement"), gone));
    }

    // A subject of right takes its owner kind from the customer kind: natural persons (1, and 2,
    // a person who is an entrepreneur) are owner kind 1 and bring their person; only firms (3
    // and above) are kind 4 and bring their firm.
    void subjectOwnerKind_data() { testsupport::addEngineRows(); }
    void subjectOwnerKind()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        db::Connection &c = m.connection();
        const QVariant person = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Іваненко Іван")}},
                                         QStringLiteral("ID_People"));
        const QVariant firm = c.insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Колос\"")}},
                                       QStringLiteral("ID_Firm"));
        // Requery so the registers find the person and firm inserted past them.
        m.dm1.QbPeople->requery();
        m.dm1.QbFirm->requery();
        struct Case {
            int customerKind;
            int ownerKind;
            const char *name;
        };
        // Each case: customer kind, owner kind expected, and the name the subject should take.
        const Case cases[] = {{1, 1, "Іваненко Іван"}, {2, 1, "Іваненко Іван"}, {3, 4, "ТОВ \"Колос\""}, {4, 4, "ТОВ \"Колос\""}};
        for (const Case &k : cases) {
            ds::DataSet *agreements = m.dm1.QbAgreement;
            agreements->append();
            f(agreements, "Cust_TypeUser").setValue(k.customerKind);
            // Both a person and a firm are set, so the customer kind alone decides which is used.
            f(agreements, "Cust_People").setValue(person);
            f(agreements, "Cust_Firm").setValue(firm);
            f(agreements, "Cust_Name").setValue(QStringLiteral("Замовник"));
            agreements->post();
            // Appending a subject runs its defaults from the agreement just posted.
            m.dm1.TbAgrUser->append();
            const QByteArray what = QByteArray("customer kind ") + QByteArray::number(k.customerKind);
            QVERIFY2(f(m.dm1.TbAgrUser, "ID_TypeOwner").asInteger() == k.ownerKind, what.constData());
            QCOMPARE(f(m.dm1.TbAgrUser, "NameUser").asString(), QString::fromUtf8(k.name));
            // A firm owner brings no person and a person owner brings no firm.
            QCOMPARE(f(m.dm1.TbAgrUser, "ID_People").isNull(), k.ownerKind == 4);
            QCOMPARE(f(m.dm1.TbAgrUser, "ID_Firm").isNull(), k.ownerKind == 1);
            // Cancelled so no subject is saved between cases.
            m.dm1.TbAgrUser->cancel();
        }
    }

    // Lines of document-set and work-schedule templates are numbered over the whole table, not
    // within their template, and each table counts on its own.
    void templateLinesNumberedOverTheTable_data() { testsupport::addEngineRows(); }
    void templateLinesNumberedOverTheTable()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        struct Table {
            ds::DataSet *templates;
            ds::DataSet *lines;
            const char *kindField;
            const char *nameField;
        };
        // Each entry: template register, its line detail, and the kind and name fields of a line.
        const Table tables[] = {{m.dm1.QbListDoc, m.dm1.TbListDocLnk, "ID_TypeBlank", "NameBlank"},
                                {m.dm1.QbListWork, m.dm1.TbListWorkLnk, "ID_TypeWork", "NameWork"}};
        for (const Table &t : tables) {
            QVariantList keys;
            // Two templates per table, each key taken from the register's first key field.
            for (const char *name : {"Перший", "Другий"}) {
                t.templates->append();
                f(t.templates, "Name").setValue(QString::fromUtf8(name));
                t.templates->post();
                keys << t.templates->fieldByName(t.templates->keyFields().value(0)).value();
            }
            QList<int> numbers;
            // Lines on the first, the second and again the first template get 1, 2, 3; numbering
            // within each template would have given 1, 1, 2.
            for (const QVariant &key : {keys[0], keys[1], keys[0]}) {
                QVERIFY(t.templates->locate(t.templates->keyFields().value(0), key));
                t.lines->append();
                f(t.lines, t.kindField).setValue(5);
                f(t.lines, t.nameField).setValue(QStringLiteral("Рядок"));
                t.lines->post();
                numbers << f(t.lines, "Number").asInteger();
            }
            // The second table starts again at 1, so each table counts on its own.
            QCOMPARE(numbers, (QList<int>{1, 2, 3}));
            // Editing a line keeps its number.
            t.lines->edit();
            f(t.lines, t.nameField).setValue(QStringLiteral("Змінений"));
            t.lines->post();
            // The edited line is the last one posted and keeps its 3.
            QCOMPARE(f(t.lines, "Number").asInteger(), 3);
        }
    }

    // A new person or firm is entered in the name order: a register ordered by the key index
    // switches to the name index before the insert; another order is left alone.
    void personAndFirmInsertOrder_data() { testsupport::addEngineRows(); }
    void personAndFirmInsertOrder()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        struct Case {
            ds::DataSet *set;
            const char *index;
            const char *expected;
        };
        const Case cases[] = {{m.dm1.QbPeople, "PR_People", "SE_People_Name"},
                              {m.dm1.QbPeople, "SE_People_Name", "SE_People_Name"},
                              {m.dm1.QbFirm, "PR_Firm", "SE_Firm_Name"},
                              {m.dm1.QbFirm, "SE_Firm_Name", "SE_Firm_Name"}};
        for (const Case &k : cases) {
            // The register is requeried under the index the case starts with.
            k.set->setIndexName(QString::fromLatin1(k.index));
            k.set->requery();
            k.set->append();
            // A key index is replaced by the name index on append; the name index stays as it is.
            QCOMPARE(k.set->indexName(), QString::fromLatin1(k.expected));
            // The index switch leaves the register in insert state.
            QCOMPARE(k.set->state(), ds::State::Insert);
            k.set->cancel();
        }
    }

    // Defaults of the details of an agreement and of tax invoices.
    void detailDefaults_data() { testsupport::addEngineRows(); }
    void detailDefaults()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        db::Connection &c = m.connection();
        const QVariant person = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Іваненко Іван")}},
                                         QStringLiteral("ID_People"));
        const QVariant representative = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Петренко Петро")}},
                                                 QStringLiteral("ID_People"));
        m.dm1.QbPeople->requery();

        ds::DataSet *agreements = m.dm1.QbAgreement;
        agreements->append();
        // Customer kind 1, a natural person, with a separate person as representative.
        f(agreements, "Cust_TypeUser").setValue(1);
        f(agreements, "Cust_People").setValue(person);
        f(agreements, "Cust_Name").setValue(QStringLiteral("Замовник"));
        f(agreements, "Reg_People").setValue(representative);
        agreements->post();

        // Subject of right: the customer person.
        m.dm1.TbAgrUser->append();
        QCOMPARE(f(m.dm1.TbAgrUser, "NameUser").asString(), QStringLiteral("Іваненко Іван"));
        QCOMPARE(f(m.dm1.TbAgrUser, "ID_People").value().toLongLong(), person.toLongLong());
        QCOMPARE(f(m.dm1.TbAgrUser, "ID_TypeOwner").asInteger(), 1);
        // The subject's first date defaults to today at midnight.
        QCOMPARE(f(m.dm1.TbAgrUser, "DateFirst").asDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        m.dm1.TbAgrUser->post();
        // The key is filled by the post.
        QVERIFY(!f(m.dm1.TbAgrUser, "ID_AgrUser").isNull());

        // Work progress: the representative first, then the person of the current work row.
        m.dm1.TbAgrService->append();
        QCOMPARE(f(m.dm1.TbAgrService, "ID_People").value().toLongLong(), representative.toLongLong());
        // The work row's parcel defaults to 0, not null.
        QCOMPARE(f(m.dm1.TbAgrService, "ID_AgrObject").asInteger(), 0);
        f(m.dm1.TbAgrService, "ID_People").setValue(person);
        m.dm1.TbAgrService->post();
        // The next work row takes its person from the row just posted instead of the
        // representative.
        m.dm1.TbAgrService->append();
        QCOMPARE(f(m.dm1.TbAgrService, "ID_People").value().toLongLong(), person.toLongLong());
        m.dm1.TbAgrService->cancel();

        // Visit of a natural person.
        m.dm1.TbAgrVisit->append();
        QCOMPARE(f(m.dm1.TbAgrVisit, "Cust_People").value().toLongLong(), person.toLongLong());
        QCOMPARE(f(m.dm1.TbAgrVisit, "Reg_People").value().toLongLong(), representative.toLongLong());
        m.dm1.TbAgrVisit->cancel();

        // Tax invoices: the first gets number "1" and the agreement's performer people; the next
        // one counts on from the last.
        m.dm1.QbTaxBlank->append();
        // The first tax invoice is numbered "1".
        QCOMPARE(f(m.dm1.QbTaxBlank, "Number").asString(), QStringLiteral("1"));
        QCOMPARE(f(m.dm1.QbTaxBlank, "Reg_People").value().toLongLong(), representative.toLongLong());
        // A number with leading zeros, to show how the next one counts on.
        f(m.dm1.QbTaxBlank, "Number").setValue(QStringLiteral("0099"));
        m.dm1.QbTaxBlank->post();
        m.dm1.QbTaxBlank->append();
        // The next tax invoice starts with no number and gets one only on post.
        QVERIFY(f(m.dm1.QbTaxBlank, "Number").isNull());
        QCOMPARE(f(m.dm1.QbTaxBlank, "Reg_People").value().toLongLong(), representative.toLongLong());
        m.dm1.QbTaxBlank->post();
        // "0099" is followed by "0100", keeping the width of four digits.
        QCOMPARE(f(m.dm1.QbTaxBlank, "Number").asString(), QStringLiteral("0100"));
        m.dm1.TbTaxBlankLnk->append();
        // A tax-invoice link's execution date defaults to the print date of the current tax
        // invoice.
        QCOMPARE(f(m.dm1.TbTaxBlankLnk, "DateExecution").asDateTime(), f(m.dm1.QbTaxBlank, "DatePrint").asDateTime());
        m.dm1.TbTaxBlankLnk->cancel();

        // Persons and firms.
        m.dm1.QbPeople->append();
        // Default country and document type of a new person.
        QCOMPARE(f(m.dm1.QbPeople, "ID_Country").asInteger(), 804);
        QCOMPARE(f(m.dm1.QbPeople, "ID_TypeDoc").asInteger(), 1);
        m.dm1.QbPeople->cancel();
        m.dm1.QbFirm->append();
        // Default document type and firm type of a new firm.
        QCOMPARE(f(m.dm1.QbFirm, "ID_TypeDoc").asInteger(), 19);
        QCOMPARE(f(m.dm1.QbFirm, "ID_TypeFirm").asInteger(), 1);
        m.dm1.QbFirm->cancel();
    }
};

// TAVO_TEST registers the class with the test runner.
TAVO_TEST(RegisterEventsTest)
#include "RegisterEventsTest.moc"
