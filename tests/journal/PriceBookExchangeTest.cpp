// Price books: the catalog exported into a folder of Paradox tables in the price-book layouts
// and imported back into another catalog.
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "ModuleFixture.h"
#include "ParadoxFiles.h"
#include "ReadOnlyFolder.h"
#include "core/FGreed.h"
#include "TestRegistry.h"
#include "data/catalog/CatalogModule.h"
#include "data/pricebook/PriceBookTables.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "journal/PriceBookExchange.h"
#include "paradox/ParadoxBackend.h"

using testsupport::fileBytes;

namespace {


// Builds a seeded sqlite catalog with the estimate module, exports it with TPriceBookExchange into
// a folder prepared by createPriceBook, reads the Paradox tables back through ParadoxBackend and
// imports them into a second catalog, comparing counts, joined names and stored values. Other
// cases damage the folder before an export and an import (a missing or locked table, a template
// table without its key column, a foreign undo journal) and require a DataSetError naming the
// fault, with Service.db and ServiceList.db byte for byte unchanged. A read-only folder must still
// import but refuse export, and an import stopped or refused part way must keep only whole earlier
// sections. kLongNote is a sentence repeated twenty times, which both the Paradox row and the
// imported row must hold whole.
const QString kLongNote = QString("Примітка до розділу, що не вміщається у поле. ").repeated(20);

// A catalog with the estimate module, as start-up leaves it.
struct Catalog {
    // modules is declared before dm4, so it is built first and dm4 can take its dm2(); dm4 is made
    // with NoStartup and DataModuleCreate is then called explicitly.
    Catalog() : modules(QStringLiteral("sqlite")), dm4(modules.dm2(), TDM4::NoStartup{})
    {
        dm4.DataModuleCreate();
    }
    db::Connection &connection() { return modules.connection(); }
    QVariant one(const QString &sql) { return connection().scalar(sql); }
    int count(const QString &table) { return one("SELECT COUNT(*) FROM " + table).toInt(); }
    // Closes and reopens the data sets so they read rows written by plain SQL; seed ends with it,
    // and the tests call it after their own SQL changes.
    void reopen()
    {
        for (ds::DataSet *set : {dm4.TbService, dm4.TsServiceLst, dm4.TbListService, modules.dm2().TbTypeParameter}) {
            set->close();
            set->open();
        }
    }

    // Collections under keys 5 and 7, a parameter kind 40 of its own, three sections (one a
    // sub-section, one with a long note) with their rows, a template with two lines of one
    // section.
    void seed()
    {
        db::Connection &c = connection();
        c.exec("INSERT INTO Service (ID_Service, Name, Date) VALUES (5, 'Збірник 2005', '2005-01-01'), (7, 'Збірник 2007', '2007-01-01')");
        c.exec("INSERT INTO TypeParameter (ID_TypeParameter, Name, ID_TypeValue) VALUES (40, 'Кількість планшетів', 1)");
        // Section 12 is a sub-section of 11 through ID_ServiceLnk, while 11 and 13 carry 0 there;
        // only 11 takes the long note, bound as :note.
        c.exec("INSERT INTO ServiceList (ID_ServiceList, ID_Service, ID_ServiceLnk, Number, Name, Note) VALUES "
               "(11, 5, 0, 1, 'Топографічні роботи', :note), (12, 5, 11, 1, 'Зйомка', NULL), (13, 7, 0, 1, 'Кадастр', 'коротко')",
               {{"note", kLongNote}});
        // The categories, the parameter and the note all belong to section 12, so it is the only
        // section with rows in ServiceCat, ServiceParam and ServiceNote.
        c.exec("INSERT INTO ServiceCat (ID_ServiceCat, ID_ServiceList, Number, Name) VALUES (1, 12, 1, 'I'), (2, 12, 2, 'II')");
        c.exec("INSERT INTO ServiceParam (ID_ServiceParam, ID_ServiceList, ID_TypeParameter, ID_TypeValue, Number, Name) "
               "VALUES (1, 12, 40, 1, 1, 'Планшети')");
        // One ServiceTbl row under section 12 with category 1 and one under 13 with category 0.
        c.exec("INSERT INTO ServiceTbl (ID_ServiceTbl, ID_ServiceList, Number, ID_Category, A, B) VALUES (1, 12, 1, 1, 10.5, 2), (2, 13, 1, 0, 7, 0)");
        c.exec("INSERT INTO ServiceNote (ID_ServiceNote, ID_ServiceList, Number, Name, ID_TypeParameter, Kof) VALUES (1, 12, 1, 'Понижуючий', 40, 0.8)");
        c.exec("INSERT INTO ListService (ID_ListService, Name, Note) VALUES (3, 'Типовий кошторис', 'для фізичних осіб')");
        // Template 3 lists section 12 twice under different names and section 13 once, so a round
        // trip must keep three lines, not merge the two.
        c.exec("INSERT INTO ListServiceLnk (ID_ListServiceLnk, ID_ListService, Number, ID_Service, ID_ServiceList, Name) VALUES "
               "(1, 3, 1, 5, 12, 'Зйомка'), (2, 3, 2, 5, 12, 'Зйомка повторно'), (3, 3, 3, 7, 13, 'Кадастр')");
        reopen();
    }

