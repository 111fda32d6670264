// What the connection knows of changed rows and tables: the rows its transaction inserted or
// keeps (held rows, forgotten at the transaction's end and on every rollback), the numbering it
// locked, and its own writes counted by table. A data set asks these before every post, so they
// are answered from memory, never from the database.
#include "Connection.h"

#include <algorithm>

#include "db/ConnectionInternals.h"
#include "db/dialect/SqlDialect.h"

namespace db {

using connection_detail::heldRowPrefix;

void Connection::noteWriteToKey(const QString &lowerTable)
{
    ++m_writeSerial;
    m_lastWrite.insert(lowerTable, m_writeSerial);
}

void Connection::noteWrite(const QString &sql)
{
    ++m_writeSerial;
    // The table follows INSERT ... INTO, DELETE FROM or UPDATE [OR ...]; a statement whose
    // table cannot be told so (any other that is not a SELECT) counts as a write to every table.
    // Only the statement's first words are read: every write of an import passes here, and
    // splitting its whole text into words cost more than a tenth of the statement's own run.
    QStringView rest(sql);
    const auto nextWord = [&rest]() {
        rest = rest.trimmed();
        qsizetype end = 0;
        while (end < rest.size() && !rest.at(end).isSpace())
            ++end;
        const QStringView word = rest.left(end);
        rest = rest.mid(end);
        return word;
    };
    const QStringView first = nextWord();
    QStringView table;
    if (first.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0
        || first.compare(QLatin1String("REPLACE"), Qt::CaseInsensitive) == 0) {
        for (QStringView word = nextWord(); !word.isEmpty(); word = nextWord()) {
            if (word.compare(QLatin1String("INTO"), Qt::CaseInsensitive) == 0) {
                table = nextWord();
                break;
            }
        }
    } else if (first.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0) {
        nextWord();
        table = nextWord();
    } else if (first.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0) {
        table = nextWord();
        if (table.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0) {
            nextWord();
            table = nextWord();
        }
    }
    const qsizetype bracket = table.indexOf(QLatin1Char('('));
    if (bracket >= 0)
        table = table.left(bracket);
    QString name = table.toString();
    name.remove(QLatin1Char('"'));
    if (name.isEmpty())
        m_anyTableWrite = m_writeSerial;
    else
        m_lastWrite.insert(name.toLower(), m_writeSerial);
}

void Connection::forgetHeld()
{
    m_heldRows.clear();
    m_keptInserts.clear();
    m_numberingLocks.clear();
    ++m_holdGeneration;
}

Connection::HeldKey Connection::heldKey(const QString &prefix, const QVariant &value)
{
    HeldKey key{prefix, 0, QString()};
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
        key.number = value.toLongLong();
        return key;
    default:
        break;
    }
    // Any other value as its text, as a key read back as text names the same row; a text that
    // spells an integer as the number spells it is that integer.
    key.text = value.toString();
    bool integral = false;
    const qint64 number = key.text.toLongLong(&integral);
    if (integral && QString::number(number) == key.text) {
        key.number = number;
        key.text = QString();
    }
    return key;
}

void Connection::noteHeld(const QString &prefix, const QVariant &value, quint64 insertedAt)
{
    if (m_levels.isEmpty() || !value.isValid() || value.isNull())
        return;
    quint64 &held = m_heldRows[heldKey(prefix, value)];
    held = std::max(held, insertedAt);
}

void Connection::noteRowHeld(const QString &table, const QString &column, const QVariant &value, quint64 insertedAt)
{
    noteHeld(heldRowPrefix(table, column), value, insertedAt);
}

const quint64 *Connection::findHeld(const QString &table, const QString &column, const QVariant &value) const
{
    if (m_levels.isEmpty() || !value.isValid() || value.isNull())
        return nullptr;
    const auto held = m_heldRows.find(heldKey(heldRowPrefix(table, column), value));
    return held == m_heldRows.end() ? nullptr : &held->second;
}

void Connection::keepInsertedRow(const QString &table, quint64 before, quint64 serial, const QStringList &columns,
                                 const QVariantList &values)
{
    if (m_levels.isEmpty() || !wantsInsertedRows(table))
        return;
    m_keptInserts.insert(table.toLower(), KeptInsert{before, serial, columns, values});
}

bool Connection::onlyInsertSince(const QString &table, quint64 since, QStringList &columns, QVariantList &values) const
{
    if (m_levels.isEmpty())
        return false;
    const auto kept = m_keptInserts.constFind(table.toLower());
    // Nothing else wrote the table between `since` and the insert, nor after it (a write whose
    // table is not told apart counts for every table).
    if (kept == m_keptInserts.cend() || kept->before >= since || kept->serial <= since
        || lastWriteTo(table) != kept->serial)
        return false;
    columns = kept->columns;
    values = kept->values;
    return true;
}

quint64 Connection::insertedAt(const QString &table, const QString &column, const QVariant &value) const
{
    const quint64 *held = findHeld(table, column, value);
    return held ? *held : 0;
}

bool Connection::holdsRow(const QString &table, const QString &column, const QVariant &value) const
{
    return findHeld(table, column, value) != nullptr;
}

void Connection::lockForNumbering(const QString &table)
{
    if (m_levels.isEmpty())
        throw DbError(QStringLiteral("Нумерація таблиці %1 можлива лише всередині транзакції").arg(table));
    // An import numbers thousands of invoices in one transaction; the lock it took for the first
    // one is still held, unless a rollback has let it go.
    const QString key = table.toLower();
    if (m_numberingLocks.contains(key))
        return;
    m_dialect->lockForNumbering(*this, table);
    m_numberingLocks.insert(key);
}

void Connection::lockRow(const QString &table, const QString &keyColumn, const QVariant &key)
{
    const QString clause = m_dialect->rowLockClause(SqlDialect::RowLock::ForUpdate);
    if (clause.isEmpty() || !key.isValid() || key.isNull())
        return;
    firstRowValues(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :key%3").arg(table, keyColumn, clause),
                   {{QStringLiteral("key"), key}});
}

void Connection::lockRows(const QString &table, const QString &keyColumn, QList<qint64> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const qint64 key : keys)
        lockRow(table, keyColumn, key);
}

}  // namespace db
