// The hand-over of an invoice's parcels to the Paradox tables of "ZOV 5.2", built here with the
// columns that product's tables hold.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ModuleFixture.h"
#include "ParadoxFiles.h"
#include "TestRegistry.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "journal/FExportZOV5.h"
#include "paradox/ParadoxBackend.h"

using testsupport::fileBytes;

namespace {

// Builds one empty Paradox table, in code page 1251, for each entry of TExportZov5::Tables(). Each
// spec is read as space-separated "name:type" items, and a bare "M" type is widened to "M40". A
// column whose name equals leaveOut is skipped in every table; for example, "PayDocDate" drops
// that column wherever it appears.
void createZovTables(const QString &folder, const QString &leaveOut = {})
{
    for (const auto &[file, spec] : TExportZov5::Tables()) {
        QList<QPair<QString, QString>> columns;
        for (const QString &item : spec.split(' ', Qt::SkipEmptyParts)) {
            QString type = item.section(':', 1);
            if (type == "M")
                type = "M40";
            if (item.section(':', 0, 0) != leaveOut)
                columns.append({item.section(':', 0, 0), type});
        }
        testsupport::createParadoxTable(QDir(folder).filePath(file), columns, 1251);
    }
}

// This name is longer than 50 characters, so the export has to cut it. The test expects exactly
// its first 50 characters in NAZ.Name.
const QString kLongPerformer = QString("Костянтиноградський-Перепеличенко Олександр Вікторович");

// An invoice with three parcels, one subject of right (a person whose passport number holds
// letters) with its decision, and a work-progress row of a performer whose name is longer than
// the performer table's column.
struct Invoice : testsupport::BusinessModules {
    Invoice() : BusinessModules(QStringLiteral("sqlite"))
    {
        db::Connection &c = connection();
        // Person 2 exists only as the performer, has no other data, and is inserted through a
        // bound parameter.
        c.exec("INSERT INTO People (ID_People, Family, Family2, Family3, Pas_Serial, Pas_Number, Taxcode, Address) VALUES "
               "(1, 'Петренко Іван Іванович', 'Петренку Івану Івановичу', 'Петренка Івана Івановича', 'АБ', 'АБ12', '1234567890', 'с. Вишневе'),"
               "(2, :performer, NULL, NULL, NULL, NULL, NULL, NULL)", {{"performer", kLongPerformer}});
        c.exec("INSERT INTO Decision (ID_Decision, Name, Dec_Num, Dec_Date) VALUES (1, 'Райдержадміністрація', '15-р', '2006-02-03')");
        // id keeps the generated key. Payment_Date 2006-05-06 must come back as
        // Registr.PayDocDate, and Note "abc" must come back in Zov.Note with "\r\n" appended.
        id = c.insert("Agreement", {{"Score_Num", "77"}, {"Cust_TypeUser", 1}, {"Note", "abc"},
                                    {"Payment_Date", QDate(2006, 5, 6)}}, "ID_Agreement");
        // Parcel i gets an IKN ending in i, the address "поле i", area 0.5*i, sum 100*i and use
        // 10+i. For i=2 that is IKN 511210101002, "поле 2", area 1.0, sum 200 and use 12, and the
        // test finds each parcel again by this address.
        for (int i = 1; i <= 3; ++i)
            c.insert("AgrObject", {{"ID_Agreement", id}, {"IKN", QString("51121010100%1").arg(i)}, {"Address", QString("поле %1").arg(i)},
                                   {"Area", 0.5 * i}, {"Summ", 100.0 * i}, {"ID_Uses", 10 + i}}, "ID_AgrObject");
        c.insert("AgrUser", {{"ID_Agreement", id}, {"ID_TypeOwner", 1}, {"ID_People", 1}, {"ID_Decision", 1},
                             {"NameUser", "Петренко Іван Іванович"}, {"DateFirst", QDate(2006, 1, 1)}}, "ID_AgrUser");
        c.insert("AgrService", {{"ID_Agreement", id}, {"ID_People", 2}, {"DateFirst", QDate(2006, 1, 1)}}, "ID_AgrService");
        // These datasets are reopened so they see the rows inserted straight through the
        // connection. The locate then makes the new invoice the current record of QbAgreement.
        for (ds::DataSet *set : {dm1.QsPeople, dm1.QsFirm, dm1.QbDecision, dm1.QbAgreement}) {
            set->close();
            set->open();
        }
        dm1.QbAgreement->locate("ID_Agreement", id);
    }
    QVariant id;
};

}  // namespace