    testsupport::ModuleFixture modules;
    TDM4 dm4;
};

}  // namespace

class PriceBookExchangeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Numbering defaults are written into the temporary settings before any test runs.
        m_settings.writeNumberingDefaults();
    }

    void exportedPriceBookImportsBackAsTheSameCatalog()
    {
        QTemporaryDir book;
        testsupport::createPriceBook(book.path());
        TDM5 dm5;
        {
            Catalog source;
            source.seed();
            TPriceBookExchange exchange(source.modules.dm2(), source.dm4, dm5);
            // The first export takes a path with a trailing slash and the second one without; both
            // reach the same folder, and the second must replace the rows rather than add to them.
            TPriceBookExchange::Result r = exchange.Export(book.path() + "/", nullptr);
            QCOMPARE(r.collections, 2);
            QCOMPARE(r.sections, 3);
            QCOMPARE(r.items, 3);
            // Again into the same folder: replaced, not doubled.
            r = exchange.Export(book.path(), nullptr);
            // Reads the folder directly to count the records each table holds after the second
            // export.
            px::ParadoxBackend pb(book.path());
            QCOMPARE(pb.recordCount("Service"), 2);
            QCOMPARE(pb.recordCount("ServiceList"), 3);
            QCOMPARE(pb.recordCount("ServiceTbl"), 2);
            // TypeParameter is exported in full, so its record count equals the source table's
            // count.
            QCOMPARE(pb.recordCount("TypeParameter"), source.count("TypeParameter"));
            QCOMPARE(pb.recordCount("ListService"), 1);
            QCOMPARE(pb.recordCount("ListServiceLnk"), 3);   // two lines of one section stay two
            QCOMPARE(pb.readRow("ServiceList", {{"ID_ServiceList", 11}}).value("Note").toString(), kLongNote);
            // The template key is read from the column spelled ID_ListServive in the Paradox
            // table.
            QCOMPARE(pb.readRow("ListService", {{"Name", "Типовий кошторис"}}).value("ID_ListServive").toInt(), 3);
        }

        // target starts unseeded, so every row in it after Import came from the book.
        Catalog target;
        TPriceBookExchange exchange(target.modules.dm2(), target.dm4, dm5);
        const int kindsBefore = target.count("TypeParameter");
        TPriceBookExchange::Result r = exchange.Import(book.path(), nullptr);
        QCOMPARE(r.sections, 3);
        QCOMPARE(target.count("Service"), 2);
        QCOMPARE(target.count("ServiceList"), 3);
        QCOMPARE(target.count("ServiceCat"), 2);
        QCOMPARE(target.count("ServiceTbl"), 2);
        // Only kind 40 is new to target: the kinds it already had are not added again.
        QCOMPARE(target.count("TypeParameter"), kindsBefore + 1);
        QCOMPARE(target.count("ListServiceLnk"), 3);
        // New keys, consistent references.
        QCOMPARE(target.one("SELECT s.Name FROM ServiceList l JOIN Service s ON s.ID_Service = l.ID_Service "
                            "WHERE l.ID_ServiceList = 12").toString(), QString("Збірник 2005"));
        QCOMPARE(target.one("SELECT s.Name FROM ServiceList l JOIN Service s ON s.ID_Service = l.ID_Service "
                            "WHERE l.ID_ServiceList = 13").toString(), QString("Збірник 2007"));
        // Both the parameter row and the note row must point to the imported kind 40 by its name.
        QCOMPARE(target.one("SELECT t.Name FROM ServiceParam p JOIN TypeParameter t ON t.ID_TypeParameter = p.ID_TypeParameter")
                     .toString(), QString("Кількість планшетів"));
        QCOMPARE(target.one("SELECT t.Name FROM ServiceNote n JOIN TypeParameter t ON t.ID_TypeParameter = n.ID_TypeParameter")
                     .toString(), QString("Кількість планшетів"));
        // Two template lines lead to the 2005 collection, the two lines of section 12.
        QCOMPARE(target.one("SELECT COUNT(*) FROM ListServiceLnk i JOIN Service s ON s.ID_Service = i.ID_Service "
                            "WHERE s.Name = 'Збірник 2005'").toInt(), 2);
        QCOMPARE(target.one("SELECT Note FROM ServiceList WHERE ID_ServiceList = 11").toString(), kLongNote);
        // Sub-section 12 keeps section 11 as its parent.
        QCOMPARE(target.one("SELECT ID_ServiceLnk FROM ServiceList WHERE ID_ServiceList = 12").toInt(), 11);
        QCOMPARE(target.one("SELECT A FROM ServiceTbl WHERE ID_ServiceTbl = 1").toDouble(), 10.5);

        // A second import finds every row again.
        target.reopen();
        exchange.Import(book.path(), nullptr);
        QCOMPARE(target.count("Service"), 2);
        QCOMPARE(target.count("ServiceList"), 3);
        QCOMPARE(target.count("TypeParameter"), kindsBefore + 1);
        QCOMPARE(target.count("ListService"), 1);
        QCOMPARE(target.count("ListServiceLnk"), 3);
    }

    void unusablePriceBookIsRefusedAndLeftAsItWas_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table") << "missing" << "ServiceNote.DB";
        QTest::newRow("table in use") << "held" << "ServiceTbl.db";
        QTest::newRow("templates without their key column") << "column" << "ID_ListServive";
        QTest::newRow("undo journal of another program") << "journal" << "якого ця програма не записувала";
    }

    void unusablePriceBookIsRefusedAndLeftAsItWas()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QTemporaryDir book;
        testsupport::createPriceBook(book.path());
        TDM5 dm5;
        Catalog source;
        source.seed();
        TPriceBookExchange exchange(source.modules.dm2(), source.dm4, dm5);
        // A valid export first, so every table exists before the fault is made.
        exchange.Export(book.path(), nullptr);
        int held = -1;
        if (fault == "missing") {
            QFile::remove(QDir(book.path()).filePath("ServiceNote.DB"));
        } else if (fault == "held") {
            // A separate descriptor takes a shared flock on ServiceTbl.db and keeps it until both
            // attempts are done.
            held = ::open(QFile::encodeName(QDir(book.path()).filePath("ServiceTbl.db")).constData(), O_RDONLY);
            QCOMPARE(::flock(held, LOCK_SH), 0);
        } else if (fault == "journal") {
            QFile journal(QDir(book.path()).filePath(".tavo-undo"));
            QVERIFY(journal.open(QIODevice::WriteOnly));
            // An undo journal whose contents the program did not write itself, which the exchange
            // must refuse to act on.
            journal.write("tavo2 undo journal 1\n../Service.db\t.tavo-undo.1\n");
        } else {
            // ListService.DB is rebuilt with ID_ListService where the exchange expects
            // ID_ListServive, and the message must name the missing column.
            testsupport::createParadoxTable(QDir(book.path()).filePath("ListService.DB"),
                                            {{"ID_ListService", "+"}, {"Name", "A250"}, {"Note", "A250"}});
        }
        // The bytes are taken after the fault is made, so the final comparison covers both the
        // export and the import attempt.
        const QByteArray collections = fileBytes(QDir(book.path()).filePath("Service.db"));
        const QByteArray sections = fileBytes(QDir(book.path()).filePath("ServiceList.db"));
        // Renaming every collection gives the export different data to write, so unchanged bytes
        // show that nothing was written.
        source.connection().exec("UPDATE Service SET Name = 'змінено'");
        source.reopen();
        for (bool exporting : {true, false}) {
            try {
                if (exporting)
                    exchange.Export(book.path(), nullptr);
                else
                    exchange.Import(book.path(), nullptr);
                // Only the import of a book with a locked table may finish without an error; every
                // other attempt must throw.
                if (fault != "held" || exporting)
                    QFAIL("an unusable price book was used");
            } catch (const ds::DataSetError &e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            }
        }
        if (held >= 0)
            ::close(held);
        // Both tables must match byte for byte the copies taken before the two attempts.
        QCOMPARE(fileBytes(QDir(book.path()).filePath("Service.db")), collections);
        QCOMPARE(fileBytes(QDir(book.path()).filePath("ServiceList.db")), sections);
    }

    // A price book on a read-only medium: the import brings it in; the export is refused as a
    // folder that cannot be written, and the book stays as it was.
    void readOnlyPriceBookImportsButTakesNoExport()
    {
        QTemporaryDir book;
        testsupport::createPriceBook(book.path());
        TDM5 dm5;
        Catalog source;
        source.seed();
        TPriceBookExchange(source.modules.dm2(), source.dm4, dm5).Export(book.path(), nullptr);
        // The lock file left by the export is deleted before the snapshot, so it is not among the
        // files compared at the end.
        QFile::remove(QDir(book.path()).filePath(".tavo-undo.lock"));
        // Maps every file of the folder, hidden ones included, to its bytes; comparing two maps
        // catches changed, added and removed files alike.
        const auto files = [&] {
            QMap<QString, QByteArray> bytes;
            for (const QString &name : QDir(book.path()).entryList(QDir::Files | QDir::Hidden))
                bytes.insert(name, fileBytes(QDir(book.path()).filePath(name)));
            return bytes;
        };
        const QMap<QString, QByteArray> before = files();

        // When the folder cannot be made unwritable for this process, the test is skipped rather
        // than passed.
        testsupport::ReadOnlyFolder readOnly(book.path());
        if (!readOnly.ready())
            QSKIP("neither a read-only mount nor file permissions can keep this process from writing");
        Catalog target;
        TPriceBookExchange into(target.modules.dm2(), target.dm4, dm5);
        const TPriceBookExchange::Result r = into.Import(book.path(), nullptr);
        QCOMPARE(r.collections, 2);
        QCOMPARE(r.sections, 3);
        QCOMPARE(target.count("ServiceList"), 3);
        QCOMPARE(target.count("ListServiceLnk"), 3);

        // The collections are renamed so the export would have new content to write.
        source.connection().exec("UPDATE Service SET Name = 'змінено'");
        source.reopen();
        try {
            TPriceBookExchange(source.modules.dm2(), source.dm4, dm5).Export(book.path(), nullptr);
            QFAIL("a read-only price book was written");
        } catch (const ds::DataSetError &e) {
            // The message must start with the fixed refusal text naming the folder, followed by
            // the reason.
            QVERIFY2(e.message().startsWith(QString("Експорт збірників цін не виконано, збірник цін залишено без змін.\n"
                                                    "До теки \"%1\" не можна записати: ").arg(book.path())),
                     qPrintable(e.message()));
        }
        QCOMPARE(files(), before);
    }

    // The import commits section by section: a stop in the progress window ends it after the
    // section in progress, which stays; a database refusal in the middle of a section takes that
    // section back whole, keeps the ones before, leaves no data set editing and the window closed.
    void importStopsOrFailsBetweenSections_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stop after the first section") << true;
        QTest::newRow("refusal in the second section") << false;
    }
    void importStopsOrFailsBetweenSections()
    {
        QFETCH(bool, stop);
        QTemporaryDir book;
        testsupport::createPriceBook(book.path());
        TDM5 dm5;
        {
            Catalog source;
            source.seed();
            TPriceBookExchange(source.modules.dm2(), source.dm4, dm5).Export(book.path(), nullptr);
        }
        Catalog target;
        // The trigger aborts every insert into ServiceParam; section 11 has no parameter row and
        // goes through, while section 12 fails on its parameter and must be taken back.
        if (!stop)   // section 12 has a parameter row; section 11 has none
            target.connection().exec("CREATE TRIGGER refuse BEFORE INSERT ON ServiceParam "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        TPriceBookExchange exchange(target.modules.dm2(), target.dm4, dm5);
        TGreed greed;
        if (stop)   // the user closes the window while the first section is imported
            QTimer::singleShot(0, &greed, &TGreed::close);
        bool refused = false;
        TPriceBookExchange::Result r;
        try {
            r = exchange.Import(book.path(), &greed);
        } catch (const std::exception &e) {
            // Counts as refused only when the error text carries the trigger's own message.
            refused = QString::fromUtf8(e.what()).contains("refused");
        }
        QCOMPARE(refused, !stop);
        // In both cases only section 11 remains, with none of section 12's categories or
        // parameters.
        QCOMPARE(target.count("ServiceList"), 1);
        QCOMPARE(target.one("SELECT ID_ServiceList FROM ServiceList").toInt(), 11);
        QCOMPARE(target.count("ServiceCat"), 0);
        QCOMPARE(target.count("ServiceParam"), 0);
        // Nothing is left open: no transaction, no data set outside Browse, and the progress
        // window hidden.
        QVERIFY(!target.connection().inTransaction());
        for (ds::DataSet *set : {target.dm4.TsServiceLst, target.dm4.TsSrvCat, target.dm4.TsSrvParam,
                                 target.dm4.TsSrvTable, target.dm4.TsSrvNote})
            QCOMPARE(set->state(), ds::State::Browse);
        QVERIFY(!greed.isVisible());
        if (stop) {
            // A stop is reported through the Result, with one section counted.
            QVERIFY(r.stopped);
            QCOMPARE(r.sections, 1);
        }
    }

private:
    // The settings object lives as long as the test object; initTestCase checks that it is valid
    // before anything uses it.
    testsupport::TempSettings m_settings;
};

TAVO_TEST(PriceBookExchangeTest)
#include "PriceBookExchangeTest.moc"
