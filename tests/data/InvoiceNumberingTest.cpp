// Invoice numbers, running numbers and bar codes of new invoices, on both engines
// (TAVO_NEEDS_PGSQL).
#include <QDateTime>
#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>
#include <vector>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "platform/registry/Registry.h"
#include "ui/MessageBoxes.h"

namespace {

// Registry key under HKEY_LOCAL_MACHINE that holds the numbering settings written by setNumbering.
const QString kSettings = QStringLiteral("\\SOFTWARE\\Tavo2");
// 05.03.2009: the month 03 appears in every formatted number of the tables below.
const QDateTime kInvoiceDate(QDate(2009, 3, 5), QTime(0, 0));

// The shared module on a fresh catalog with TDM1 created on top of it.
struct Modules {
    // fixture is declared before dm1, so it is built first and outlives dm1; dm1 is made from
    // fixture.dm2() with the NoStartup tag and then created by an explicit DataModuleCreate call.
    explicit Modules(const QString &engine) : fixture(engine), dm1(fixture.dm2(), TDM1::NoStartup{})
    {
        dm1.DataModuleCreate();
    }
    // Connection of the shared fixture, used to store rows past the register and to read them
    // back.
    db::Connection &connection() { return fixture.connection(); }
    ds::DataSet &agreements() { return *dm1.QbAgreement; }

    testsupport::ModuleFixture fixture;
    TDM1 dm1;
};

// Writes each flag as the text "1" or "0"; formatScore goes to FormatScore, calcNum to
// VariantNumber, splitNumber to SplitNumber, and the department code as given (possibly empty) to
// UniqueCode.
void setNumbering(bool calcNum, bool formatScore, bool splitNumber, const QString &departmentCode)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    RegWriteString(HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("VariantNumber"), flag(calcNum));
    RegWriteString(HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("FormatScore"), flag(formatScore));
    RegWriteString(HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("SplitNumber"), flag(splitNumber));
    RegWriteString(HKEY_LOCAL_MACHINE, kSettings, QStringLiteral("UniqueCode"), departmentCode);
}

QVariant orNull(const QString &text)
{
    // An empty text becomes a null QString variant, so the column is stored as NULL; a text of
    // blanks is kept as it is.
    return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
}

// A stored invoice written past the events (an earlier one, or another workstation's).
void storeAgreement(db::Connection &connection, const QVariantMap &values)
{
    // Inserts straight through the connection, so the register's own numbering never runs for
    // these rows; the third argument names the key column of the Agreement table.
    connection.insert(QStringLiteral("Agreement"), values, QStringLiteral("ID_Agreement"));
}

// Stores a performer whose ID_Code is the given text and returns the new ID_Firm, which the
// bar-code tests pass as Reg_Firm; the bar-code range is built from this code.
QVariant storeFirm(db::Connection &connection, const QString &code)
{
    return connection.insert(QStringLiteral("Firm"),
                             {{QStringLiteral("Name_Who"), QStringLiteral("Виконавець ") + code},
                              {QStringLiteral("ID_Code"), code}},
                             QStringLiteral("ID_Firm"));
}

// Appends an invoice of the performer through the register and posts it; its stored bar code.
QString postInvoice(ds::DataSet &agreements, const QVariant &performer)
{
    // Only the date and performer are set, so every number and the bar code come from the post
    // itself; kInvoiceDate puts month 03 into formatted numbers.
    agreements.append();
    agreements.fieldByName(QStringLiteral("Score_Date")).setValue(kInvoiceDate);
    agreements.fieldByName(QStringLiteral("Reg_Firm")).setValue(performer);
    agreements.post();
    // Read after post, so it is the code the post assigned, or a throw from post() reaches the
    // caller before this line.
    return agreements.fieldByName(QStringLiteral("Barcode")).asString();
}

// One row of the numbering table: the two option flags, the Score_Num of the single stored earlier
// invoice (empty is stored as NULL), the department code, and the number every field should get.
struct NumberingCase {
    const char *name;
    bool calcNum;
    bool formatScore;
    const char *previous;
    const char *code;
    const char *expected;   // nullptr: the post is refused
};

