/*
 * Tests ParadoxTable, which reads and writes one table file and its ".mb" companion, and
 * px::ParadoxBackend, which works on a folder of tables with transactions kept in an undo journal.
 * Reading tests compare counts, column types and values of fixture tables. Damage tests overwrite
 * header or block bytes and expect DataSetError with the file left unchanged. Transaction tests
 * fork a child that ends with _exit in the middle of a change, leaving ".tavo-undo" and its
 * ".tavo-undo.N" copies behind, and check that the next backend opened on the folder puts the
 * tables back. Journal tests plant links, hard links, leftover files and foreign journals, then
 * compare whole folder snapshots before and after.
 */
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AddressSpaceLimit.h"
#include "FileSizeLimit.h"
#include "ReadOnlyFolder.h"
#include "ParadoxFiles.h"
#include "SharedFixtures.h"
#include "TestRegistry.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "paradox/ParadoxBackend.h"
#include "paradox/ParadoxTable.h"

using px::ParadoxTable;

using testsupport::fileBytes;

namespace {

// QFile::copy keeps the source's permissions, so the copy is given owner read and write. Tests can
// then rewrite it whatever mode the fixture has. The result of copy is not checked: a failed copy
// shows up later as an unreadable table.
QString copyInto(const QTemporaryDir &dir, const QString &source)
{
    const QString target = dir.filePath(QFileInfo(source).fileName());
    QFile::copy(source, target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// The layout of a table with one column of each type the program writes.
const QList<QPair<QString, QString>> kEveryType = {
    {"Code", "+"}, {"Name", "A20"}, {"Sum", "N"}, {"Money", "$"}, {"Small", "S"}, {"Big", "I"},
    {"Day", "D"}, {"At", "T"}, {"Stamp", "@"}, {"Ok", "L"}, {"Note", "M20"},
};

// Every entry of a folder as it stands: a link by its target, a file by its bytes.
QMap<QString, QByteArray> entriesOf(const QString &folder)
{
    // Maps each entry name to its bytes, or to "-> target" for a symbolic link. Comparing two
    // snapshots then catches any file made, removed, rewritten or relinked. A link is recorded by
    // its target, so the file it leads to is never read through it. Hidden and System bring in
    // ".tavo-undo" and the other dot-files.
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        entries.insert(info.fileName(), info.isSymLink() ? "-> " + QFile::encodeName(info.symLinkTarget())
                                                         : fileBytes(info.filePath()));
    return entries;
}

// qFatal ends the run because this helper sits outside any test slot and cannot fail one. Most
// callers use the files it writes as planted inputs.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Another book's table "Linked" (a row with a memo) in `outside`, and its two files in `folder`:
// `linked` a link to the one outside (symbolic or hard), the other a copy.
bool plantLinkedTable(const QString &folder, const QString &outside, const QString &linked, bool symbolic)
{
    // The outside table gets one row whose memo is far longer than its M12 field, so the table has
    // a ".mb" companion to plant as well.
    testsupport::createParadoxTable(QDir(outside).filePath("Linked.db"), {{"Code", "I"}, {"Note", "M12"}});
    px::ParadoxBackend(outside).appendRows("Linked", {{{"Code", 5}, {"Note", QString("чужа примітка ").repeated(20)}}});
    // Of the two files, the one named by `linked` becomes a symbolic or hard link to the outside
    // file; the other is copied. The folder's table therefore reads as the outside one either way.
    for (const QString &name : {QStringLiteral("Linked.db"), QStringLiteral("Linked.mb")}) {
        const QString from = QDir(outside).filePath(name), to = QDir(folder).filePath(name);
        const QByteArray fromNative = QFile::encodeName(from), toNative = QFile::encodeName(to);
        // ::symlink and ::link are called directly to choose between the two kinds of link. Each
        // returns 0 on success.
        const bool made = name != linked ? QFile::copy(from, to)
                          : symbolic     ? ::symlink(fromNative.constData(), toNative.constData()) == 0
                                         : ::link(fromNative.constData(), toNative.constData()) == 0;
        // Stops at the first file that could not be made. Callers wrap the call in QVERIFY.
        if (!made)
            return false;
    }
    return true;
}

}  // namespace

// The paradox fixture folder is shared and never written. Each test that changes files works in
// its own QTemporaryDir.
class ParadoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows with empty names and types check only the count, the code page and one value. Row -1
    // means "read the last record whole" and row -2 means "check no record", which the empty table
    // needs.
    void readsForeignTables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("headerCodePage");
        QTest::addColumn<QStringList>("names");          // some column names in order of the file
        QTest::addColumn<QList<int>>("types");           // their ds::FieldType
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");

        using T = ds::FieldType;
        QTest::newRow("biolife, cp 437, number") << "biolife.db" << 28 << 437
            << QStringList{"Species No", "Category", "Common_Name", "Species Name", "Length (cm)", "Length_In", "Notes", "Graphic"}
            << QList<int>{int(T::Float), int(T::String), int(T::String), int(T::String), int(T::Float), int(T::Float),
                          int(T::Memo), int(T::Blob)}
            << 0 << "Species No" << QVariant(90020.0);
        QTest::newRow("biolife, text") << "biolife.db" << 28 << 437 << QStringList{} << QList<int>{}
            << 1 << "Common_Name" << QVariant(QStringLiteral("Red Emperor"));
        QTest::newRow("country, cp 850") << "country.db" << 18 << 850
            << QStringList{"Name", "Capital", "Continent", "Area", "Population"}
            << QList<int>{int(T::String), int(T::String), int(T::String), int(T::Float), int(T::Float)}
            << 0 << "Capital" << QVariant(QStringLiteral("Buenos Aires"));
        QTest::newRow("every type, cp 1252 name") << "TypSammlung.DB" << 5 << 1252
            << QStringList{"Alpha", "Numerisch", "Währung", "Integer kurz", "Integer lang", "BCD", "Datum", "Zeit",
                           "Datum/Zeit", "Memo", "Logisch", "Zähler", "Binär", "Bytes"}
            << QList<int>{int(T::String), int(T::Float), int(T::Float), int(T::Integer), int(T::Integer), int(T::Float),
                          int(T::Date), int(T::String), int(T::DateTime), int(T::Memo), int(T::Boolean), int(T::AutoInc),
                          int(T::Blob), int(T::Blob)}
            << 2 << "Alpha" << QVariant(QStringLiteral("Fünfter Datensatz"));
        // Money, BCD and other Float values are compared within 1e-9 in readsForeignTables.
        QTest::newRow("money") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 2 << "Währung" << QVariant(13.002);
        QTest::newRow("negative short") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 4 << "Integer kurz" << QVariant(-40);
        QTest::newRow("long") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 0 << "Integer lang" << QVariant(40);
        QTest::newRow("BCD") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 2 << "BCD" << QVariant(13.123457);
        QTest::newRow("date") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 4 << "Datum" << QVariant(QDate(1999, 9, 9));
        // A time column reads as text "hh:mm:ss", matching its T::String type in the column list
        // above.
        QTest::newRow("time") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 2 << "Zeit" << QVariant(QStringLiteral("01:10:12"));
        QTest::newRow("timestamp") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 4 << "Datum/Zeit" << QVariant(QDateTime(QDate(2003, 6, 10), QTime(11, 11, 11)));
        QTest::newRow("logical") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 4 << "Logisch" << QVariant(true);
        QTest::newRow("auto-increment") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 2 << "Zähler" << QVariant(5);
        QTest::newRow("memo in the blob file") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 2 << "Memo" << QVariant(QStringLiteral("Dies ist eine Memo im 'Fünften Datensat'"));
        // An unset long reads as null, while a stored 0 in a short column reads as 0. The reader
        // must keep the two apart.
        QTest::newRow("unset long is null") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 1 << "Integer lang" << QVariant();
        QTest::newRow("zero short is no null") << "TypSammlung.DB" << 5 << 1252 << QStringList{} << QList<int>{}
            << 3 << "Integer kurz" << QVariant(0);
        QTest::newRow("cp 866 names and texts") << "of_cp866.db" << 2197 << 866
            << QStringList{"Инвентарный номер", "Группа для переоценки", "Код по ОКОФ", "Наименование", "Дата приобретения"}
            << QList<int>{int(T::String), int(T::String), int(T::String), int(T::String), int(T::Date)}
            << 0 << "Наименование" << QVariant(QStringLiteral("АП-Т УЗТ-ПЕРЕНОСНОЙ"));
        QTest::newRow("cp 866 date") << "of_cp866.db" << 2197 << 866 << QStringList{} << QList<int>{}
            << 1 << "Дата приобретения" << QVariant(QDate(2001, 6, 1));
        // Row -1 ignores the column and value. It reads record 2196, the last of 2197.
        QTest::newRow("cp 866 last row") << "of_cp866.db" << 2197 << 866 << QStringList{} << QList<int>{}
            << -1 << "Служебные отметки" << QVariant();
        // The column layout of an empty table must still read; row -2 stops before any record.
        QTest::newRow("empty table") << "empty.db" << 0 << 1252
            << QStringList{"ID", "ScientificName", "CommonName", "Order", "Genus", "Notes", "Picture"}
            << QList<int>{int(T::Integer), int(T::String), int(T::String), int(T::String), int(T::String), int(T::Memo),
                          int(T::Blob)}
            << -2 << QString() << QVariant();
    }

