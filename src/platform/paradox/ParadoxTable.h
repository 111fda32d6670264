#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdio>
#include <memory>
#include <vector>

#include "dataset/FieldType.h"
#include "paradox/CodePage.h"

struct px_doc;

namespace px {

// A column of a Paradox table as its header declares it.
struct Column {
    QString name;
    int pxType = 0;          // the file's type code (alpha 0x01, date 0x02, ...)
    int length = 0;          // bytes in the record
    int decimals = 0;        // BCD only
    int offset = 0;          // start in the record
    ds::FieldType type = ds::FieldType::String;
};

// One Paradox table file (".db", with its ".mb" beside it for memo and blob columns), opened for
// reading or writing. The header is checked before the library sees the file, so a truncated or
// foreign file is refused with a message instead of being read as garbage. Writers hold an
// exclusive lock on the file while the table is open, readers a shared one: a table another
// program holds is refused, not half-written.
class ParadoxTable {
public:
    enum class Access { Read, Write };

    // Throws ds::DataSetError naming the file when it is missing, locked, damaged or not a table.
    ParadoxTable(const QString &path, Access access);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    QString path() const { return m_path; }
    const QList<Column> &columns() const { return m_columns; }
    int columnIndex(const QString &name) const;   // case-insensitive; -1 when absent
    int codePage() const { return m_codePage.number(); }
    int headerCodePage() const { return m_headerCodePage; }
    int recordCount() const;
    int primaryKeyFields() const;

    // Values in column order: texts as QString, numbers as double or int, dates as QDate,
    // timestamps as QDateTime, times as "hh:mm:ss" text, memos as text, blobs as bytes; null
    // where the file holds none.
    QVariantList record(int index) const;

    // Values in column order (missing trailing values count as null). An AutoInc column left
    // null gets the table's next number; the value stored is returned in `stored`.
    void append(const QVariantList &values, QVariantList *stored = nullptr);
    void update(int index, const QVariantList &values);
    // The records at these indices (ascending); the others keep their order and their bytes.
    void removeRecords(const std::vector<int> &indices);
    // Every record, and with them the values in the ".mb" file.
    void removeAll();
    // The number the table gives the next record's auto-increment column.
    qint64 nextAutoInc();

    // The paths of the files a table consists of (the ".db" and, when present, its ".mb").
    static QStringList filesOf(const QString &dbPath);
    // The ".mb" beside a ".db" in whatever letter case it was written; empty when there is none.
    static QString blobFileFor(const QString &dbPath);

private:
    void checkHeader(const QByteArray &head, qint64 fileSize) const;
    void checkBlockChain(const QByteArray &head, QFile &file) const;
    std::vector<char> rawRecord(int index) const;
    void removeLast();
    QVariant decode(const Column &c, char *record) const;
    void encode(const Column &c, const QVariant &value, char *record);
    QByteArray readBlob(const Column &c, const char *field) const;
    void writeBlob(const Column &c, const QByteArray &bytes, char *field);
    [[noreturn]] void fail(const QString &what) const;
    void throwIfLibraryFailed(const QString &what) const;

    QString m_path;
    Access m_access;
    CodePage m_codePage{0};
    int m_headerCodePage = 0;
    px_doc *m_doc = nullptr;
    std::FILE *m_readFile = nullptr;   // the reader's own handle, given to the library
    int m_lockFd = -1;
    QList<Column> m_columns;
    int m_recordSize = 0;
    qint64 m_autoIncMax = -1;
    QString m_blobPath;
    mutable std::unique_ptr<QFile> m_blob;
    struct ErrorSink;
    std::unique_ptr<ErrorSink> m_errors;
};

}  // namespace px
