// The compact row layout: every cell reads back as written, whichever cells around it are empty.
#include <QDate>
#include <QDateTime>
#include <QTest>

#include "TestRegistry.h"
#include "dataset/RowStore.h"
#include "dataset/ValueConvert.h"

namespace {

using ds::FieldType;
using ds::RowStore;

const FieldType kCycle[] = {FieldType::Integer, FieldType::String, FieldType::Float,   FieldType::DateTime,
                            FieldType::Boolean, FieldType::Memo,   FieldType::Date,    FieldType::AutoInc,
                            FieldType::Blob};

QList<FieldType> columnTypes(int count)
{
    QList<FieldType> types;
    for (int c = 0; c < count; ++c)
        types << kCycle[c % std::size(kCycle)];
    return types;
}

QVariant cell(FieldType t, int row, int column)
{
    switch (t) {
    case FieldType::Integer:
    case FieldType::AutoInc: return qlonglong(row) * 1000003 + column;
    case FieldType::Float: return row + column / 8.0;
    case FieldType::DateTime: return QDateTime(QDate(2020, 1, 1).addDays(row + column), QTime(9, column % 60, 7));
    case FieldType::Date: return QDate(2021, 2, 3).addDays(row * 7 + column);
    case FieldType::Boolean: return (row + column) % 2 == 0;
    case FieldType::Blob: return QByteArray("\x00\xff", 2) + QByteArray::number(row * column);
    default: return QStringLiteral("Рядок %1, стовпець %2").arg(row).arg(column);
    }
}

// Which cells of a row are empty: none, all, or patterns that leave fixed cells out before,
// between and after the ones present.
bool emptyCell(int pattern, int column)
{
    switch (pattern) {
    case 0: return false;
    case 1: return true;
    case 2: return column % 3 == 0;
    case 3: return column % 2 == 1;
    default: return column < 40;
    }
}

QVariantList rowValues(const QList<FieldType> &types, int row, int pattern)
{
    QVariantList values;
    for (int c = 0; c < types.size(); ++c)
        values << (emptyCell(pattern, c) ? QVariant() : cell(types[c], row, c));
    return values;
}

void compareRow(const RowStore &store, RowStore::RowId id, const QVariantList &expected, const char *where)
{
    for (int c = 0; c < expected.size(); ++c) {
        const FieldType t = store.columnType(c);
        const QString at = QStringLiteral("%1, column %2 (%3)").arg(QLatin1String(where)).arg(c).arg(ds::fieldTypeName(t));
        if (expected[c].isNull()) {
            QVERIFY2(store.isNull(id, c), qPrintable(at));
            continue;
        }
        QVERIFY2(!store.isNull(id, c), qPrintable(at));
        QVERIFY2(store.value(id, c) == ds::toFieldType(t, expected[c]),
                 qPrintable(at + QStringLiteral(": ") + store.value(id, c).toString()));
    }
}

}  // namespace

