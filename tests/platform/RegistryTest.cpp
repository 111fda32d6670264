/*
 * Tests a registry emulation that keeps each root, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, in
 * its own INI file under a settable base directory, read and written through Registry's static
 * calls. init points the base directory at one temporary folder and deletes both root files, so
 * every test starts with no stored keys; cleanup hands back the default base directory. The tests
 * cover parsing of hand-written files, key existence, writes that keep other keys and roots, names
 * and values that must not alter the file's structure, owner-only permissions, a write that cannot
 * replace its file, and two threads writing at once.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

#include "TestRegistry.h"
#include "platform/registry/Registry.h"

using platform::Registry;

class RegistryTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes raw bytes past Registry, so the tests see how it parses text it did not write itself;
    // a failed open fails the test but returns only from this helper.
    void writeFile(RegistryRoot root, const QByteArray &content)
    {
        QFile file(Registry::filePath(root));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Folds a failed key open into a sentinel text, so a missing key is told apart from an
    // existing key that lacks the value, which reads back as an empty string.
    static QString read(RegistryRoot root, const QString &key, const QString &name)
    {
        // Presetting the sentinel means a successful read must set the value itself;
        // keyWithoutValuesExists relies on it coming back empty.
        QString value = QStringLiteral("<key not opened>");
        if (!Registry::readString(root, key, name, &value))
            return QStringLiteral("<key not opened>");
        return value;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        Registry::setBaseDir(m_dir.path());
        QFile::remove(Registry::filePath(HKEY_LOCAL_MACHINE));
        QFile::remove(Registry::filePath(HKEY_CURRENT_USER));
    }

    // An empty path restores the default base directory, whose name filesLiveInTheBaseDir checks
    // ends in "/tavo2".
    void cleanup() { Registry::setBaseDir(QString()); }

    void filesLiveInTheBaseDir()
    {
        // Each root's file is the root's name plus ".ini", directly in the base directory.
        QCOMPARE(Registry::filePath(HKEY_LOCAL_MACHINE), m_dir.filePath(QStringLiteral("HKEY_LOCAL_MACHINE.ini")));
        QCOMPARE(Registry::filePath(HKEY_CURRENT_USER), m_dir.filePath(QStringLiteral("HKEY_CURRENT_USER.ini")));
        Registry::setBaseDir(QString());
        QVERIFY(Registry::baseDir().endsWith(QStringLiteral("/tavo2")));
    }

    void keyWithoutValuesExists()
    {
        writeFile(HKEY_LOCAL_MACHINE, "[SOFTWARE\\Tavo2]\n");
        QVERIFY(Registry::keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2")));
        // The section is written without a leading backslash, and the lookup finds it with or
        // without one.
        QVERIFY(Registry::keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Tavo2")));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"), QStringLiteral("Version")),
                 QString());
        // A subkey's section does not make its parent key exist.
        QVERIFY(!Registry::keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE")));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE"), QStringLiteral("Version")),
                 QStringLiteral("<key not opened>"));
        // The roots are separate files, so the same key under the other root is absent.
        QVERIFY(!Registry::keyExists(HKEY_CURRENT_USER, QStringLiteral("\\SOFTWARE\\Tavo2")));
    }

    void readsHandWrittenFile()
    {
        // CRLF line ends, a comment line, a blank line and UTF-8 bytes must all parse;
        // "Server=a=b;c" keeps everything after the first "=", ";" included.
        writeFile(HKEY_LOCAL_MACHINE,
                  "; written by hand\r\n"
                  "[SOFTWARE\\Tavo2]\r\n"
                  "PathReports=/srv/\xd0\xb7\xd0\xb2\xd1\x96\xd1\x82\xd0\xb8\r\n"
                  "\r\n"
                  "Server=a=b;c\r\n"
                  "[Software\\ODBC\\ODBC.INI\\TAVO]\r\n"
                  "Database=zov\r\n");
        QCOMPARE(read(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"), QStringLiteral("PathReports")),
                 QStringLiteral("/srv/звіти"));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"), QStringLiteral("Server")),
                 QStringLiteral("a=b;c"));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO"),
                      QStringLiteral("Database")),
                 QStringLiteral("zov"));
    }

    void writeCreatesKeyAndKeepsEverythingElse()
    {
        const QString tavo = QStringLiteral("\\SOFTWARE\\Tavo2");
        const QString odbc = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");
        // Writes to two keys and two roots are interleaved, and the last one overwrites Version,
        // so each read below proves one write did not lose another.
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, tavo, QStringLiteral("Version"), QStringLiteral("1.0")));
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, odbc, QStringLiteral("Server"), QStringLiteral("(local)")));
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, tavo, QStringLiteral("PathReports"), QStringLiteral("/r")));
        QVERIFY(Registry::writeString(HKEY_CURRENT_USER, tavo, QStringLiteral("Version"), QStringLiteral("user")));
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, tavo, QStringLiteral("Version"), QStringLiteral("2.0")));

        QCOMPARE(read(HKEY_LOCAL_MACHINE, tavo, QStringLiteral("Version")), QStringLiteral("2.0"));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, tavo, QStringLiteral("PathReports")), QStringLiteral("/r"));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, odbc, QStringLiteral("Server")), QStringLiteral("(local)"));
        QCOMPARE(read(HKEY_CURRENT_USER, tavo, QStringLiteral("Version")), QStringLiteral("user"));
        // The file is replaced by rename: no temporary or lock file is left behind.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("HKEY_CURRENT_USER.ini"), QStringLiteral("HKEY_LOCAL_MACHINE.ini")}));
    }

    // Each row holds a name or value that, written as plain INI text, would start a section, a
    // comment or a new line, or would read as an escape sequence.
    void valuesCannotBreakTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("section header in a value") << QStringLiteral("A") << QStringLiteral("x\n[Other]\nB=injected");
        QTest::newRow("section header as a name") << QStringLiteral("[Other]") << QStringLiteral("1");
        QTest::newRow("comment as a name") << QStringLiteral(";B") << QStringLiteral("1");
        QTest::newRow("line break in a name") << QStringLiteral("A\nB") << QStringLiteral("1");
        QTest::newRow("escape text in a value") << QStringLiteral("A") << QStringLiteral("%0A%25%");
        QTest::newRow("CR LF in a value") << QStringLiteral("A") << QStringLiteral("line 1\r\nline 2\r");
    }

    void valuesCannotBreakTheFile()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, key, name, value));
        // Writing B afterwards, then reading both and checking that no section "Other" appeared,
        // shows that the first write left the file's structure intact.
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("B"), QStringLiteral("kept")));
        QCOMPARE(read(HKEY_LOCAL_MACHINE, key, name), value);
        QCOMPARE(read(HKEY_LOCAL_MACHINE, key, QStringLiteral("B")), QStringLiteral("kept"));
        QVERIFY(!Registry::keyExists(HKEY_LOCAL_MACHINE, QStringLiteral("Other")));
    }

    // The settings may hold the catalog's initial password: files and folder are the owner's
    // only, whatever they were before.
    void filesAreTheOwnersOnly()
    {
        writeFile(HKEY_LOCAL_MACHINE, "[SOFTWARE\\Tavo2]\n");
        // The file starts out readable by group and others, so the check below proves writes take
        // those rights away, not just that new files lack them.
        QFile::setPermissions(Registry::filePath(HKEY_LOCAL_MACHINE), QFile::permissions(Registry::filePath(HKEY_LOCAL_MACHINE))
                                                                        | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        QVERIFY(Registry::writeString(HKEY_LOCAL_MACHINE, QStringLiteral("\\SOFTWARE\\Tavo2"),
                                      QStringLiteral("InitialPassword"), QStringLiteral("secret")));
        QVERIFY(Registry::writeString(HKEY_CURRENT_USER, QStringLiteral("\\SOFTWARE\\Tavo2"), QStringLiteral("Server"),
                                      QStringLiteral("(local)")));
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The base folder itself is checked too, along with both files.
        for (const QString &path : {Registry::filePath(HKEY_LOCAL_MACHINE), Registry::filePath(HKEY_CURRENT_USER), m_dir.path()})
            QVERIFY2(!(QFile::permissions(path) & others), qPrintable(path));
    }

    void writeFailsWhenTheFileCannotBeReplaced()
    {
        // Where the file should be stands a folder: the write answers false and leaves it alone.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("HKEY_CURRENT_USER.ini")));
        QVERIFY(!Registry::writeString(HKEY_CURRENT_USER, QStringLiteral("\\SOFTWARE\\Tavo2"),
                                       QStringLiteral("Version"), QStringLiteral("2.0")));
        QVERIFY(QFileInfo(Registry::filePath(HKEY_CURRENT_USER)).isDir());
        // init removes files only, so the folder is deleted here to keep it from blocking writes
        // in later tests.
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("HKEY_CURRENT_USER.ini")));
    }

    // Two threads write 40 different names each into the same key of one file; a write that
    // replaced the file from a stale read would drop values, and the loop below checks that all 80
    // are present.
    void concurrentWritersLoseNoValue()
    {
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        constexpr int perThread = 40;
        auto writer = [&key](const QString &prefix, bool *ok) {
            for (int i = 0; i < perThread; ++i)
                *ok = Registry::writeString(HKEY_LOCAL_MACHINE, key, prefix + QString::number(i),
                                            QString::number(i)) && *ok;
        };
        bool ok1 = true;
        bool ok2 = true;
        std::thread first(writer, QStringLiteral("a"), &ok1);
        std::thread second(writer, QStringLiteral("b"), &ok2);
        first.join();
        second.join();
        QVERIFY(ok1 && ok2);
        for (int i = 0; i < perThread; ++i) {
            QCOMPARE(read(HKEY_LOCAL_MACHINE, key, QStringLiteral("a") + QString::number(i)), QString::number(i));
            QCOMPARE(read(HKEY_LOCAL_MACHINE, key, QStringLiteral("b") + QString::number(i)), QString::number(i));
        }
    }
};

TAVO_TEST(RegistryTest)
#include "RegistryTest.moc"