// Last key 125, invoice date 05.03.2009.
const NumberingCase kNumberingCases[] = {
    {"both, 045/02/07, code 07", true, true, "045/02/07", "07", "126/03/07"},
    {"both, ABC, code 07", true, true, "ABC", "07", "126/03/07"},
    {"both, empty, code 07", true, true, "", "07", "126/03/07"},
    {"both, 17, no code", true, true, "17", "", "126/03/00"},
    {"both, empty, no code", true, true, "", "", "126/03/00"},
    {"key only, 045/02/07, code 07", true, false, "045/02/07", "07", "126"},
    {"key only, A-0099, code 07", true, false, "A-0099", "07", "126"},
    {"key only, empty, no code", true, false, "", "", "126"},
    {"format only, 045/02/07, code 07", false, true, "045/02/07", "07", "46/03/07"},
    {"format only, 045/02/07, no code", false, true, "045/02/07", "", "46/03/07"},
    {"format only, 045/02/99, code 07", false, true, "045/02/99", "07", "46/03/07"},
    {"format only, 17, code 07", false, true, "17", "07", "18"},
    {"format only, 17, no code", false, true, "17", "", "18"},
    {"format only, A-0099, code 07", false, true, "A-0099", "07", "-98"},
    {"format only, 2009/15, code 07", false, true, "2009/15", "07", "2010/03"},
    {"format only, 2009/15, no code", false, true, "2009/15", "", "2010/03"},
    {"format only, ABC, code 07", false, true, "ABC", "07", "1"},
    // No number to count on from: the format starts at 1, never a blank number.
    {"format only, empty, code 07", false, true, "", "07", "1/03/07"},
    {"format only, empty, no code", false, true, "", "", "1/03/00"},
    {"format only, blanks, code 07", false, true, "   ", "07", "1/03/07"},
    {"neither, 045/02/07, code 07", false, false, "045/02/07", "07", "045/02/08"},
    {"neither, 17, code 07", false, false, "17", "07", "18"},
    {"neither, A-0099, code 07", false, false, "A-0099", "07", "A-0100"},
    {"neither, A-0099, no code", false, false, "A-0099", "", "A-0100"},
    {"neither, 2009/15, code 07", false, false, "2009/15", "07", "2009/16"},
    {"neither, ABC, code 07", false, false, "ABC", "07", "A01"},
    {"neither, ABC, no code", false, false, "ABC", "", "A01"},
    {"neither, empty, code 07", false, false, "", "07", nullptr},
    {"neither, empty, no code", false, false, "", "", nullptr},
};

}  // namespace