class RowStoreTest : public QObject {
    Q_OBJECT
private slots:
    // Rows written from values and from the engine's cells, with empty cells in many patterns,
    // on stores narrower and wider than one word of the presence bitmap; a replaced row reads
    // its new values and leaves its neighbours alone.
    void cellsReadBackAroundEmptyOnes_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("one fixed column") << 1;
        QTest::newRow("nine columns") << 9;
        QTest::newRow("64 columns") << 64;
        QTest::newRow("70 columns, two bitmap words") << 70;
        QTest::newRow("130 columns, three bitmap words") << 130;
    }
    void cellsReadBackAroundEmptyOnes()
    {
        QFETCH(int, columns);
        const QList<FieldType> types = columnTypes(columns);
        RowStore store(types);
        QList<QVariantList> expected;
        for (int r = 0; r < 10; ++r) {
            expected << rowValues(types, r, r % 5);
            QCOMPARE(store.add(expected.last()), RowStore::RowId(r));
        }
        // The engine's path: integers, reals and bytes as the cursor hands them over.
        RowStore::RowWriter writer(store);
        for (int r = 10; r < 20; ++r) {
            expected << rowValues(types, r, r % 5);
            for (int c = 0; c < columns; ++c) {
                const QVariant &v = expected.last()[c];
                if (v.isNull())
                    continue;
                switch (types[c]) {
                case FieldType::Integer:
                case FieldType::AutoInc: writer.setInteger(c, v.toLongLong()); break;
                case FieldType::Boolean: writer.setInteger(c, v.toBool() ? 1 : 0); break;
                case FieldType::Float: writer.setReal(c, v.toDouble()); break;
                case FieldType::DateTime:
                    writer.setBytes(c, v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1());
                    break;
                case FieldType::Date: writer.setBytes(c, v.toDate().toString(Qt::ISODate).toLatin1()); break;
                case FieldType::Blob: writer.setBytes(c, v.toByteArray()); break;
                default: writer.setBytes(c, v.toString().toUtf8()); break;
                }
            }
            QCOMPARE(writer.commit(), RowStore::RowId(r));
        }
        for (int r = 0; r < expected.size(); ++r)
            compareRow(store, RowStore::RowId(r), expected[r], "as written");

        // Every row takes another pattern of empty cells.
        for (int r = 0; r < expected.size(); ++r) {
            expected[r] = rowValues(types, r + 100, (r + 2) % 5);
            store.replace(RowStore::RowId(r), expected[r]);
        }
        for (int r = 0; r < expected.size(); ++r)
            compareRow(store, RowStore::RowId(r), expected[r], "replaced");

        // Emptied, as a detail is when its master moves, and filled again past the room it kept.
        store.clear();
        QCOMPARE(store.rowCount(), std::size_t(0));
        expected.clear();
        for (int r = 0; r < 200; ++r) {
            expected << rowValues(types, r + 500, r % 5);
            QCOMPARE(store.add(expected.last()), RowStore::RowId(r));
        }
        for (int r = 0; r < expected.size(); ++r)
            compareRow(store, RowStore::RowId(r), expected[r], "after clear");
    }

    // A text reads back as its UTF-8 spelling (toUtf8) reads: characters outside the first plane
    // whole, a surrogate without its pair as that spelling has it, an empty text empty.
    void textsReadBackAsTheirUtf8Reads_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Cyrillic") << QStringLiteral("Ґанок і їжак, Є");
        QTest::newRow("outside the first plane") << QString::fromUtf8("\xf0\x9f\x98\x80 смайл");
        QTest::newRow("high surrogate at the end") << QStringLiteral("кінець") + QChar(0xd800);
        QTest::newRow("low surrogate inside") << QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b");
        QTest::newRow("long") << QStringLiteral("ї").repeated(5000);
        QTest::newRow("empty") << QString(QLatin1String(""));
    }
    void textsReadBackAsTheirUtf8Reads()
    {
        QFETCH(QString, text);
        RowStore store({FieldType::String, FieldType::Integer, FieldType::Memo});
        const RowStore::RowId id = store.add({text, 7, text});
        const QString expected = QString::fromUtf8(text.toUtf8());
        for (const int column : {0, 2}) {
            QCOMPARE(store.isNull(id, column), false);
            QCOMPARE(store.value(id, column).toString(), expected);
        }
        QCOMPARE(store.value(id, 1).toLongLong(), 7);
    }

    // An empty date or number costs no room in a row.
    // Date and time texts as the engine hands them over are read by hand; each must store what
    // building QDate and QTime from it stores, and a text that is no plain ISO form must still
    // go the general way (or be empty when nothing reads it).
    void dateTextsStoreWhatQDateStores_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QDateTime>("expected");   // invalid: the cell is empty
        QTest::addColumn<bool>("generalDecides");  // no plain form: what the general reading makes of it
        const auto at = [](int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
            return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
        };
        QTest::newRow("date only") << QByteArray("2024-03-15") << at(2024, 3, 15) << false;
        QTest::newRow("leap day") << QByteArray("2024-02-29 12:00:00") << at(2024, 2, 29, 12) << false;
        QTest::newRow("leap day of a 400th year") << QByteArray("2000-02-29") << at(2000, 2, 29) << false;
        QTest::newRow("no leap day in 2023") << QByteArray("2023-02-29") << QDateTime() << false;
        QTest::newRow("no leap day in 1900") << QByteArray("1900-02-29") << QDateTime() << false;
        QTest::newRow("midnight") << QByteArray("2024-01-01 00:00:00") << at(2024, 1, 1) << false;
        QTest::newRow("last millisecond") << QByteArray("2023-12-31 23:59:59.999") << at(2023, 12, 31, 23, 59, 59, 999) << false;
        QTest::newRow("one fraction digit") << QByteArray("2024-05-06 07:08:09.5") << at(2024, 5, 6, 7, 8, 9, 500) << false;
        QTest::newRow("six fraction digits") << QByteArray("2024-05-06 07:08:09.123456") << at(2024, 5, 6, 7, 8, 9, 123) << false;
        QTest::newRow("minutes only") << QByteArray("2024-05-06 07:08") << at(2024, 5, 6, 7, 8) << false;
        QTest::newRow("T separator") << QByteArray("2024-05-06T07:08:09") << at(2024, 5, 6, 7, 8, 9) << false;
        QTest::newRow("year 1") << QByteArray("0001-01-01") << at(1, 1, 1) << false;
        QTest::newRow("before the Gregorian reform") << QByteArray("1500-03-01 10:00:00") << at(1500, 3, 1, 10) << false;
        QTest::newRow("year 9999") << QByteArray("9999-12-31 23:59:59") << at(9999, 12, 31, 23, 59, 59) << false;
        QTest::newRow("last day before 1900") << QByteArray("1899-12-31 23:59:59") << at(1899, 12, 31, 23, 59, 59) << false;
        QTest::newRow("first day of 1900") << QByteArray("1900-01-01") << at(1900, 1, 1) << false;
        QTest::newRow("last day of 2149") << QByteArray("2149-12-31 23:59:59") << at(2149, 12, 31, 23, 59, 59) << false;
        QTest::newRow("first day of 2150") << QByteArray("2150-01-01 00:00:01") << at(2150, 1, 1, 0, 0, 1) << false;
        QTest::newRow("December 32") << QByteArray("2149-12-32") << QDateTime() << false;
        QTest::newRow("each month's last day") << QByteArray("2021-04-30") << at(2021, 4, 30) << false;
        QTest::newRow("day 31 of a short month") << QByteArray("2021-04-31") << QDateTime() << false;
        QTest::newRow("month 13") << QByteArray("2021-13-01") << QDateTime() << false;
        QTest::newRow("month 0") << QByteArray("2021-00-10") << QDateTime() << false;
        QTest::newRow("day 0") << QByteArray("2021-01-00") << QDateTime() << false;
        QTest::newRow("year 0") << QByteArray("0000-01-01") << QDateTime() << false;
        QTest::newRow("hour 24") << QByteArray("2021-01-01 24:00:00") << QDateTime() << true;
        QTest::newRow("minute 60") << QByteArray("2021-01-01 10:60:00") << QDateTime() << true;
        QTest::newRow("second 60") << QByteArray("2021-01-01 10:00:60") << QDateTime() << true;
        // Not the plain form: read the general way, as before.
        QTest::newRow("zone offset") << QByteArray("2024-05-06T07:08:09+03:00") << at(2024, 5, 6, 7, 8, 9) << false;
        QTest::newRow("UTC mark") << QByteArray("2024-05-06T07:08:09Z") << at(2024, 5, 6, 7, 8, 9) << false;
        QTest::newRow("office form") << QByteArray("06.05.2024") << at(2024, 5, 6) << false;
        QTest::newRow("office form with time") << QByteArray("06.05.2024 07:08") << at(2024, 5, 6, 7, 8) << false;
        QTest::newRow("spaces around") << QByteArray(" 2024-05-06 ") << at(2024, 5, 6) << false;
        QTest::newRow("letters") << QByteArray("2024-O5-06") << QDateTime() << false;
        QTest::newRow("empty") << QByteArray("") << QDateTime() << false;
        QTest::newRow("cut short") << QByteArray("2024-05-06 07") << QDateTime() << true;
        // The lengths of the engine's own spelling with something else at its fixed places.
        QTest::newRow("slashes, full length") << QByteArray("2024/05/06 07:08:09") << QDateTime() << true;
        QTest::newRow("dots, date length") << QByteArray("2024.05.06") << QDateTime() << true;
        QTest::newRow("dash for a colon") << QByteArray("2024-05-06 07-08-09") << QDateTime() << true;
        QTest::newRow("letter in the time") << QByteArray("2024-05-06 07:O8:09") << QDateTime() << true;
        QTest::newRow("sign in the year") << QByteArray("+024-05-06 07:08:09") << QDateTime() << true;
        QTest::newRow("byte beyond ASCII") << QByteArray("2024-05-06 07:08:\xc3\xa9") << QDateTime() << true;
        QTest::newRow("underscore separator") << QByteArray("2024-05-06_07:08:09") << QDateTime() << true;
    }
    void dateTextsStoreWhatQDateStores()
    {
        QFETCH(QByteArray, text);
        QFETCH(QDateTime, expected);
        QFETCH(bool, generalDecides);
        RowStore store({FieldType::DateTime, FieldType::Date});
        RowStore::RowWriter writer(store);
        writer.setBytes(0, text);
        writer.setBytes(1, text);
        const RowStore::RowId row = writer.commit();
        // What the general conversion of the same text as a value stores, and what a value
        // built through QDate and QTime stores.
        const RowStore::RowId general = store.add({QString::fromUtf8(text), QString::fromUtf8(text)});
        const RowStore::RowId built = store.add({expected, expected});
        if (generalDecides) {
            for (int c = 0; c < 2; ++c) {
                QCOMPARE(store.isNull(row, c), store.isNull(general, c));
                QCOMPARE(store.value(row, c), store.value(general, c));
            }
            return;
        }
        for (int c = 0; c < 2; ++c) {
            QCOMPARE(store.isNull(row, c), !expected.isValid());
            QCOMPARE(store.isNull(general, c), !expected.isValid());
            if (!expected.isValid())
                continue;
            QCOMPARE(store.value(row, c), store.value(built, c));
            QCOMPARE(store.value(general, c), store.value(built, c));
        }
        if (expected.isValid())
            QCOMPARE(store.value(row, 0).toDateTime(), expected);
    }
    void emptyFixedCellsTakeNoRoom()
    {
        const QList<FieldType> types(40, FieldType::Float);
        RowStore full(types), empty(types);
        QVariantList values;
        for (int c = 0; c < types.size(); ++c)
            values << 1.5 * c;
        for (int r = 0; r < 50000; ++r) {
            full.add(values);
            empty.add(QVariantList{values.first()});
        }
        QVERIFY2(empty.bytesUsed() * 5 < full.bytesUsed(),
                 qPrintable(QStringLiteral("%1 / %2").arg(empty.bytesUsed()).arg(full.bytesUsed())));
    }
};

TAVO_TEST(RowStoreTest)
#include "RowStoreTest.moc"
