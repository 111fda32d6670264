// The change log of invoices, payment orders and tax invoices, on both engines (TAVO_NEEDS_PGSQL).
#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "platform/registry/Registry.h"
#include "ui/MessageBoxes.h"

namespace {


using Modules = testsupport::BusinessModules;

// Returns the field itself, so value() and setValue() act on whatever row the data set is on at
// that moment.
ds::Field &f(ds::DataSet *set, const char *name)
{
    return set->fieldByName(QLatin1String(name));
}

// One EventEdit row as logOf reads it: user is ID_EventUser, type is ID_TypeEvent, code is
// ID_Code, then TableName and Note.
struct LogRow {
    int user = 0;
    int type = 0;
    qint64 code = 0;
    QString table;
    QString note;
};

// The change-log rows of one record, oldest first.
QList<LogRow> logOf(Modules &m, const QString &kind, const QVariant &key)
{
    // Both filters are bound as named parameters, and ordering by ID_EventEdit gives the insertion
    // order that the tests compare against sequences such as {1, 2, 3}.
    QSqlQuery q = m.connection().exec(
        QStringLiteral("Select ID_EventUser, ID_TypeEvent, ID_Code, TableName, Note From EventEdit "
                       "Where TableName = :kind And ID_Code = :key Order By ID_EventEdit"),
        {{QStringLiteral("kind"), kind}, {QStringLiteral("key"), key}});
    QList<LogRow> rows;
    // Columns are read by position, so they must follow the select list; a record that was never
    // logged gives an empty list.
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toLongLong(), q.value(3).toString(),
                     q.value(4).toString()});
    return rows;
}

// Keeps only the event types, so one comparison checks the whole history, for example {1, 2, 2, 3}
// for a create, two changes and a delete.
QList<int> typesOf(const QList<LogRow> &rows)
{
    QList<int> types;
    for (const LogRow &row : rows)
        types << row.type;
    return types;
}

}  // namespace

class ChangeLogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        // The settings are kept for the whole run and released in cleanupTestCase; QVERIFY ends
        // the case if they could not be made.
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }

    void cleanupTestCase() { m_settings.reset(); }

    // An invoice's life in the log: created (type 1, with its number and this run's log-in),
    // saved unchanged or with only its printed mark (nothing), changed (type 2, the summary cut
    // to the column), deleted (type 3).
    void agreementLog_data() { testsupport::addEngineRows(); }
    void agreementLog()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        TDM2 &dm2 = m.fixture.dm2();
        // Two log-in rows; the list stands on the other run's, this run's is SessionId.
        const QVariant otherRun = m.connection().insert(QStringLiteral("EventUser"), {{QStringLiteral("Login"), QStringLiteral("інший")}},
                                                        QStringLiteral("ID_EventUser"));
        const QVariant thisRun = m.connection().insert(QStringLiteral("EventUser"), {{QStringLiteral("Login"), QStringLiteral("sa")}},
                                                       QStringLiteral("ID_EventUser"));
        // The two EventUser rows were written directly, so the data set is requeried before locate
        // can reach them; leaving it on otherRun shows that the log takes its user from SessionId
        // and not from the current row.
        dm2.QbEventUser->requery();
        QVERIFY(dm2.QbEventUser->locate(QStringLiteral("ID_EventUser"), otherRun));
        dm2.SessionId = thisRun.toInt();

        ds::DataSet *agreements = m.dm1.QbAgreement;
        // A first, empty invoice is posted only to learn the key: the next one must get firstKey +
        // 1, so with firstKey 7 the expected number is "8/03/00".
        agreements->append();
        agreements->post();
        const qint64 firstKey = f(agreements, "ID_Agreement").value().toLongLong();

        agreements->append();
        f(agreements, "Score_Date").setValue(QDateTime(QDate(2009, 3, 5), QTime(0, 0)));
        f(agreements, "Cust_Name").setValue(QStringLiteral("ТОВ \"Колос\""));
        agreements->post();
        const QVariant key = f(agreements, "ID_Agreement").value();
        const QString number = QStringLiteral("%1/03/00").arg(firstKey + 1);
        QCOMPARE(f(agreements, "Score_Num").asString(), number);

        QList<LogRow> rows = logOf(m, QStringLiteral("agreement"), key);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].type, 1);
        QCOMPARE(rows[0].user, thisRun.toInt());
        QCOMPARE(rows[0].code, key.toLongLong());
        // The note joins the number, the date as dd.MM.yyyy and the customer name with " | ".
        QCOMPARE(rows[0].note, number + QStringLiteral(" | 05.03.2009 | ТОВ \"Колос\""));

        // An edit posted with no change must not add a row, so the count stays 1.
        agreements->edit();
        agreements->post();
        QCOMPARE(logOf(m, QStringLiteral("agreement"), key).size(), 1);

        agreements->edit();
        // Only Flag changes here; the value is stored, as the next check shows, yet no row is
        // logged.
        f(agreements, "Flag").setValue(QString(QChar(252)));
        agreements->post();
        QCOMPARE(f(agreements, "Flag").asString(), QString(QChar(252)));
        QCOMPARE(logOf(m, QStringLiteral("agreement"), key).size(), 1);

        agreements->edit();
        f(agreements, "Note").setValue(QStringLiteral("Замовник просить передзвонити"));
        agreements->post();
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agreement"), key)), (QList<int>{1, 2}));

        // A 300-character name overflows the 200-character note: with a 7-character number, the
        // prefix "8/03/00 | 05.03.2009 | " takes 23 characters, which leaves room for 177
        // characters of the name.
        const QString longName = QString(300, QChar(0x0416));
        agreements->edit();
        f(agreements, "Cust_Name").setValue(longName);
        agreements->post();
        rows = logOf(m, QStringLiteral("agreement"), key);
        QCOMPARE(typesOf(rows), (QList<int>{1, 2, 2}));
        QCOMPARE(rows.last().note.size(), 200);
        QCOMPARE(rows.last().note, (number + QStringLiteral(" | 05.03.2009 | ") + longName).left(200));

        // The delete row repeats the last note and is logged under this run's user.
        const QString lastNote = rows.last().note;
        agreements->remove();
        rows = logOf(m, QStringLiteral("agreement"), key);
        QCOMPARE(typesOf(rows), (QList<int>{1, 2, 2, 3}));
        QCOMPARE(rows.last().note, lastNote);
        QCOMPARE(rows.last().user, thisRun.toInt());
    }

    // Payment orders and tax invoices saved unchanged log nothing, although their stamp moves; a
    // change logs one row.
    void paymentAndTaxInvoiceLog_data() { testsupport::addEngineRows(); }
    void paymentAndTaxInvoiceLog()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet *payments = m.dm1.QbPayment;
        payments->append();
        f(payments, "Number").setValue(QStringLiteral("12"));
        f(payments, "PaymentDate").setValue(QDateTime(QDate(2009, 4, 1), QTime(0, 0)));
        payments->post();
        const QVariant payment = f(payments, "ID_AgrPay").value();
        QCOMPARE(logOf(m, QStringLiteral("agrpay"), payment).first().note, QStringLiteral("12 | 01.04.2009"));
        const QDateTime stamped = f(payments, "Edited").asDateTime();
        // Waiting over a second lets the Edited stamp differ even if it is kept in whole seconds,
        // so the strict greater-than below can hold.
        QTest::qWait(1100);
        payments->edit();
        payments->post();
        QVERIFY(f(payments, "Edited").asDateTime() > stamped);
        // The stamp moved, yet no type 2 row appears: only a change to the data is logged.
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agrpay"), payment)), (QList<int>{1}));
        payments->edit();
        f(payments, "Summ").setValue(250.5);
        payments->post();
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agrpay"), payment)), (QList<int>{1, 2}));

        ds::DataSet *taxInvoices = m.dm1.QbTaxBlank;
        taxInvoices->append();
        f(taxInvoices, "Cust_Name").setValue(QStringLiteral("Петренко"));
        taxInvoices->post();
        const QVariant tax = f(taxInvoices, "ID_AgrTax").value();
        // The leading 1 was not set by the test; the note puts it before Cust_Name.
        QCOMPARE(logOf(m, QStringLiteral("agrtax"), tax).first().note, QStringLiteral("1 | Петренко"));
        taxInvoices->edit();
        taxInvoices->post();
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agrtax"), tax)), (QList<int>{1}));
        taxInvoices->edit();
        // Setting Original is a real change (type 2); remove then adds the type 3 row.
        f(taxInvoices, "Original").setValue(true);
        taxInvoices->post();
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agrtax"), tax)), (QList<int>{1, 2}));
        taxInvoices->remove();
        QCOMPARE(typesOf(logOf(m, QStringLiteral("agrtax"), tax)), (QList<int>{1, 2, 3}));
    }

    // A post and its log row land together or not at all.
    void unloggablePostIsRefused_data() { testsupport::addEngineRows(); }
    void unloggablePostIsRefused()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet *log = m.fixture.dm2().TbEventEdit;
        ds::DataSet *agreements = m.dm1.QbAgreement;
        // With the log read-only, its row cannot be written, so the post of the invoice must fail
        // as a whole.
        log->setReadOnly(true);
        agreements->append();
        f(agreements, "Cust_Name").setValue(QStringLiteral("Сидоренко"));
        QVERIFY_THROWS_EXCEPTION(ds::DataSetError, agreements->post());
        // After the refusal the invoice stays in Insert with its typed name, and the table holds
        // no row, so both writes were undone together.
        QCOMPARE(agreements->state(), ds::State::Insert);
        QCOMPARE(f(agreements, "Cust_Name").asString(), QStringLiteral("Сидоренко"));
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From Agreement")).toInt(), 0);

        // The same pending row is posted again once the log accepts writes; one row lands in each
        // table and the log data set is back in Browse.
        log->setReadOnly(false);
        agreements->post();
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From Agreement")).toInt(), 1);
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From EventEdit")).toInt(), 1);
        QCOMPARE(log->state(), ds::State::Browse);
    }
};

TAVO_TEST(ChangeLogTest)
#include "ChangeLogTest.moc"
