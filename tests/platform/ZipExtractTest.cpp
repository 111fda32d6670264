// Report archives that are damaged: told, not unpacked silently in part.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "TestRegistry.h"
#include "ui/ZipExtract.h"

namespace {

// good.fr3 ("<report/>") and bad.fr3, whose stored bytes no longer match their checksum.
const char kOneBadEntry[] =
    "UEsDBBQAAAAAACSkjF3HsgRICQAAAAkAAAAIAAAAZ29vZC5mcjM8cmVwb3J0Lz5QSwMEFAAAAAAAJKSMXQtXBLsQAAAAEAAAAAcAAABi"
    "YWQuZnIzQkFBQUFBQUFBQUFBQUFBQVBLAQIUAxQAAAAAACSkjF3HsgRICQAAAAkAAAAIAAAAAAAAAAAAAACAAQAAAABnb29kLmZyM1BL"
    "AQIUAxQAAAAAACSkjF0LVwS7EAAAABAAAAAHAAAAAAAAAAAAAACAAS8AAABiYWQuZnIzUEsFBgAAAAACAAIAawAAAGQAAAAAAA==";

}  // namespace

// Each row writes its archive as Reports.zip in a temporary folder, unpacks it into an empty out
// folder and then checks three things: the returned count, the error text and the files left
// behind.
class ZipExtractTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void damagedArchivesAreTold_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("written");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QStringList>("files");
        // A zip local-header signature followed by 60 zero bytes. The file starts like a zip but
        // holds no readable entry, so extractZip must return -1, write nothing and put the
        // damaged-archive word in the message.
        QTest::newRow("not a zip") << QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0') << -1
                                   << QStringLiteral("пошкоджено") << QStringList();
        // The checksum of bad.fr3 fails, so only good.fr3 may be written. The count is then 1, and
        // the message must name the refused entry.
        QTest::newRow("one entry damaged") << QByteArray::fromBase64(kOneBadEntry) << 1 << QStringLiteral("bad.fr3")
                                           << QStringList{QStringLiteral("good.fr3")};
        QByteArray good = QByteArray::fromBase64(kOneBadEntry);
        // The same decoded archive with one run of bytes replaced. This row expects both entries
        // to unpack and the error to come back empty.
        good.replace("BAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAA");
        QTest::newRow("whole") << good << 2 << QString()
                               << QStringList{QStringLiteral("bad.fr3"), QStringLiteral("good.fr3")};
    }
    void damagedArchivesAreTold()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, written);
        QFETCH(QString, told);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        const QString zip = dir.filePath(QStringLiteral("Reports.zip"));
        {
            // The scope closes the file, so its bytes are on disk before extractZip reads it.
            QFile f(zip);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(archive);
        }
        const QString out = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        // The error starts non-empty, so the empty check in the whole row shows that extractZip
        // cleared it on success.
        QString error = QStringLiteral("<not set>");
        QCOMPARE(platform::extractZip(zip, out, &error), written);
        if (told.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error));
        else
            QVERIFY2(error.contains(told), qPrintable(error));
        // The names are sorted, which is why the whole row lists bad.fr3 before good.fr3. This
        // check also shows that a damaged entry leaves no partial file behind.
        QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name), files);
    }

    // The archive the build packs (entries with trailing data descriptors, as many zip writers
    // make them) unpacks whole with its marker.
    void shippedTemplatesUnpack()
    {
        QTemporaryDir dir;
        QString error = QStringLiteral("<not set>");
        // The archive path comes from a string macro set by the build.
        const int written = platform::extractZip(QStringLiteral(TAVO_REPORTS_ARCHIVE), dir.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(written > 10);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("Счёт.frf"))));
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("Счёт.fr3"))).size() > 0);
    }
};

TAVO_TEST(ZipExtractTest)
#include "ZipExtractTest.moc"