    void readsForeignTables()
    {
        // `fixtures` is the folder path the shared fixture provides, joined with each row's file
        // name.
        TAVO_SHARED_FIXTURE(fixtures, QStringLiteral("paradox"));
        QFETCH(QString, file);
        QFETCH(int, records);
        QFETCH(int, headerCodePage);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, types);
        QFETCH(int, row);
        QFETCH(QString, column);
        QFETCH(QVariant, value);

        ParadoxTable t(QDir(fixtures).filePath(file), ParadoxTable::Access::Read);
        QCOMPARE(t.recordCount(), records);
        QCOMPARE(t.headerCodePage(), headerCodePage);
        // Only the first names.size() columns are compared, so a row may list a prefix of the
        // layout.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(t.columns().at(i).name, names[i]);
            QCOMPARE(int(t.columns().at(i).type), types[i]);
        }
        if (row == -2)
            return;
        if (row == -1) {
            // Every record reads, to the last one; its texts decode without replacement marks.
            const QVariantList last = t.record(records - 1);
            QCOMPARE(last.size(), t.columns().size());
            for (const QVariant &v : last)
                QVERIFY(!v.toString().contains(QLatin1Char('?')));
            return;
        }
        const QVariant got = t.record(row).at(t.columnIndex(column));
        // An invalid expected value stands for "reads as null". got may still carry a type, so
        // isNull() is checked instead of equality.
        if (!value.isValid()) {
            QVERIFY2(got.isNull(), qPrintable(got.toString()));
        } else if (value.typeId() == QMetaType::Double) {
            QVERIFY(qAbs(got.toDouble() - value.toDouble()) < 1e-9);
        } else {
            QCOMPARE(got, value);
        }
    }

    // Every record's notes must be longer than 40 characters and every picture must start with
    // "BM". All pictures must differ too, which shows each record reads its own blob and not the
    // same one again.
    void readsMemosAndPicturesFromTheBlobFile()
    {
        TAVO_SHARED_FIXTURE(fixtures, QStringLiteral("paradox"));
        ParadoxTable t(QDir(fixtures).filePath("biolife.db"), ParadoxTable::Access::Read);
        // columnIndex matches names without regard to case: "notes" and "GRAPHIC" find the
        // fixture's mixed-case columns.
        const int notes = t.columnIndex("notes"), graphic = t.columnIndex("GRAPHIC");
        QSet<QByteArray> pictures;
        for (int r = 0; r < t.recordCount(); ++r) {
            const QVariantList row = t.record(r);
            QVERIFY(row.at(notes).toString().size() > 40);
            const QByteArray picture = row.at(graphic).toByteArray();
            QVERIFY2(picture.startsWith("BM"), qPrintable(QString::number(r)));   // Windows bitmaps
            pictures.insert(picture);
        }
        QVERIFY(t.record(0).at(notes).toString().startsWith("Also known as the big spotted triggerfish."));
        QCOMPARE(pictures.size(), t.recordCount());
    }

    // Each row names one damage made in refusesDamagedFiles and a part of the message the refusal
    // must contain.
    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("truncated") << "truncate" << "обрізано";
        QTest::newRow("wrong file type") << "type" << "не є придатною таблицею";
        QTest::newRow("header garbage") << "garbage" << "не є придатною таблицею";
        QTest::newRow("empty file") << "empty" << "закороткий";
        // The library would follow these links for minutes.
        QTest::newRow("block chain past the end") << "chain-past-end" << "ланцюжок блоків";
        QTest::newRow("block chain in a loop") << "chain-loop" << "ланцюжок блоків";
        QTest::newRow("more records than blocks hold") << "records" << "кількість записів";
        // The library unscrambles the blocks of a table under a password and walks links that
        // were never checked.
        QTest::newRow("under a password, key in the second part") << "password" << "захищено паролем";
        QTest::newRow("under a password, key in the first part") << "first-key" << "захищено паролем";
        // A memo or blob value ends in 10 bytes that place it in the ".mb" file: a shorter one
        // has no room for them.
        QTest::newRow("picture field of 7 bytes") << "short-blob" << "опис поля";
    }

    void refusesDamagedFiles()
    {
        TAVO_SHARED_FIXTURE(fixtures, QStringLiteral("paradox"));
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // Each row damages a fresh copy of the same fixture, so the header offsets used below are
        // those of that file.
        const QString path = copyInto(dir, QDir(fixtures).filePath("of_cp866.db"));
        QByteArray bytes = fileBytes(path);
        // These four damages need no offsets: cut the file short, change byte 4, overwrite the
        // first 64 bytes, or empty it.
        if (damage == "truncate")
            bytes.chop(5000);
        else if (damage == "type")
            bytes[4] = 1;   // a primary index, not a table
        else if (damage == "garbage")
            bytes.replace(0, 64, QByteArray(64, '\x7f'));
        else if (damage == "empty")
            bytes.clear();
        // Only the damages to the first block need its place; their header is the fixture's.
        const auto firstBlockAt = [&] {
            // Reads a little-endian 16-bit value. The quint8 casts keep a byte above 0x7F from
            // being sign-extended before the shift.
            const auto u16 = [&](int at) { return int(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8); };
            return qsizetype(u16(0x02)) + qsizetype(u16(0x0E) - 1) * quint8(bytes.at(0x05)) * 1024;
        };
        // The first two bytes of the first block become 0x7FFF, little-endian. The row expects
        // this value to lead the block chain past the end of the file.
        if (damage == "chain-past-end") {
            const qsizetype at = firstBlockAt();
            bytes[at] = '\xFF';
            bytes[at + 1] = '\x7F';
        } else if (damage == "chain-loop") {
            const qsizetype at = firstBlockAt();
            bytes[at] = bytes[0x0E];
            bytes[at + 1] = bytes[0x0F];
        } else if (damage == "records") {
            // The four bytes at 0x06 become 0x7FFFFFFF, little-endian, the largest positive 32-bit
            // count, far more records than the blocks can hold.
            bytes.replace(0x06, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
        } else if (damage == "password") {
            // The QCOMPARE checks that the fixture holds the expected bytes before changing them.
            // A different fixture then fails here instead of testing nothing.
            QCOMPARE(bytes.mid(0x25, 4), QByteArray("\x00\xFF\x00\xFF", 4));   // the key follows in the second part
            bytes[0x5F] = '\x80';
        } else if (damage == "first-key") {
            bytes.replace(0x25, 4, QByteArray("\x01\x02\x03\x04", 4));
        } else if (damage == "short-blob") {
            // Same guard for the field description at 0x7A. Only its first byte changes, so the
            // length 7 stays.
            QCOMPARE(bytes.mid(0x7A, 2), QByteArray("\x01\x07", 2));   // the second field: text of 7
            bytes[0x7A] = '\x10';                                    // now a picture
        }
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        // Read and Write access must both refuse, each with the damage's message and the file
        // name.
        for (auto access : {ParadoxTable::Access::Read, ParadoxTable::Access::Write}) {
            try {
                ParadoxTable t(path, access);
                QFAIL("a damaged table was opened");
            } catch (const ds::DataSetError &e) {
                QVERIFY2(e.message().contains(message), qPrintable(e.message()));
                QVERIFY2(e.message().contains("of_cp866.db"), qPrintable(e.message()));
            }
        }
        // Write access is refused before anything reaches the file, so even a damaged header keeps
        // its bytes.
        QCOMPARE(fileBytes(path), bytes);   // nothing written
    }

    // insertRow returns the value it fills into "Code": 1, then 2. The table is found as "every"
    // and as "EVERY.db" alike, so names match without regard to case and with or without the
    // extension.
    void writesEveryTypeAndReadsItBack()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Every.DB"), kEveryType);
        // The folder is given with a trailing slash here and without one elsewhere; both forms
        // must work.
        px::ParadoxBackend backend(dir.path() + "/");
        const QString longNote = QString("Примітка ґ є і ї — ").repeated(30);
        QVariantMap a{{"Name", "Коваленко Ґанна Їжаківна"}, {"Sum", 12.5}, {"Money", 1000.25}, {"Small", -7},
                      {"Big", 123456}, {"Day", QDate(2007, 3, 8)}, {"At", "10:20:30"},
                      {"Stamp", QDateTime(QDate(2009, 1, 2), QTime(3, 4, 5))}, {"Ok", true}, {"Note", longNote}};
        QCOMPARE(backend.insertRow("every", a, "Code"), QVariant(1));
        QCOMPARE(backend.insertRow("EVERY.db", QVariantMap{{"Name", "Short"}, {"Note", "short"}, {"Ok", false}}, "Code"),
                 QVariant(2));

        ParadoxTable t(dir.filePath("Every.DB"), ParadoxTable::Access::Read);
        QCOMPARE(t.recordCount(), 2);
        // A table written by the backend carries code page 1251 in its header, which the Cyrillic
        // texts need.
        QCOMPARE(t.headerCodePage(), 1251);
        const QVariantList first = t.record(0);
        QCOMPARE(first.at(t.columnIndex("Code")), QVariant(1));
        // The A20 column keeps the first 20 of the name's 24 characters.
        QCOMPARE(first.at(t.columnIndex("Name")).toString(), QString("Коваленко Ґанна Їжак"));   // cut to 20
        for (const char *name : {"Sum", "Money", "Small", "Big", "Day", "At", "Stamp", "Ok", "Note"})
            QCOMPARE(first.at(t.columnIndex(name)).toString(), a.value(name).toString());
        const QVariantList second = t.record(1);
        QCOMPARE(second.at(t.columnIndex("Note")).toString(), QString("short"));
        QCOMPARE(second.at(t.columnIndex("Ok")), QVariant(false));
        // Fields left out of the second insert read as null, not as zero or an empty date.
        QVERIFY(second.at(t.columnIndex("Day")).isNull());
        QVERIFY(second.at(t.columnIndex("Sum")).isNull());
    }

    // A timestamp is a count of milliseconds since day zero, kept as a floating-point number; one
    // that names no moment of years 1 to 9999 reads as unset.
    void timestampsOutsideTheCalendarReadAsUnset_data()
    {
        // Each row puts 8 bytes in place of a stored timestamp. Only the first row names a moment;
        // the others must all read as a null QDateTime.
        QTest::addColumn<QByteArray>("stored");   // as in the file: big-endian, sign bit flipped
        QTest::addColumn<QVariant>("expected");
        const QVariant unset(QMetaType::fromType<QDateTime>());
        QTest::newRow("first moment of year 1") << QByteArray("\xC1\x94\x99\x70\0\0\0\0", 8)
                                                << QVariant(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
        QTest::newRow("not a number") << QByteArray(8, '\xFF') << unset;
        QTest::newRow("infinite") << QByteArray("\xFF\xF0\0\0\0\0\0\0", 8) << unset;
        QTest::newRow("more than a 64-bit count") << QByteArray("\xC3\xE0\0\0\0\0\0\0", 8) << unset;
        QTest::newRow("before day zero") << QByteArray("\x40\x0F\xFF\xFF\xFF\xFF\xFF\xFF", 8) << unset;
    }

    // One row is written through the backend so that the file has a block and a record. Its
    // timestamp bytes are then replaced with the row's bytes.
    void timestampsOutsideTheCalendarReadAsUnset()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QVariant, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath("Stamp.DB");
        testsupport::createParadoxTable(path, {{"Code", "+"}, {"Stamp", "@"}});
        px::ParadoxBackend(dir.path() + "/").insertRow("stamp", QVariantMap{{"Stamp", QDateTime(QDate(2009, 1, 2), QTime(3, 4))}}, "Code");
        QByteArray bytes = fileBytes(path);
        // Same little-endian reader as in refusesDamagedFiles, here over a table made just for
        // this test.
        const auto u16 = [&](int at) { return int(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
        // The first record of the first block, after the block's 6-byte head and the 4-byte code.
        const int at = u16(0x02) + (u16(0x0E) - 1) * quint8(bytes[0x05]) * 1024 + 6 + 4;
        bytes.replace(at, 8, stored);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        ParadoxTable t(path, ParadoxTable::Access::Read);
        const QVariant read = t.record(0).at(1);
        // isNull is compared first, so an unset stamp must read as a typed null and not as some
        // valid date.
        QCOMPARE(read.isNull(), expected.isNull());
        QCOMPARE(read, expected);
    }

    // The length of a memo comes from the record; a length the ".mb" file cannot hold is refused
    // before any room is made for it (here the process may not take another 256 MB).
    void memoLongerThanTheBlobFileIsRefused()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer reserves more address space than the limit allows");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("Notes.DB");
        testsupport::createParadoxTable(path, {{"Code", "+"}, {"Note", "M20"}});
        // 100 characters are more than the M20 field holds, so the memo goes to the ".mb" file and
        // its length, 100, is stored in the record.
        px::ParadoxBackend(dir.path() + "/").insertRow("notes", QVariantMap{{"Note", QString(100, 'x')}}, "Code");
        QByteArray bytes = fileBytes(path);
        const auto u16 = [&](int at) { return int(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8); };
        // The first record of the first block: the block's 6-byte head, the 4-byte code, the
        // memo's 10-byte leader and its 4-byte place in the ".mb" file, then its length.
        const int at = u16(0x02) + (u16(0x0E) - 1) * quint8(bytes[0x05]) * 1024 + 6 + 4 + 10 + 4;
        // Before the overwrite the four bytes must read 0x64, i.e. 100 little-endian. This
        // confirms the offset points at the length.
        QCOMPARE(bytes.mid(at, 4), QByteArray("\x64\0\0\0", 4));
        // The new length is 0x7FFFFFF0 bytes, about 2 GiB, far more than the ".mb" file holds.
        bytes.replace(at, 4, QByteArray("\xF0\xFF\xFF\x7F", 4));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        ParadoxTable t(path, ParadoxTable::Access::Read);
        // The limit is set after the table is open, so it constrains only reading the record. 256
        // << 20 is 268 435 456 bytes. A buffer made for the stated length would overrun it, so the
        // length must be refused before anything is allocated for it.
        testsupport::AddressSpaceLimit limit(256 << 20);
        try {
            t.record(0);
            QFAIL("a memo longer than its file was read");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains("пошкоджено"), qPrintable(e.message()));
        }
    }

    // Master is ordered by Name, detail by "ID;Line" and linked to master by ID. The first master
    // row is ID 2 ("Друга" before "перша" without regard to case), whose one detail row is "x".
    // After next(), ID 1 shows its two rows in the order "а", "б".
    void dataSetReadsOrdersLinksAndWrites()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Master.db"), {{"ID", "I"}, {"Name", "A30"}});
        testsupport::createParadoxTable(dir.filePath("Detail.db"), {{"ID_Detail", "+"}, {"ID", "I"}, {"Line", "A30"}});
        auto backend = std::make_shared<px::ParadoxBackend>(dir.path());
        backend->appendRows("Master", {{{"ID", 2}, {"Name", "Друга"}}, {{"ID", 1}, {"Name", "перша"}}});
        backend->appendRows("Detail", {{{"ID", 1}, {"Line", "б"}}, {{"ID", 2}, {"Line", "x"}}, {{"ID", 1}, {"Line", "а"}}});

        ds::DataSet master("Master"), detail("Detail");
        master.setBackend(backend);
        master.setTable("Master", "Name");
        detail.setBackend(backend);
        detail.setTable("Detail", "ID;Line");
        detail.setIdentityField("ID_Detail");
        detail.setMaster(&master, "ID");
        master.open();
        detail.open();
        QCOMPARE(master["Name"].asString(), QString("Друга"));   // case-insensitive order
        QCOMPARE(detail.recordCount(), 1);
        master.next();
        QCOMPARE(detail.recordCount(), 2);
        QCOMPARE(detail["Line"].asString(), QString("а"));
        // locate() with ds::CaseInsensitive finds "б" when given "Б".
        QVERIFY(detail.locate("Line", "Б", ds::CaseInsensitive));

        // The appended row gets ID 1 from the current master row. ID_Detail comes out as 4 because
        // the three rows appended earlier hold 1 to 3.
        detail.append();
        detail["Line"].setValue("в");
        detail.post();
        QCOMPARE(detail["ID"].asInteger(), 1);     // filled from the master
        QCOMPARE(detail["ID_Detail"].asInteger(), 4);
        // "в" becomes "г". first() then lands on "а", which is removed, leaving "б" and "г" for ID
        // 1 after the reopen.
        detail.edit();
        detail["Line"].setValue("г");
        detail.post();
        detail.first();
        detail.remove();
        detail.close();
        detail.open();
        QStringList lines;
        for (detail.first(); !detail.eof(); detail.next())
            lines << detail["Line"].asString();
        QCOMPARE(lines, QStringList({"б", "г"}));

        // A delete that matches several records, not next to each other, removes those alone.
        detail.close();
        // Three rows remain in all: (1, б), (2, x) and (1, г). The delete on ID 1 removes two rows
        // that are not next to each other and keeps "x".
        QCOMPARE(backend->recordCount("Detail"), 3);
        QCOMPARE(backend->deleteRows("Detail", {{"ID", 1}}), 2);
        QCOMPARE(backend->recordCount("Detail"), 1);
        QCOMPARE(backend->readRow("Detail", {{"ID", 2}}).value("Line").toString(), QString("x"));
        // Nothing matches the second time, so the count is 0, not an error.
        QCOMPARE(backend->deleteRows("Detail", {{"ID", 1}}), 0);
    }

    // A delete on a table another program wrote, matching records spread over its blocks,
    // removes those alone: every other record stays, in its order, with its values.
    void deleteOnAForeignTableRemovesTheMatchesOnly_data()
    {
        // Each row names a fixture, a column, a value, and how many records hold that value.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("matches");
        QTest::newRow("cp 866 text, across blocks") << "of_cp866.db" << "Примечание"
                                                    << QVariant(QStringLiteral("ДЕПАРТАМЕНТ ЗДРАВООХР-Я")) << 39;
        QTest::newRow("cp 866 number, most of the table") << "of_cp866.db" << "Переоценка %" << QVariant(154) << 1516;
        QTest::newRow("cp 850, one block") << "country.db" << "Continent" << QVariant("South America") << 11;
        QTest::newRow("records with memos") << "biolife.db" << "Category" << QVariant("Snapper") << 3;
        QTest::newRow("no record matches") << "country.db" << "Continent" << QVariant("Antarctica") << 0;
    }
    void deleteOnAForeignTableRemovesTheMatchesOnly()
    {
        TAVO_SHARED_FIXTURE(fixtures, QStringLiteral("paradox"));
        QFETCH(QString, file);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(int, matches);
        QTemporaryDir dir;
        // Copies every file with the table's base name, so the ".mb" companion and any other files
        // of the table come along.
        for (const QString &name : QDir(fixtures).entryList({QFileInfo(file).completeBaseName() + ".*"}, QDir::Files))
            copyInto(dir, QDir(fixtures).filePath(name));
        QList<QVariantList> kept;
        {
            ParadoxTable t(dir.filePath(file), ParadoxTable::Access::Read);
            const int c = t.columnIndex(column);
            QVERIFY(c >= 0);
            for (int r = 0; r < t.recordCount(); ++r) {
                const QVariantList row = t.record(r);
                // Rows are compared as text, so QVariant(154) matches whatever numeric type the
                // column reads as.
                if (row.at(c).toString() != value.toString())
                    kept << row;
            }
            // The match count is checked against the fixture itself before the delete, so a wrong
            // expected count fails here.
            QCOMPARE(t.recordCount() - int(kept.size()), matches);
        }
        px::ParadoxBackend backend(dir.path());
        // deleteRows takes the table by base name and must report exactly the records found above.
        QCOMPARE(backend.deleteRows(QFileInfo(file).completeBaseName(), {{column, value}}), matches);
        ParadoxTable after(dir.filePath(file), ParadoxTable::Access::Read);
        QCOMPARE(after.recordCount(), int(kept.size()));
        // Records are compared by position, so the kept records must also keep their order and
        // values.
        for (int r = 0; r < after.recordCount(); ++r)
            QVERIFY2(after.record(r) == kept.at(r), qPrintable(QString::number(r)));
    }

    // begin() is called twice but commit() only once, so the outer transaction stays open. The
    // rollback then undoes both the long insert and the empty, leaving the single "before" row and
    // both files byte for byte.
    void transactionsPutTheFilesBack()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Zov.DB"), {{"Code", "+"}, {"Note", "M12"}});
        px::ParadoxBackend backend(dir.path());
        backend.insertRow("Zov", {{"Note", "before"}}, "Code");
        const QByteArray db = fileBytes(dir.filePath("Zov.DB")), mb = fileBytes(dir.filePath("Zov.mb"));
        backend.begin();
        backend.begin();
        backend.insertRow("Zov", {{"Note", QString("довгий текст ").repeated(100)}}, "Code");
        backend.commit();
        backend.emptyTable("Zov");
        QCOMPARE(backend.recordCount("Zov"), 0);
        backend.rollback();
        QCOMPARE(fileBytes(dir.filePath("Zov.DB")), db);
        QCOMPARE(fileBytes(dir.filePath("Zov.mb")), mb);
        QCOMPARE(backend.recordCount("Zov"), 1);
    }

    // The program killed at a moment of a transaction (a child process that ends without a word,
    // as after SIGKILL): whoever opens the folder next finds the tables as they were before it.
    void killedTransactionIsPutBackOnNextOpen_data()
    {
        // Stages add up: 0 opens a transaction with an empty append, 1 also empties Note, 2
        // refills it, 3 also changes Other.
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("earlierJournal");   // as versions before the format line wrote it
        QTest::newRow("after the first copy") << 0 << false;
        QTest::newRow("table emptied") << 1 << false;
        QTest::newRow("refilled, not committed") << 2 << false;
        QTest::newRow("second table changed too") << 3 << false;
        QTest::newRow("earlier journal, second table changed too") << 3 << true;
    }
    void killedTransactionIsPutBackOnNextOpen()
    {
        QFETCH(int, stage);
        QFETCH(bool, earlierJournal);
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        testsupport::createParadoxTable(dir.filePath("Other.db"), {{"Code", "I"}});
        {
            // The scope ends the backend before the fork, so the child and the parent each open
            // the folder afresh.
            px::ParadoxBackend backend(dir.path());
            backend.appendRows("Note", {{{"Code", 1}, {"Note", QString("стара примітка ").repeated(50)}},
                                        {{"Code", 2}, {"Note", "коротка"}}});
            backend.appendRows("Other", {{{"Code", 7}}});
        }
        const QStringList files{"Note.DB", "Note.mb", "Other.db"};
        QList<QByteArray> before;
        for (const QString &f : files)
            before << fileBytes(dir.filePath(f));

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            px::ParadoxBackend backend(dir.path());
            backend.begin();
            if (stage == 0)
                backend.appendRows("Note", {});
            if (stage >= 1)
                backend.emptyTable("Note");
            if (stage >= 2)
                backend.appendRows("Note", {{{"Code", 3}, {"Note", QString("нова примітка ").repeated(80)}}});
            if (stage >= 3)
                backend.updateRows("Other", {{"Code", 7}}, {{"Code", 8}});
            ::_exit(0);   // no rollback, no destructor: as a kill
        }
        int status = 0;
        // The parent waits until the child has gone, then checks that it ended normally before
        // looking at the folder.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // From stage 1 on, the child must really have changed Note.DB; otherwise putting it back
        // would prove nothing.
        if (stage >= 1)
            QVERIFY(fileBytes(dir.filePath("Note.DB")) != before.at(0));   // the child did change it
        const QByteArray journal = fileBytes(dir.filePath(".tavo-undo"));
        // The journal starts with its format line, then one line per copy: a table file name, a
        // tab and the copy's name.
        QVERIFY2(journal.startsWith("tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\n"), journal.constData());
        // Keeps the journal but drops its format line, so a journal without that line must be put
        // back as well.
        if (earlierJournal)
            writeFile(dir.filePath(".tavo-undo"), journal.mid(journal.indexOf('\n') + 1));

        // Opening a backend on the folder is enough to put the tables back from the journal.
        px::ParadoxBackend next(dir.path());
        for (int i = 0; i < files.size(); ++i)
            QVERIFY2(fileBytes(dir.filePath(files[i])) == before.at(i), qPrintable(files[i]));
        QCOMPARE(next.recordCount("Note"), 2);
        // After putting back, the journal and its copies are gone and only the lock file remains.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({".tavo-undo.lock", "Note.DB", "Note.mb", "Other.db"}));
        // And the folder takes the next transaction as usual.
        next.emptyTable("Note");
        QCOMPARE(next.recordCount("Note"), 0);
    }

    // A kill inside a durable write leaves its half-written file beside the one it was to
    // replace (a table's copy, the journal, or a table being put back). Every later commit,
    // rollback and putting back of a killed transaction goes through as if it were not there.
    void fileLeftHalfWrittenByAKillIsNoObstacle_data()
    {
        // Each row leaves a 700-byte ".tmp" file under a name a write in progress would use: a
        // copy, the journal, or a table being put back.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnly");   // as left after its mode was set, before the rename
        QTest::newRow("first copy") << ".tavo-undo.1.tmp" << false;
        QTest::newRow("blob file's copy") << ".tavo-undo.2.tmp" << false;
        QTest::newRow("second table's copy") << ".tavo-undo.3.tmp" << false;
        QTest::newRow("journal") << ".tavo-undo.tmp" << false;
        QTest::newRow("table put back") << "Note.DB.tmp" << true;
        QTest::newRow("blob file put back") << "Note.mb.tmp" << true;
        QTest::newRow("second table put back") << "Other.db.tmp" << false;
    }
    void fileLeftHalfWrittenByAKillIsNoObstacle()
    {
        QFETCH(QString, name);
        QFETCH(bool, readOnly);
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        testsupport::createParadoxTable(dir.filePath("Other.db"), {{"Code", "I"}});
        px::ParadoxBackend(dir.path()).appendRows("Note", {{{"Code", 1}, {"Note", QString("стара примітка ").repeated(50)}}});
        const QString left = dir.filePath(name);
        // The leftover holds the start of Note.DB, like a write cut off halfway. Rows marked
        // readOnly also lose write permission, as after the mode was set but before the rename.
        writeFile(left, fileBytes(dir.filePath("Note.DB")).left(700));
        if (readOnly)
            QVERIFY(QFile::setPermissions(left, QFile::ReadOwner | QFile::ReadGroup));
        // One change to each table inside the same transaction, so the journal holds copies of
        // both.
        const auto changeBoth = [](px::ParadoxBackend &backend, int code) {
            backend.appendRows("Note", {{{"Code", code}, {"Note", QString("примітка %1 ").arg(code).repeated(40)}}});
            backend.appendRows("Other", {{{"Code", code}}});
        };
        // The codes of a table's rows; -1 for a table that no longer reads.
        const auto codes = [&](const QString &table) {
            QList<int> found;
            try {
                ParadoxTable t(dir.filePath(table), ParadoxTable::Access::Read);
                for (int r = 0; r < t.recordCount(); ++r)
                    found << t.record(r).value(0).toInt();
            } catch (const ds::DataSetError &e) {
                qWarning("%s", qPrintable(e.message()));
                found << -1;
            }
            return found;
        };

        // A commit and then a rollback must both work with the leftover present. Afterwards Note
        // holds codes 1 and 2 and Other holds only 2.
        try {
            px::ParadoxBackend backend(dir.path());
            backend.begin();
            changeBoth(backend, 2);
            backend.commit();
            backend.begin();
            changeBoth(backend, 3);
            backend.rollback();
        } catch (const ds::DataSetError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(codes("Note.DB"), QList<int>({1, 2}));
        QCOMPARE(codes("Other.db"), QList<int>({2}));

        // Killed half-way once more, the planted file made again: the next open puts it back.
        const QByteArray db = fileBytes(dir.filePath("Note.DB")), mb = fileBytes(dir.filePath("Note.mb")),
                         other = fileBytes(dir.filePath("Other.db"));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            try {
                px::ParadoxBackend backend(dir.path());
                backend.begin();
                changeBoth(backend, 4);
                backend.emptyTable("Note");
                ::_exit(0);   // no rollback, no destructor: as a kill
            } catch (...) {
                ::_exit(1);
            }
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(QFileInfo::exists(dir.filePath(".tavo-undo")));
        // The child's writes may have used or removed the same name, so the leftover is planted
        // again, now as 700 bytes of 0x55.
        QFile::remove(left);
        writeFile(left, QByteArray(700, '\x55'));
        if (readOnly)
            QVERIFY(QFile::setPermissions(left, QFile::ReadOwner | QFile::ReadGroup));
        try {
            // Opening puts all three files back to the snapshot despite the leftover. The change
            // with code 5 must then go through.
            px::ParadoxBackend next(dir.path());
            QCOMPARE(fileBytes(dir.filePath("Note.DB")), db);
            QCOMPARE(fileBytes(dir.filePath("Note.mb")), mb);
            QCOMPARE(fileBytes(dir.filePath("Other.db")), other);
            changeBoth(next, 5);
        } catch (const ds::DataSetError &e) {
            QFAIL(qPrintable(e.message()));
        }
        QCOMPARE(codes("Note.DB"), QList<int>({1, 2, 5}));
        QCOMPARE(codes("Other.db"), QList<int>({2, 5}));
        // The memo of row 5 must read back whole.
        QCOMPARE(px::ParadoxBackend(dir.path()).readRow("Note", {{"Code", 5}}).value("Note").toString(),
                 QString("примітка 5 ").repeated(40));
    }

    // A received folder may carry an undo journal that names files outside it, links or
    // anything else: the folder is refused with a message naming it and why, and nothing in it
    // or outside it is restored, removed or made.
    void journalNotWrittenHereIsRefused_data()
    {
        QTest::addColumn<QByteArray>("journal");   // %1 stands for the folder outside
        QTest::addColumn<QString>("plant");        // "copy link", "copy hard link", "table link", "lock link",
                                                   // "journal link"
        QTest::newRow("table file above the folder") << QByteArray("tavo2 undo journal 1\n../victim.db\t.tavo-undo.1\n") << "";
        QTest::newRow("table file by absolute path") << QByteArray("tavo2 undo journal 1\n%1/victim.db\t.tavo-undo.1\n") << "";
        QTest::newRow("copy above the folder") << QByteArray("tavo2 undo journal 1\nNote.DB\t../secret\n") << "";
        QTest::newRow("copy by absolute path") << QByteArray("Note.DB\t%1/secret\n") << "";
        QTest::newRow("copy that is a link") << QByteArray("tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\n") << "copy link";
        QTest::newRow("lock that is a link") << QByteArray("tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\n") << "lock link";
        QTest::newRow("journal that is a link") << QByteArray() << "journal link";
        QTest::newRow("file of no table") << QByteArray("tavo2 undo journal 1\n.bashrc\t.tavo-undo.1\n") << "";
        QTest::newRow("copy of another name") << QByteArray("tavo2 undo journal 1\nNote.DB\tNote.bak\n") << "";
        QTest::newRow("journal of another format") << QByteArray("tavo2 undo journal 9\nNote.DB\t.tavo-undo.1\n") << "";
        QTest::newRow("line of three names") << QByteArray("tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\tx\n") << "";
        QTest::newRow("copy with another name outside") << QByteArray("tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\n")
                                                        << "copy hard link";
        // Lines of the right form (naming a copy never made), more than any folder has tables:
        // refused before it is read.
        QTest::newRow("journal larger than any folder needs")
            << QByteArray("tavo2 undo journal 1\n") + QByteArray("Note.DB\t.tavo-undo.2\n").repeated(60000) << "";
    }
    void journalNotWrittenHereIsRefused()
    {
        QFETCH(QByteArray, journal);
        QFETCH(QString, plant);
        // Two sibling folders under one root: "book" is the folder opened, and "home" stands for
        // files outside it that must stay untouched.
        QTemporaryDir root;
        const QString folder = root.filePath("book"), outside = root.filePath("home");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        testsupport::createParadoxTable(QDir(folder).filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend(folder).appendRows("Note", {{{"Code", 1}, {"Note", "перша"}}});
        writeFile(QDir(outside).filePath("victim.db"), "the user's own file");
        writeFile(QDir(outside).filePath("secret"), "the user's private file");
        writeFile(QDir(outside).filePath("journal"), "tavo2 undo journal 1\nNote.DB\t.tavo-undo.1\n");
        // Unless a link is planted there, the copy is the first 100 bytes of Note.DB. Putting it
        // back would spoil the table, so the folder snapshot also shows any restore.
        const QString copy = QDir(folder).filePath(".tavo-undo.1");
        if (plant == "copy link")
            QVERIFY(QFile::link(QDir(outside).filePath("secret"), copy));
        else if (plant == "copy hard link")
            QCOMPARE(::link(QFile::encodeName(QDir(outside).filePath("secret")).constData(), QFile::encodeName(copy).constData()), 0);
        else
            writeFile(copy, fileBytes(QDir(folder).filePath("Note.DB")).left(100));   // a copy that would spoil the table
        if (plant == "table link")
            QVERIFY(QFile::link(QDir(outside).filePath("victim.db"), QDir(folder).filePath("Linked.db")));
        if (plant == "lock link")
            QVERIFY(QFile::remove(QDir(folder).filePath(".tavo-undo.lock"))
                    && QFile::link(QDir(outside).filePath("autostart.desktop"), QDir(folder).filePath(".tavo-undo.lock")));
        if (plant == "journal link")
            QVERIFY(QFile::link(QDir(outside).filePath("journal"), QDir(folder).filePath(".tavo-undo")));
        else
            writeFile(QDir(folder).filePath(".tavo-undo"), QByteArray(journal).replace("%1", QFile::encodeName(outside)));
        const auto folderBefore = entriesOf(folder), outsideBefore = entriesOf(outside);

        // A default-constructed backend is given the folder by setFolder.
        px::ParadoxBackend later;
        // Three ways in must each be refused: opening with the folder, setFolder, and a later read
        // through the backend that the failed setFolder left pointing at the folder.
        for (int attempt = 0; attempt < 3; ++attempt) {
            try {
                if (attempt == 0)
                    px::ParadoxBackend opened(folder);
                else if (attempt == 1)
                    later.setFolder(folder);
                else
                    later.recordCount("Note");   // a backend left pointing at it reads nothing either
                QFAIL("the folder was opened");
            } catch (const ds::DataSetError &e) {
                // Most rows expect the foreign-journal message. A lock link, a copy with another
                // hard link, and a journal over 1 MiB each have their own. 60 000 lines of 21
                // bytes make 1 260 000 bytes, more than 1 048 576.
                QString expected = QString("Тека \"%1\" містить журнал відкату змін (\".tavo-undo\"), якого ця програма "
                                           "не записувала. Теку не відкрито, у ній нічого не змінено.").arg(folder);
                if (plant == "lock link")
                    expected = QString("Файл блокування журналу відкату змін (\".tavo-undo.lock\") у теці \"%1\" є посиланням "
                                       "на інший файл. Теку не відкрито, у ній нічого не змінено.").arg(folder);
                else if (plant == "copy hard link")
                    expected = QString("Копія таблиці \".tavo-undo.1\", названа журналом відкату змін у теці \"%1\", має ще інші "
                                       "імена (жорсткі посилання), тож її вміст може належати файлу поза текою. "
                                       "Теку не відкрито, у ній нічого не змінено.").arg(folder);
                else if (journal.size() > 1024 * 1024)
                    expected = QString("Журнал відкату змін (\".tavo-undo\") у теці \"%1\" більший, ніж потрібно будь-якій теці "
                                       "таблиць: його записала не ця програма. Теку не відкрито, у ній нічого не змінено.").arg(folder);
                // The whole message is compared, so it must name the folder and say that nothing
                // was changed.
                QCOMPARE(e.message(), expected);
            }
        }
        // Both folders must match their snapshots, so no file was restored, removed or made on
        // either side.
        QCOMPARE(entriesOf(outside), outsideBefore);
        QCOMPARE(entriesOf(folder), folderBefore);
        QVERIFY(!QFileInfo::exists(QDir(outside).filePath("autostart.desktop")));
    }

    // Versions before the refusal of linked tables wrote through a link, and a kill left the file
    // it leads to half written with a journal naming the link. The folder's own tables are put
    // back; the file outside is neither written nor read, its copy is kept in the folder under a
    // name the message gives, once; then the folder opens and takes writes as usual.
    void journalNamingALinkedTableEnds_data()
    {
        // `file` is the table file that is a link. formatLine chooses a journal with or without
        // its format line. forgedCopy makes that file's copy into bytes the table never held.
        QTest::addColumn<QString>("file");   // of the table Linked that is a link
        QTest::addColumn<bool>("symbolic");
        QTest::addColumn<bool>("formatLine");
        QTest::addColumn<bool>("forgedCopy");   // a copy that was never the table's
        QTest::newRow("table file, symbolic link, earlier journal") << "Linked.db" << true << false << false;
        QTest::newRow("table file, hard link, earlier journal") << "Linked.db" << false << false << false;
        QTest::newRow("blob file, symbolic link, earlier journal") << "Linked.mb" << true << false << false;
        QTest::newRow("table file, symbolic link, journal of today") << "Linked.db" << true << true << false;
        QTest::newRow("table file, symbolic link, forged copy") << "Linked.db" << true << true << true;
    }
    void journalNamingALinkedTableEnds()
    {
        QFETCH(QString, file);
        QFETCH(bool, symbolic);
        QFETCH(bool, formatLine);
        QFETCH(bool, forgedCopy);
        QTemporaryDir root;
        const QString folder = root.filePath("book"), outside = root.filePath("other");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        const QDir in(folder);
        testsupport::createParadoxTable(in.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend(folder).appendRows("Note", {{{"Code", 1}, {"Note", QString("своя примітка ").repeated(20)}}});
        // The linked table must be planted; otherwise the rest tests nothing.
        QVERIFY(plantLinkedTable(folder, outside, file, symbolic));
        // The earlier version's copies and journal, then both tables emptied, the linked one
        // through its link.
        const QStringList tables{"Note.DB", "Note.mb", "Linked.db", "Linked.mb"};
        QMap<QString, QByteArray> before;
        QByteArray journal = formatLine ? "tavo2 undo journal 1\n" : "";
        // Copy i+1 of the four table files is written, with a journal line for each. With
        // forgedCopy, the linked file's copy becomes the first 100 bytes of Note.DB.
        for (int i = 0; i < tables.size(); ++i) {
            const QString copy = QString(".tavo-undo.%1").arg(i + 1);
            before.insert(tables[i], fileBytes(in.filePath(tables[i])));
            writeFile(in.filePath(copy), forgedCopy && tables[i] == file ? before.value("Note.DB").left(100) : before.value(tables[i]));
            journal += tables[i].toUtf8() + '\t' + copy.toUtf8() + '\n';
        }
        // Whatever that copy holds, forged or not, must end up unchanged under the name file +
        // ".копія".
        const QByteArray keptBytes = fileBytes(in.filePath(QString(".tavo-undo.%1").arg(tables.indexOf(file) + 1)));
        writeFile(in.filePath(".tavo-undo"), journal);
        ParadoxTable(in.filePath("Note.DB"), ParadoxTable::Access::Write).removeAll();
        ParadoxTable(in.filePath("Linked.db"), ParadoxTable::Access::Write).removeAll();
        QVERIFY(fileBytes(QDir(outside).filePath(file)) != before.value(file));
        const auto outsideDamaged = entriesOf(outside);
        // The other file of Linked is not a link, so it is put back like the folder's own tables.
        const QString partner = file == "Linked.db" ? "Linked.mb" : "Linked.db";

        // The first open must throw once with a message listing what was not put back and where
        // its copy is.
        try {
            px::ParadoxBackend opened(folder);
            QFAIL("the end of the journal was not told");
        } catch (const ds::DataSetError &e) {
            const QString how = symbolic ? QString("символьне посилання на \"%1\"").arg(QDir(outside).filePath(file))
                                         : QString("файл, що має ще інші імена (жорсткі посилання)");
            QCOMPARE(e.message(), QString("Таблиці теки \"%1\" повернуто до стану перед перерваною зміною, крім тих, чиї файли "
                                          "ведуть до файлів поза текою:\n\"%2\" (%3): копія — \"%2.копія\"\nФайл поза текою "
                                          "програма не змінює, тож він міг лишитися пошкодженим; його вміст до перерваної зміни "
                                          "збережено у теці в названій копії. Теку знову можна відкривати: повторіть дію.")
                                      .arg(folder, file, how));
        }
        // The outside file stays as damaged: the backend neither writes nor reads it.
        QCOMPARE(entriesOf(outside), outsideDamaged);
        // The link itself stays: a symbolic link keeps its target, and a hard link keeps the same
        // inode as the outside file.
        if (symbolic)
            QCOMPARE(QFileInfo(in.filePath(file)).symLinkTarget(), QDir(outside).filePath(file));
        else {
            struct stat here {}, there {};
            QCOMPARE(::stat(QFile::encodeName(in.filePath(file)).constData(), &here), 0);
            QCOMPARE(::stat(QFile::encodeName(QDir(outside).filePath(file)).constData(), &there), 0);
            QCOMPARE(here.st_ino, there.st_ino);
        }
        QCOMPARE(fileBytes(in.filePath(file + ".копія")), keptBytes);
        QCOMPARE(fileBytes(in.filePath("Note.DB")), before.value("Note.DB"));
        QCOMPARE(fileBytes(in.filePath("Note.mb")), before.value("Note.mb"));
        QCOMPARE(fileBytes(in.filePath(partner)), before.value(partner));
        // The journal and every numbered copy are gone; only the lock file is left.
        QVERIFY(in.entryList({".tavo-undo*"}, QDir::Files | QDir::Hidden | QDir::System) == QStringList{".tavo-undo.lock"});

        // The second open succeeds and writes. The kept copy and the outside files stay as they
        // were, so the message is given once.
        px::ParadoxBackend next(folder);
        QCOMPARE(next.recordCount("Note"), 1);
        next.appendRows("Note", {{{"Code", 2}}});
        QCOMPARE(next.recordCount("Note"), 2);
        QCOMPARE(entriesOf(outside), outsideDamaged);
        QCOMPARE(fileBytes(in.filePath(file + ".копія")), keptBytes);
    }

    // A table whose file is a link to a file elsewhere, or has another name there (a hard
    // link), is refused before anything is written: the file elsewhere keeps its bytes, and a
    // transaction that changed another table first puts it back and leaves no copy behind.
    void linkedTableFileIsNotWritten_data()
    {
        // Each row makes either of the two files of Linked into a symbolic or hard link.
        QTest::addColumn<QString>("file");   // of the table Linked
        QTest::addColumn<bool>("symbolic");
        QTest::newRow("table file, symbolic link") << "Linked.db" << true;
        QTest::newRow("table file, hard link") << "Linked.db" << false;
        QTest::newRow("blob file, symbolic link") << "Linked.mb" << true;
        QTest::newRow("blob file, hard link") << "Linked.mb" << false;
    }
    void linkedTableFileIsNotWritten()
    {
        QFETCH(QString, file);
        QFETCH(bool, symbolic);
        QTemporaryDir root;
        const QString folder = root.filePath("book"), outside = root.filePath("other");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
        testsupport::createParadoxTable(QDir(folder).filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend(folder).appendRows("Note", {{{"Code", 1}, {"Note", "перша"}}});
        QVERIFY(plantLinkedTable(folder, outside, file, symbolic));
        const auto folderBefore = entriesOf(folder), outsideBefore = entriesOf(outside);

        // Note is emptied first, so the transaction already holds Note's copy when the write to
        // Linked is refused.
        px::ParadoxBackend backend(folder);
        backend.begin();
        backend.emptyTable("Note");
        // Emptying and appending must both be refused, each with the same message.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                if (attempt == 0)
                    backend.emptyTable("Linked");
                else
                    backend.appendRows("Linked", {{{"Code", 6}}});
                QFAIL("the linked table was written");
            } catch (const ds::DataSetError &e) {
                QCOMPARE(e.message(), QString("Файл \"%1\" таблиці теки \"%2\" %3, тож запис змінив би файл поза текою. "
                                              "Таблицю не змінено.")
                                          .arg(file, folder, symbolic ? "є символьним посиланням на інший файл"
                                                                      : "має ще інші імена (жорсткі посилання)"));
            }
        }
        // The rollback puts Note back and removes its copy, so both folders match their snapshots,
        // with no journal or copy left.
        backend.rollback();
        QCOMPARE(entriesOf(outside), outsideBefore);
        QCOMPARE(entriesOf(folder), folderBefore);
        QCOMPARE(backend.recordCount("Note"), 1);
        // The outside table still reads as the one row it was planted with.
        QCOMPARE(px::ParadoxBackend(outside).recordCount("Linked"), 1);
    }

    // A journal of this program that cannot be put back now (here: no file may grow, as on a full
    // disk) keeps the folder shut, read and write, until it can; then it is put back as usual.
    void unfinishedTransactionThatCannotBePutBackKeepsTheFolderShut()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend(dir.path()).appendRows("Note", {{{"Code", 1}, {"Note", QString("примітка ").repeated(200)}},
                                                           {{"Code", 2}, {"Note", "коротка"}}});
        const QByteArray db = fileBytes(dir.filePath("Note.DB")), mb = fileBytes(dir.filePath("Note.mb"));
        // The child empties Note inside a transaction and exits, leaving the journal and a changed
        // table.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            px::ParadoxBackend backend(dir.path());
            backend.begin();
            backend.emptyTable("Note");
            ::_exit(0);   // as a kill
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The folder as the interrupted change left it, which every refused attempt must keep.
        const auto halfDone = entriesOf(dir.path());
        QVERIFY(halfDone.value("Note.DB") != db);

        px::ParadoxBackend backend;
        {
            // While the limit is set, no file may grow past 64 bytes, so the tables cannot be put
            // back. Leaving the scope lifts it.
            testsupport::FileSizeLimit full(64);
            // setFolder, a read, and a write must each be refused with the message that putting
            // back failed and that the tables and journal are left as they are.
            for (int attempt = 0; attempt < 3; ++attempt) {
                try {
                    if (attempt == 0)
                        backend.setFolder(dir.path());
                    else if (attempt == 1)
                        backend.recordCount("Note");
                    else
                        backend.appendRows("Note", {{{"Code", 3}}});
                    QFAIL("a folder with an unfinished change was used");
                } catch (const ds::DataSetError &e) {
                    QVERIFY2(e.message().startsWith(QString("Таблиці теки \"%1\" лишилися після перерваної зміни").arg(dir.path()))
                                 && e.message().contains("не вдалося (Не вдалося записати файл")
                                 && e.message().contains("файл перевищує дозволений розмір")
                                 && e.message().contains("таблиці та журнал відкату залишено як є"),
                             qPrintable(e.message()));
                }
                // The lock file is made empty by the first attempt and is left out of both sides
                // of the comparison.
                auto now = entriesOf(dir.path());
                now.remove(".tavo-undo.lock");   // made by the first attempt, empty
                auto before = halfDone;
                before.remove(".tavo-undo.lock");
                QCOMPARE(now, before);
            }
        }
        // With the limit lifted, the same backend, whose folder the failed setFolder set, puts the
        // journal back on its next use. Two rows return and the journal is gone.
        QCOMPARE(backend.recordCount("Note"), 2);
        QCOMPARE(fileBytes(dir.filePath("Note.DB")), db);
        QCOMPARE(fileBytes(dir.filePath("Note.mb")), mb);
        QVERIFY(!QFileInfo::exists(dir.filePath(".tavo-undo")));
    }

    // A table a reader may not write (a read-only medium, a file without write permission) reads;
    // a change to its folder is refused as such, before any table is opened for writing.
    void folderThatCannotBeWrittenReadsButIsNotChanged()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend(dir.path()).appendRows("Note", {{{"Code", 1}, {"Note", "перша"}}});
        // With the lock removed, a write would have to create it in a folder that can no longer be
        // written.
        QFile::remove(dir.filePath(".tavo-undo.lock"));
        // ReadOnlyFolder makes the folder unwritable by a mount or by permissions. When neither
        // works, the test skips instead of passing vacuously.
        testsupport::ReadOnlyFolder readOnly(dir.path());
        if (!readOnly.ready())
            QSKIP("neither a read-only mount nor file permissions can keep this process from writing");
        const auto before = entriesOf(dir.path());
        px::ParadoxBackend backend(dir.path());
        QCOMPARE(backend.recordCount("Note"), 1);
        QCOMPARE(backend.readRow("Note", {{"Code", 1}}).value("Note").toString(), QString("перша"));
        try {
            backend.appendRows("Note", {{{"Code", 2}}});
            QFAIL("a folder that cannot be written was written");
        } catch (const ds::DataSetError &e) {
            // The refusal names the folder and comes before any table is opened for writing, so
            // the snapshot stays equal.
            QVERIFY2(e.message().startsWith(QString("До теки \"%1\" не можна записати: ").arg(dir.path())), qPrintable(e.message()));
        }
        QCOMPARE(entriesOf(dir.path()), before);
        // The refused write must leave no transaction open.
        QVERIFY(!backend.inTransaction());
    }

    // A table emptied and filled again holds its memos once, however often that is done.
    void refillingKeepsTheBlobFileItsSize()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Note.DB"), {{"Code", "I"}, {"Note", "M12"}});
        px::ParadoxBackend backend(dir.path());
        QList<QVariantMap> rows;
        for (int i = 0; i < 20; ++i)
            rows << QVariantMap{{"Code", i}, {"Note", QString("примітка до розділу %1 ").arg(i).repeated(40)}};
        QList<qint64> sizes;
        // Each round empties the table and appends the same 20 rows in one transaction. The ".mb"
        // size after each commit must equal the first round's, so old memos are not kept.
        for (int round = 0; round < 3; ++round) {
            backend.begin();
            backend.emptyTable("Note");
            backend.appendRows("Note", rows);
            backend.commit();
            sizes << QFileInfo(dir.filePath("Note.mb")).size();
        }
        QCOMPARE(sizes.at(1), sizes.at(0));
        QCOMPARE(sizes.at(2), sizes.at(0));
        QCOMPARE(backend.recordCount("Note"), 20);
        ParadoxTable t(dir.filePath("Note.DB"), ParadoxTable::Access::Read);
        // The last row's memo reads back whole after three refills.
        QCOMPARE(t.record(19).at(1).toString(), rows.at(19).value("Note").toString());
    }

    void tableHeldByAnotherProgramIsRefused()
    {
        QTemporaryDir dir;
        testsupport::createParadoxTable(dir.filePath("Service.db"), {{"ID_Service", "I"}});
        px::ParadoxBackend backend(dir.path());
        backend.appendRows("Service", {{{"ID_Service", 1}}});
        const QByteArray before = fileBytes(dir.filePath("Service.db"));
        // A separate descriptor holds a shared flock on the table. flock locks belong to the open
        // file description, so the backend's own descriptor conflicts even within this process.
        const int fd = ::open(QFile::encodeName(dir.filePath("Service.db")).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_SH), 0);
        try {
            backend.emptyTable("Service");
            QFAIL("a table in use was emptied");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains("Service.db") && e.message().contains("зайнята"), qPrintable(e.message()));
        }
        ::close(fd);
        // The refused empty must not have touched the table's bytes.
        QCOMPARE(fileBytes(dir.filePath("Service.db")), before);
        try {
            // A missing table is reported by the file name it would have, "Missing.db".
            backend.pathOf("Missing");
            QFAIL("a missing table was found");
        } catch (const ds::DataSetError &e) {
            QVERIFY2(e.message().contains("Missing.db"), qPrintable(e.message()));
        }
    }
};

TAVO_TEST(ParadoxTest)
#include "ParadoxTest.moc"
