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
    }

    // An empty date or number costs no room in a row.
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