// Each slot appends a row and checks the numbers the post fills in, on a catalog built per test
// or, for the table rows, reused per engine.
class InvoiceNumberingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_registryDir;
    // One catalog per engine for the rows of the numbering table.
    std::unique_ptr<Modules> m_modules;
    // Engine the current m_modules was built for, so modulesFor knows when the catalog must be
    // rebuilt.
    QString m_modulesEngine;

    // Reuses one catalog across table rows of the same engine; because numberingTable_data adds
    // every sqlite row before every pgsql row, the catalog is built only twice.
    Modules &modulesFor(const QString &engine)
    {
        if (!m_modules || m_modulesEngine != engine) {
            // The old catalog is released before the new one is opened, so two fixtures never
            // exist at once.
            m_modules.reset();
            m_modules = std::make_unique<Modules>(engine);
            m_modulesEngine = engine;
        }
        return *m_modules;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_registryDir.isValid());
        // Points the registry at a fresh temporary directory, so the RegWriteString calls in
        // setNumbering land there for the whole run.
        platform::Registry::setBaseDir(m_registryDir.path());
    }

    void cleanupTestCase()
    {
        // The shared catalog is dropped before the registry base is reset, so nothing still uses
        // the temporary registry afterwards.
        m_modules.reset();
        platform::Registry::setBaseDir(QString());
    }

    // The four option combinations over earlier numbers, with and without a department code.
    void numberingTable_data()
    {
        // The refused column is derived from a null expected pointer; expected itself then becomes
        // an empty string.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("calcNum");
        QTest::addColumn<bool>("formatScore");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("refused");
        for (const char *engine : {"sqlite", "pgsql"}) {
            for (const NumberingCase &c : kNumberingCases) {
                QTest::addRow("%s: %s", engine, c.name)
                    << QString::fromLatin1(engine) << c.calcNum << c.formatScore << QString::fromLatin1(c.previous)
                    << QString::fromLatin1(c.code) << QString::fromLatin1(c.expected) << (c.expected == nullptr);
            }
        }
    }

    // The stored earlier invoice has key 125 and running number 7, so with the key option the
    // leading part is 126 and the running number always becomes 8.
    void numberingTable()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, calcNum);
        QFETCH(bool, formatScore);
        QFETCH(QString, previous);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(bool, refused);

        Modules &m = modulesFor(engine);
        // The catalog is shared with earlier rows, so their invoices are cleared first; this
        // leaves exactly one earlier invoice, which is the one numbering counts on from.
        m.connection().exec(QStringLiteral("Delete From Agreement"));
        // Key 125 is forced so that key-based numbers are predictable: for example both options
        // with code 07 give 126 (125 + 1), month 03 from 05.03.2009, then 07.
        storeAgreement(m.connection(), {{QStringLiteral("ID_Agreement"), 125},
                                        {QStringLiteral("Score_Num"), orNull(previous)},
                                        {QStringLiteral("Number"), 7}});
        ds::DataSet &agreements = m.agreements();
        // The register must be reloaded to see the row inserted past it before a new invoice is
        // appended.
        agreements.requery();
        // SplitNumber is always on here, so Agreement_Num and Akt_Num are expected to repeat
        // Score_Num.
        setNumbering(calcNum, formatScore, true, code);

        agreements.append();
        agreements.fieldByName(QStringLiteral("Score_Date")).setValue(kInvoiceDate);
        if (refused) {
            // An earlier number without digits to count on cannot be incremented: the user must type one.
            QVERIFY_THROWS_EXCEPTION(EConvertError, agreements.post());
            // The failed post leaves the record in insert mode and the table still holds only the
            // earlier row, so a refusal stores nothing.
            QCOMPARE(agreements.state(), ds::State::Insert);
            QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From Agreement")).toInt(), 1);
            // The insert is cancelled so the reused register is back to browsing before the next
            // table row.
            agreements.cancel();
            return;
        }
        agreements.post();
        // All three numbers and the stored column must match; e.g. "format only, 045/02/07" gives
        // 46 (045 + 1, leading zeros dropped), /03 for March, /07 for the department code.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), expected);
        QCOMPARE(agreements.fieldByName(QStringLiteral("Agreement_Num")).asString(), expected);
        QCOMPARE(agreements.fieldByName(QStringLiteral("Akt_Num")).asString(), expected);
        // Running number is the earlier 7 plus one, whatever the number options are.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 8);
        const QVariant stored = m.connection().scalar(
            QStringLiteral("Select Score_Num From Agreement Where ID_Agreement = :id"),
            {{QStringLiteral("id"), agreements.fieldByName(QStringLiteral("ID_Agreement")).value()}});
        QCOMPARE(stored.toString(), expected);
    }

    // Typed numbers stay; one number for all three only when the settings ask for it; editing
    // never renumbers.
    void typedNumbersAndSplitSetting_data() { testsupport::addEngineRows(); }
    // Covers three cases in turn: a plain numbered post, numbers typed before posting, and an edit
    // of a posted invoice.
    void typedNumbersAndSplitSetting()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet &agreements = m.agreements();
        // Earlier invoice "10" with running number 3, so the neither-option counter gives 11 and
        // the running number 4.
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("10")},
                                        {QStringLiteral("Number"), 3}});
        agreements.requery();

        // SplitNumber off: only Score_Num is numbered, and the agreement and act numbers are left
        // NULL.
        setNumbering(false, false, false, QStringLiteral("00"));
        postInvoice(agreements, QVariant());
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("11"));
        QVERIFY(agreements.fieldByName(QStringLiteral("Agreement_Num")).isNull());
        QVERIFY(agreements.fieldByName(QStringLiteral("Akt_Num")).isNull());
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 4);

        // SplitNumber on: a typed Score_Num is copied to Agreement_Num, while a typed Akt_Num and
        // running number are kept as given.
        setNumbering(false, false, true, QStringLiteral("00"));
        agreements.append();
        agreements.fieldByName(QStringLiteral("Score_Num")).setValue(QStringLiteral("  77-К "));
        agreements.fieldByName(QStringLiteral("Akt_Num")).setValue(QStringLiteral("А-1"));
        agreements.fieldByName(QStringLiteral("Number")).setValue(40);
        agreements.post();
        // The typed number keeps its leading and trailing blanks; it is neither trimmed nor
        // renumbered.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("  77-К "));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Agreement_Num")).asString(), QStringLiteral("  77-К "));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Akt_Num")).asString(), QStringLiteral("А-1"));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 40);

        const QString barcode = agreements.fieldByName(QStringLiteral("Barcode")).asString();
        const QDateTime edited = agreements.fieldByName(QStringLiteral("Edited")).asDateTime();
        QVERIFY(!barcode.isEmpty());
        // Editing clears the invoice number and running number; the post must store them as NULL
        // and 0 rather than number them again.
        agreements.edit();
        agreements.fieldByName(QStringLiteral("Score_Num")).setValue(QString());
        agreements.fieldByName(QStringLiteral("Number")).setValue(0);
        agreements.post();
        QVERIFY(agreements.fieldByName(QStringLiteral("Score_Num")).isNull());
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 0);
        // The bar code stays the one given at creation, and Edited only moves forward.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Barcode")).asString(), barcode);
        QVERIFY(agreements.fieldByName(QStringLiteral("Edited")).asDateTime() >= edited);
    }

    // A number cleared by hand on the newest invoice is skipped: the next one counts on from the
    // newest invoice that has a number, and never gets a blank one.
    void clearedNewestNumber_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("calcNum");
        QTest::addColumn<bool>("formatScore");
        QTest::addColumn<QString>("cleared");
        QTest::addColumn<QString>("expected");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s: format only, empty", engine) << e << false << true << QString() << "46/03/07";
            QTest::addRow("%s: format only, blanks", engine) << e << false << true << "  " << "46/03/07";
            QTest::addRow("%s: neither, empty", engine) << e << false << false << QString() << "045/02/08";
            QTest::addRow("%s: key and format, empty", engine) << e << true << true << QString() << "127/03/07";
            QTest::addRow("%s: format only, not cleared", engine) << e << false << true << "050/02/07" << "51/03/07";
        }
    }
    // The newest invoice (126) has a blank or NULL number, so the count must go on from invoice
    // 125's 045/02/07.
    void clearedNewestNumber()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, calcNum);
        QFETCH(bool, formatScore);
        QFETCH(QString, cleared);
        QFETCH(QString, expected);
        Modules m(engine);
        // Key 125 holds the last real number 045/02/07; key 126 is the newest invoice and holds
        // the cleared value.
        storeAgreement(m.connection(), {{QStringLiteral("ID_Agreement"), 125},
                                        {QStringLiteral("Score_Num"), QStringLiteral("045/02/07")},
                                        {QStringLiteral("Agreement_Num"), QStringLiteral("045/02/07")}});
        // orNull turns an empty cleared value into NULL, while the blanks row stores two spaces,
        // so both a NULL and a whitespace-only number are covered.
        storeAgreement(m.connection(), {{QStringLiteral("ID_Agreement"), 126},
                                        {QStringLiteral("Score_Num"), orNull(cleared)},
                                        {QStringLiteral("Agreement_Num"), orNull(cleared)}});
        ds::DataSet &agreements = m.agreements();
        agreements.requery();
        // Department code 07 fills the last part of the formatted numbers; with key and format the
        // key part is 127, one past the newest key 126, even though that row has no number.
        setNumbering(calcNum, formatScore, true, QStringLiteral("07"));
        {
            // The agreement number button counts the same way.
            db::Transaction work(m.connection());
            // Called inside its own transaction on the test connection, in its own block so that
            // transaction ends before the posts below; it must give the same number the first post
            // will give.
            QCOMPARE(TDM1::NextAgreementNumber(m.connection(), QStringLiteral("Agreement_Num"),
                                               QStringLiteral("05.03.2009"), TDM1::NumberingSettings::Current()),
                     expected);
        }
        // A second post checks that, once a new invoice exists, numbering still yields a non-blank
        // number; only the first number is compared exactly.
        for (int i = 0; i < 2; ++i) {
            agreements.append();
            agreements.fieldByName(QStringLiteral("Score_Date")).setValue(kInvoiceDate);
            agreements.post();
            const QString number = agreements.fieldByName(QStringLiteral("Score_Num")).asString();
            QVERIFY2(!number.trimmed().isEmpty(), qPrintable(number));
            if (i == 0)
                QCOMPARE(number, expected);
        }
    }

    // The first invoice of an empty catalog is numbered in the format of every later one.
    void firstInvoiceInTheFormat_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("calcNum");
        QTest::addColumn<bool>("formatScore");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The month comes from today's date, because these invoices are appended without a
        // Score_Date.
        const QString month = QDate::currentDate().toString(QStringLiteral("MM"));
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            QTest::addRow("%s: defaults (key and format)", engine)
                << e << true << true << QStringLiteral("1/%1/00").arg(month) << QStringLiteral("2/%1/00").arg(month);
            QTest::addRow("%s: format only", engine)
                << e << false << true << QStringLiteral("1/%1/00").arg(month) << QStringLiteral("2/%1/00").arg(month);
            // Without the format option the first number is a plain 1, then 2.
            QTest::addRow("%s: key only", engine) << e << true << false << "1" << "2";
            QTest::addRow("%s: neither", engine) << e << false << false << "1" << "2";
        }
    }
    // Checks that append already proposes the first number before the post, and that the post
    // keeps it.
    void firstInvoiceInTheFormat()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, calcNum);
        QFETCH(bool, formatScore);
        QFETCH(QString, first);
        QFETCH(QString, second);
        Modules m(engine);
        setNumbering(calcNum, formatScore, true, QStringLiteral("00"));
        ds::DataSet &agreements = m.agreements();
        // The catalog is empty, so the proposal is the catalog's first number in the chosen
        // format.
        agreements.append();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), first);
        QCOMPARE(agreements.fieldByName(QStringLiteral("Agreement_Num")).asString(), first);
        agreements.post();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), first);
        // The second invoice counts on from the first, e.g. 1/MM/00 is followed by 2/MM/00.
        agreements.append();
        agreements.post();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), second);
    }

    // "1" is the first number of the catalog only: a register filtered to show nothing must not
    // hand it out again.
    void firstNumberOnlyForAnEmptyTable_data() { testsupport::addEngineRows(); }
    // Guards against taking an empty filtered view for an empty table when choosing the first
    // number.
    void firstNumberOnlyForAnEmptyTable()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet &agreements = m.agreements();
        // Neither option, so numbers are plain counters: 1, then 2.
        setNumbering(false, false, true, QStringLiteral("00"));

        agreements.append();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("1"));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Agreement_Num")).asString(), QStringLiteral("1"));
        agreements.post();
        QCOMPARE(agreements.fieldByName(QStringLiteral("Akt_Num")).asString(), QStringLiteral("1"));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 1);

        // The filter matches no row, so the register shows nothing although the table holds
        // invoice 1.
        agreements.setFilterText(QStringLiteral("Score_Num = 'none'"));
        agreements.setFiltered(true);
        QVERIFY(agreements.isEmpty());
        agreements.append();
        // With rows hidden by the filter, append proposes no number at all instead of 1.
        QVERIFY(agreements.fieldByName(QStringLiteral("Score_Num")).isNull());
        QVERIFY(agreements.fieldByName(QStringLiteral("Agreement_Num")).isNull());
        agreements.post();
        // The post numbers from the table itself: 1 + 1 gives 2, and the running number 2.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Score_Num")).asString(), QStringLiteral("2"));
        QCOMPARE(agreements.fieldByName(QStringLiteral("Number")).asInteger(), 2);
        // Only one stored invoice carries number 1, so it was not issued twice.
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("Select Count(*) From Agreement Where Score_Num = :n"),
                             {{QStringLiteral("n"), QStringLiteral("1")}})
                     .toInt(),
                 1);
    }

    // Each performer and department has its own range; codes of one range never move another;
    // codes kept as text are compared as numbers.
    void barcodeRanges_data() { testsupport::addEngineRows(); }
    // Expected codes show the 13-digit layout: 1, one department digit, the last five digits of
    // the firm code, then six digits of counter.
    void barcodeRanges()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet &agreements = m.agreements();
        // Firm code 12345678 contributes 45678; 00012 contributes 00012 with its zeros kept.
        const QVariant firmA = storeFirm(m.connection(), QStringLiteral("12345678"));
        const QVariant firmB = storeFirm(m.connection(), QStringLiteral("00012"));
        // Old rows: a code one digit short (inside the range only as text), and no number at all.
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("1")},
                                        {QStringLiteral("Barcode"), QStringLiteral("104567800001")}});
        // A bar code of letters has no numeric value and must be passed over as well.
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("2")},
                                        {QStringLiteral("Barcode"), QStringLiteral("ab")}});
        agreements.requery();

        // BarcodeBase is checked directly and then through posts; department 00 turns into digit
        // 0, so the base is 1045678000000 and the first code ends in 000001.
        setNumbering(true, true, true, QStringLiteral("00"));
        QCOMPARE(TDM1::BarcodeBase(QStringLiteral("12345678"), QStringLiteral("00")), 1045678000000LL);
        QCOMPARE(postInvoice(agreements, firmA), QStringLiteral("1045678000001"));
        QCOMPARE(postInvoice(agreements, firmA), QStringLiteral("1045678000002"));

        setNumbering(true, true, true, QStringLiteral("5"));
        // Department 5 with firm 00012 gives base 1500012000000; this range is separate from firm
        // A's.
        QCOMPARE(TDM1::BarcodeBase(QStringLiteral("00012"), QStringLiteral("5")), 1500012000000LL);
        QCOMPARE(postInvoice(agreements, firmB), QStringLiteral("1500012000001"));
        QCOMPARE(postInvoice(agreements, firmB), QStringLiteral("1500012000002"));

        // Department 5 makes another range for the same performer; department 00 goes on.
        QCOMPARE(postInvoice(agreements, firmA), QStringLiteral("1545678000001"));
        // An empty department code continues the 00 range (1045678000003), so empty and 00 give
        // the same range digit.
        setNumbering(true, true, true, QString());
        QCOMPARE(postInvoice(agreements, firmA), QStringLiteral("1045678000003"));
        // Each issued code keeps 13 digits.
        QCOMPARE(agreements.fieldByName(QStringLiteral("Barcode")).asString().size(), 13);
    }

    // A performer without a firm code ending in five digits, or without a firm, draws from the
    // default range instead of having every new invoice refused.
    void defaultRange_data() { testsupport::addEngineRows(); }
    // Each post draws the next code of one shared default range, so the four invoices get base +1
    // to +4 in order.
    void defaultRange()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet &agreements = m.agreements();
        setNumbering(true, true, true, QStringLiteral("00"));
        // The default range's first code is checked for its length and leading digits rather than
        // spelled out.
        const QString first = QString::number(TDM1::DefaultBarcodeBase + 1);
        QCOMPARE(first.size(), 13);
        QVERIFY(first.startsWith(QLatin1String("482")));

        // 1234567A does not end in five digits, so the default range is used.
        QCOMPARE(postInvoice(agreements, storeFirm(m.connection(), QStringLiteral("1234567A"))), first);
        // 1234 is shorter than five digits and falls back to the default range too.
        QCOMPARE(postInvoice(agreements, storeFirm(m.connection(), QStringLiteral("1234"))),
                 QString::number(TDM1::DefaultBarcodeBase + 2));
        // No performer at all also uses the default range.
        QCOMPARE(postInvoice(agreements, QVariant()), QString::number(TDM1::DefaultBarcodeBase + 3));
        // 9999 is passed as the performer key without any Firm row stored for it, and still gets a
        // default code.
        QCOMPARE(postInvoice(agreements, 9999), QString::number(TDM1::DefaultBarcodeBase + 4));
    }

    // The last code of a range is issued; after it the post is refused with a clear message.
    void fullRangeIsRefused_data() { testsupport::addEngineRows(); }
    // Firm code 45678 gives the range 1045678000001 to 1045678999999; a stored code one below the
    // top leaves exactly one code free.
    void fullRangeIsRefused()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        // Kept alive for the whole test, while the refusal below is raised.
        ui::MessageBoxScript boxes;
        ds::DataSet &agreements = m.agreements();
        const QVariant firm = storeFirm(m.connection(), QStringLiteral("45678"));
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("1")},
                                        {QStringLiteral("Barcode"), QStringLiteral("1045678999998")}});
        agreements.requery();
        setNumbering(false, false, true, QStringLiteral("00"));

        // The last code of the range is still issued.
        QCOMPARE(postInvoice(agreements, firm), QStringLiteral("1045678999999"));
        // Row count after the last code was issued, to check that the refused post adds nothing.
        const int stored = m.connection().scalar(QStringLiteral("Select Count(*) From Agreement")).toInt();
        try {
            postInvoice(agreements, firm);
            QFAIL("a full bar-code range must refuse the post");
        } catch (const ds::DataSetError &error) {
            // The error text must name both ends of the full range.
            QVERIFY2(error.message().contains(QLatin1String("1045678000001"))
                         && error.message().contains(QLatin1String("1045678999999")),
                     qPrintable(error.message()));
        }
        // After the refusal the record stays in insert mode and nothing was stored; cancel returns
        // the register to browsing.
        QCOMPARE(agreements.state(), ds::State::Insert);
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From Agreement")).toInt(), stored);
        // The default range is separate from the full one, so it still starts at base + 1.
        agreements.cancel();
        // Another performer still gets codes.
        QCOMPARE(postInvoice(agreements, QVariant()), QString::number(TDM1::DefaultBarcodeBase + 1));
    }

    // Two workstations creating invoices at the same time never get the same invoice number,
    // running number or bar code. Each thread has its own connection and runs the numbering
    // inside the transaction that stores the row, as a post does.
    // A running number typed over moves the greatest one that new invoices count on from, so it
    // is written under the numbering lock: another workstation numbering meanwhile waits for it
    // (and it for a numbering under way). Any other change of an invoice leaves the lock alone.
    // The embedded catalog's writer lock keeps every other writer out anyway.
    void runningNumberTypedOverHoldsTheNumbering_data()
    {
        // Only server rows: the test needs a second connection and a lock timeout, which the
        // embedded catalog is not tested with here.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("held");
        // held tells whether the edit must take the numbering lock: a changed running number does,
        // the same value or another field does not.
        const QString server = QStringLiteral("pgsql");
        QTest::newRow("pgsql running number") << server << QStringLiteral("Number") << QVariant(77) << true;
        QTest::newRow("pgsql running number typed as it was") << server << QStringLiteral("Number") << QVariant(7) << false;
        QTest::newRow("pgsql term") << server << QStringLiteral("Termin") << QVariant(30) << false;
    }
    // Edits the stored invoice inside an open transaction, then checks from a second connection
    // whether the numbering lock is taken.
    void runningNumberTypedOverHoldsTheNumbering()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, held);
        Modules m(engine);
        // Running number 7 and term 10 are the values the rows of the data table overwrite or
        // repeat.
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("7")},
                                        {QStringLiteral("Number"), 7},
                                        {QStringLiteral("Termin"), 10}});
        ds::DataSet &agreements = m.agreements();
        agreements.requery();
        QVERIFY(agreements.locate(QStringLiteral("Score_Num"), QStringLiteral("7")));
        // The editing transaction stays open until commit below, so any lock the post took is
        // still held while the other connection tries.
        db::Transaction editing(m.connection());
        agreements.edit();
        agreements.fieldByName(field).setValue(value);
        agreements.post();

        // A separate connection to the same database stands for another workstation.
        db::Connection other;
        other.open(m.fixture.database().params());
        bool waited = false;
        {
            // SET LOCAL applies only inside this transaction, so the 300 ms limit ends with it.
            db::Transaction numbering(other);
            // Bounds the wait of a lock that is held; one that is free is taken at once.
            other.exec(QStringLiteral("SET LOCAL lock_timeout = '300ms'"));
            try {
                // Throws DbError when the lock timeout expires, i.e. when the edit still holds the
                // numbering lock.
                other.lockForNumbering(QStringLiteral("Agreement"));
            } catch (const db::DbError &) {
                waited = true;
            }
        }
        // Waiting must happen exactly when the running number was changed.
        QCOMPARE(waited, held);
        // After commit the edited value must be stored, whether or not it held the lock.
        editing.commit();
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("Select %1 From Agreement Where Score_Num = '7'").arg(field))
                     .toInt(),
                 value.toInt());
    }

    void concurrentWorkstations_data() { testsupport::addEngineRows(); }
    // Threads number and insert invoices at once, then the table is checked for duplicates and
    // gaps.
    void concurrentWorkstations()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        const QVariant firm = storeFirm(m.connection(), QStringLiteral("12345678"));
        // The seed row's 0000 sets the width: neither-option counting keeps four digits, so the
        // last number is total padded to four, e.g. 0400 for 400 invoices.
        storeAgreement(m.connection(), {{QStringLiteral("Score_Num"), QStringLiteral("0000")}});
        const db::ConnectParams params = m.fixture.database().params();
        // Settings are built here and passed to NumberNewInvoice directly instead of being read
        // from the registry.
        TDM1::NumberingSettings settings;
        settings.CalcNum = false;
        settings.FormatScore = false;
        settings.NumScore = true;

        // Four workstations of 500 invoices each on the server; two of 200 on the embedded
        // catalog, whose writers queue on one file lock.
        const bool server = engine == QLatin1String("pgsql");
        // Total invoices: 4 × 500 = 2000 on the server, 2 × 200 = 400 embedded.
        const int workstations = server ? 4 : 2;
        const int kPerWorkstation = server ? 500 : 200;
        const int total = workstations * kPerWorkstation;
        // Guards failures, which every thread may append to; they are reported from the test
        // thread after join.
        QMutex mutex;
        QStringList failures;
        auto workstation = [&] {
            try {
                // Each thread opens its own connection from the same parameters; connections are
                // not shared between threads.
                auto connection = std::make_unique<db::Connection>();
                connection->open(params);
                for (int i = 0; i < kPerWorkstation; ++i) {
                    // Numbering and insert share one transaction, so a number is committed
                    // together with its row as in a post.
                    db::Transaction transaction(*connection);
                    TDM1::InvoiceNumbers numbers;
                    // Fills numbers from the last committed rows under the transaction, including
                    // the bar code from firm 12345678's range.
                    TDM1::NumberNewInvoice(*connection, settings, QStringLiteral("05.03.2009"), firm, numbers);
                    connection->insert(QStringLiteral("Agreement"),
                                       {{QStringLiteral("Score_Num"), numbers.Score_Num},
                                        {QStringLiteral("Agreement_Num"), numbers.Agreement_Num},
                                        {QStringLiteral("Akt_Num"), numbers.Akt_Num},
                                        {QStringLiteral("Number"), numbers.Number},
                                        {QStringLiteral("Barcode"), numbers.Barcode},
                                        {QStringLiteral("Reg_Firm"), firm}},
                                       QStringLiteral("ID_Agreement"));
                    // Committing releases the numbering to the next workstation; only then can its
                    // number be seen by the others.
                    transaction.commit();
                }
            } catch (const std::exception &error) {
                // Any exception ends that workstation's loop; the message is kept and fails the
                // test after join.
                QMutexLocker lock(&mutex);
                failures << QString::fromUtf8(error.what());
            }
        };
        // All threads run the same lambda and share the captured settings, params and firm.
        std::vector<std::thread> threads;
        for (int w = 0; w < workstations; ++w)
            threads.emplace_back(workstation);
        for (std::thread &t : threads)
            t.join();
        // Failures are checked first, since a thread that stopped early would also break the
        // counts below.
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));

        // Counts distinct values only over the firm's rows, which leaves out the seed row that has
        // no performer.
        const auto distinct = [&](const char *column) {
            return m.connection()
                .scalar(QStringLiteral("Select Count(Distinct %1) From Agreement Where Reg_Firm = :firm")
                            .arg(QLatin1String(column)),
                        {{QStringLiteral("firm"), firm}})
                .toInt();
        };
        // Every invoice of every workstation was stored.
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("Select Count(*) From Agreement Where Reg_Firm = :firm"),
                             {{QStringLiteral("firm"), firm}})
                     .toInt(),
                 total);
        // Equal distinct counts and row counts mean no invoice number, running number or bar code
        // was issued twice.
        QCOMPARE(distinct("Score_Num"), total);
        QCOMPARE(distinct("Number"), total);
        QCOMPARE(distinct("Barcode"), total);
        // The numbers run without gaps: every workstation saw the other's last row.
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Max(Number) From Agreement")).toInt(), total);
        // Exactly one row holds the highest four-digit number, so the invoice numbers also ran to
        // the total without duplicates.
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("Select Count(*) From Agreement Where Score_Num = :n"),
                             {{QStringLiteral("n"), QStringLiteral("%1").arg(total, 4, 10, QLatin1Char('0'))}})
                     .toInt(),
                 1);
    }
};

// Registers the test class with the test runner; the moc include supplies the Q_OBJECT code.
TAVO_TEST(InvoiceNumberingTest)
#include "InvoiceNumberingTest.moc"