class ExportZov5Test : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The settings are a member, so they are shared by every test function. The numbering
        // defaults are written once, before any of them runs.
        QVERIFY(m_settings.isValid());
        m_settings.writeNumberingDefaults();
    }

    void appendsParcelOwnerAndRegistrationPerParcel()
    {
        Invoice invoice;
        QTemporaryDir zov;
        createZovTables(zov.path());
        TExportZov5 window;
        // Exactly one note is expected, and it names the passport number "АБ12". Zov.Pas_Number is
        // checked later to stay null, so that value is reported rather than written.
        const QStringList notes = window.Export(invoice.dm1, zov.path());
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains("АБ12"), qPrintable(notes.first()));

        px::ParadoxBackend book(zov.path());
        QCOMPARE(book.recordCount("SubZov"), 3);
        QCOMPARE(book.recordCount("Zov"), 3);
        QCOMPARE(book.recordCount("Registr"), 3);
        for (int i = 1; i <= 3; ++i) {
            // Each parcel is found by its address, its owner by the parcel's Code in Poligon, and
            // the registration by the owner's Code in Code_Zov. This follows the links that Export
            // writes between the three tables.
            const QVariantMap parcel = book.readRow("SubZov", {{"House", QString("поле %1").arg(i)}});
            QCOMPARE(parcel.value("IdentificationCode").toString(), QString("51121010100%1").arg(i));
            QCOMPARE(parcel.value("Flag5").toBool(), true);
            const QVariantMap owner = book.readRow("Zov", {{"Poligon", parcel.value("Code")}});
            QCOMPARE(owner.value("Name").toString(), QString("Петренку Івану Івановичу"));
            QCOMPARE(owner.value("Family").toString(), QString("Петренко Іван Іванович"));
            QCOMPARE(owner.value("Note").toString(), QString("abc\r\n"));
            QCOMPARE(owner.value("Sum").toDouble(), 100.0 * i);
            QCOMPARE(owner.value("Act_NumberR").toString(), QString("15-р"));
            QCOMPARE(owner.value("Act_Date").toDate(), QDate(2006, 2, 3));
            QVERIFY(owner.value("Pas_Number").isNull());
            const QVariantMap registration = book.readRow("Registr", {{"Code_Zov", owner.value("Code")}});
            QCOMPARE(registration.value("Code_Uses").toInt(), 10 + i);
            QCOMPARE(registration.value("PayDocDate").toDate(), QDate(2006, 5, 6));
            // NAZ holds a single performer row, and every parcel's Doing must point to its Code.
            QCOMPARE(parcel.value("Doing"), book.readRow("NAZ", {}).value("Code"));
        }
        QCOMPARE(book.readRow("NAZ", {}).value("Name").toString(), kLongPerformer.left(50));

        // Again: the parcels twice, the performer and the issuing body found again.
        window.Export(invoice.dm1, zov.path());
        // The second export appends the three parcels and owners again, doubling them to 6. It
        // reuses the existing NAZ and Ministry rows rather than adding new ones.
        QCOMPARE(book.recordCount("SubZov"), 6);
        QCOMPARE(book.recordCount("Zov"), 6);
        QCOMPARE(book.recordCount("NAZ"), 1);
        QCOMPARE(book.recordCount("Ministry"), 1);
    }

    void unusableTablesAreRefusedAndLeftAsTheyWere_data()
    {
        // Each row breaks the folder in one way and names text the error message must contain. The
        // faults are a table set without PayDocDate, NAZ.DB held under a shared flock, and a
        // deleted Ministry.DB.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing column") << "column" << "PayDocDate";
        QTest::newRow("table in use") << "held" << "NAZ.DB";
        QTest::newRow("missing table") << "missing" << "Ministry.DB";
    }

    void unusableTablesAreRefusedAndLeftAsTheyWere()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Invoice invoice;
        QTemporaryDir zov;
        // Only the "column" fault leaves out a column. The other rows build complete tables and
        // then break them afterwards.
        createZovTables(zov.path(), fault == "column" ? "PayDocDate" : QString());
        int held = -1;
        if (fault == "held") {
            // The descriptor and its shared lock stay held across Export and are released only
            // after the error is caught.
            held = ::open(QFile::encodeName(QDir(zov.path()).filePath("NAZ.DB")).constData(), O_RDONLY);
            QCOMPARE(::flock(held, LOCK_SH), 0);
        } else if (fault == "missing") {
            QFile::remove(QDir(zov.path()).filePath("Ministry.DB"));
        }
        // The two main tables' bytes are captured before the export. They must be identical after
        // the failure, so no row may reach them before the fault is found.
        const QByteArray parcels = fileBytes(QDir(zov.path()).filePath("SubZov.DB"));
        const QByteArray owners = fileBytes(QDir(zov.path()).filePath("Zov.DB"));
        TExportZov5 window;
        try {
            window.Export(invoice.dm1, zov.path());
            // Reaching this line means Export returned normally instead of throwing
            // ds::DataSetError.
            QFAIL("an unusable database was written");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // held stays -1 unless the "held" row opened the file, so only that row closes a
        // descriptor.
        if (held >= 0)
            ::close(held);
        QCOMPARE(fileBytes(QDir(zov.path()).filePath("SubZov.DB")), parcels);
        QCOMPARE(fileBytes(QDir(zov.path()).filePath("Zov.DB")), owners);
    }

private:
    testsupport::TempSettings m_settings;
};

TAVO_TEST(ExportZov5Test)
#include "ExportZov5Test.moc"
