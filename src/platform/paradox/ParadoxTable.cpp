#include "ParadoxTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dataset/DataSetError.h"
#include "dataset/ValueConvert.h"

namespace px {

namespace {

constexpr int kHeaderProbe = 0x78;
constexpr int kBlobTail = 10;
constexpr qint64 kMsPerDay = 86400000LL;
// Day 1 of Paradox dates is 1 January of year 1 (proleptic Gregorian).
constexpr qint64 kJulianDayOfDayZero = 1721425;
// The first moment after 31 December 9999, in milliseconds since day zero.
constexpr double kLastTimestampMs = 3652060.0 * double(kMsPerDay);

quint16 u16(const QByteArray &b, int at)
{
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}

quint32 u32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

void put32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

ds::FieldType fieldTypeOf(int pxType)
{
    switch (pxType) {
    case pxfAlpha: return ds::FieldType::String;
    case pxfDate: return ds::FieldType::Date;
    case pxfShort:
    case pxfLong: return ds::FieldType::Integer;
    case pxfAutoInc: return ds::FieldType::AutoInc;
    case pxfCurrency:
    case pxfNumber:
    case pxfBCD: return ds::FieldType::Float;
    case pxfLogical: return ds::FieldType::Boolean;
    case pxfMemoBLOb:
    case pxfFmtMemoBLOb: return ds::FieldType::Memo;
    case pxfTime: return ds::FieldType::String;
    case pxfTimestamp: return ds::FieldType::DateTime;
    default: return ds::FieldType::Blob;   // BLOb, OLE, graphic, bytes
    }
}

bool isBlobType(int pxType)
{
    return pxType == pxfMemoBLOb || pxType == pxfFmtMemoBLOb || pxType == pxfBLOb || pxType == pxfOLE
           || pxType == pxfGraphic;
}

QString fileLabel(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

// pxlib reports errors through a callback; the last one is kept for the message.
struct ParadoxTable::ErrorSink {
    QString last;
    static void handler(pxdoc_t *, int type, const char *msg, void *data)
    {
        if (type == PX_Warning || !data)
            return;
        static_cast<ErrorSink *>(data)->last = QString::fromLocal8Bit(msg);
    }
};

ParadoxTable::ParadoxTable(const QString &path, Access access)
    : m_path(path), m_access(access), m_errors(std::make_unique<ErrorSink>())
{
    const QString label = fileLabel(path);
    QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" не знайдено").arg(label));

    const QByteArray native = QFile::encodeName(path);
    m_lockFd = ::open(native.constData(), (access == Access::Write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_lockFd < 0) {
        if (access == Access::Write && (errno == EACCES || errno == EPERM || errno == EROFS))
            throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" не можна змінити: файл лише для читання").arg(label));
        throw ds::DataSetError(QStringLiteral("Не вдалося відкрити таблицю \"%1\"").arg(label));
    }
    if (::flock(m_lockFd, (access == Access::Write ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\" зайнята іншою програмою").arg(label));
    }

    try {
        QFile probe(path);
        if (!probe.open(QIODevice::ReadOnly))
            fail(QStringLiteral("файл не читається"));
        const QByteArray head = probe.read(kHeaderProbe);
        checkHeader(head, probe.size());
        checkBlockChain(head, probe);
        probe.close();

        m_doc = PX_new3(&ErrorSink::handler, nullptr, nullptr, nullptr, m_errors.get());
        // The library opens a file by name for writing too; a reader hands it one opened for
        // reading, so that tables on a read-only medium or without write permission still read.
        if (m_doc && access == Access::Read) {
            m_readFile = std::fopen(native.constData(), "rbe");
            if (!m_readFile)
                fail(QStringLiteral("файл не читається"));
        }
        if (!m_doc || (m_readFile ? PX_open_fp(m_doc, m_readFile) : PX_open_file(m_doc, native.constData())) < 0)
            fail(QStringLiteral("бібліотека не змогла прочитати заголовок (%1)").arg(m_errors->last));

        m_headerCodePage = m_doc->px_head->px_doscodepage;
        m_codePage = CodePage(m_headerCodePage);
        m_recordSize = PX_get_recordsize(m_doc);
        int offset = 0;
        const int n = PX_get_num_fields(m_doc);
        for (int i = 0; i < n; ++i) {
            const pxfield_t *f = PX_get_field(m_doc, i);
            Column c;
            c.name = m_codePage.decode(QByteArray(f->px_fname));
            c.pxType = quint8(f->px_ftype);
            c.length = f->px_flen;
            c.decimals = f->px_fdc;
            c.offset = offset;
            c.type = fieldTypeOf(c.pxType);
            // A memo or blob value ends in 10 bytes that place it in the ".mb" file.
            if (isBlobType(c.pxType) && c.length < kBlobTail)
                fail(QStringLiteral("опис поля \"%1\" пошкоджено").arg(c.name));
            offset += c.length;
            m_columns << c;
        }
        if (offset != m_recordSize)
            fail(QStringLiteral("поля не відповідають довжині запису"));
        m_blobPath = blobFileFor(path);
    } catch (...) {
        if (m_doc) {
            PX_close(m_doc);
            PX_delete(m_doc);
            m_doc = nullptr;
        }
        if (m_readFile)
            std::fclose(m_readFile);
        m_readFile = nullptr;
        ::close(m_lockFd);
        m_lockFd = -1;
        throw;
    }
}

ParadoxTable::~ParadoxTable()
{
    if (m_doc) {
        PX_close(m_doc);
        PX_delete(m_doc);
    }
    if (m_readFile)
        std::fclose(m_readFile);
    m_blob.reset();
    if (m_lockFd >= 0)
        ::close(m_lockFd);   // releases the lock
}

void ParadoxTable::fail(const QString &what) const
{
    throw ds::DataSetError(QStringLiteral("Файл \"%1\" не є придатною таблицею Paradox: %2").arg(fileLabel(m_path), what));
}

void ParadoxTable::throwIfLibraryFailed(const QString &what) const
{
    if (!m_errors->last.isEmpty()) {
        const QString detail = m_errors->last;
        m_errors->last.clear();
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\": %2 (%3)").arg(fileLabel(m_path), what, detail));
    }
}

void ParadoxTable::checkHeader(const QByteArray &head, qint64 fileSize) const
{
    if (head.size() < kHeaderProbe)
        fail(QStringLiteral("файл закороткий"));
    const int recordSize = u16(head, 0x00);
    const int headerSize = u16(head, 0x02);
    const int fileType = quint8(head[0x04]);
    const int blockKb = quint8(head[0x05]);
    const int fileBlocks = u16(head, 0x0C);
    const int fieldCount = u16(head, 0x21);
    const int version = quint8(head[0x39]);
    if (fileType != pxfFileTypIndexDB && fileType != pxfFileTypNonIndexDB)
        fail(QStringLiteral("це не файл даних"));
    if (recordSize <= 0 || headerSize < kHeaderProbe || fieldCount <= 0 || fieldCount > 255
        || version < 3 || version > 12)
        fail(QStringLiteral("заголовок пошкоджено"));
    if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16
        && blockKb != 32)
        fail(QStringLiteral("заголовок пошкоджено"));
    // A table kept under a password has its data blocks scrambled with a key from the header.
    // The library unscrambles them as it walks the chain, so the links it follows are not the
    // bytes checked below; any one of them can send it round for ever. Such tables are refused.
    // From version 5 on, the marker below means the key is kept in the second part of the
    // header (older versions have no second part: there the marker is a key like any other).
    constexpr quint32 kKeyInSecondPart = 0xFF00FF00u;
    quint32 key = u32(head.constData() + 0x25);
    if (key == kKeyInSecondPart && version >= 5)
        key = u32(head.constData() + 0x5C);
    if (key != 0)
        fail(QStringLiteral("таблицю захищено паролем"));
    const qint64 blockSize = qint64(blockKb) * 1024;
    if (fileSize < headerSize || (fileSize - headerSize) % blockSize != 0
        || headerSize + qint64(fileBlocks) * blockSize > fileSize)
        fail(QStringLiteral("файл обрізано"));
}

// The library follows the data blocks' links without checking them: a link past the end of the
// file or back into the chain keeps it reading for minutes. The chain is walked here first; each
// block must lie inside the file, be reached once, and the records it holds must add up to the
// header's count.
void ParadoxTable::checkBlockChain(const QByteArray &h, QFile &file) const
{
    const int recordSize = u16(h, 0x00);
    const int headerSize = u16(h, 0x02);
    const qint64 blockSize = qint64(quint8(h[0x05])) * 1024;
    const qint64 records = qint64(u16(h, 0x06)) | (qint64(u16(h, 0x08)) << 16);
    const int fileBlocks = u16(h, 0x0C);
    const int firstBlock = u16(h, 0x0E);
    constexpr int kBlockHead = 6;
    const qint64 perBlock = (blockSize - kBlockHead) / recordSize;
    if (records < 0 || records > qint64(fileBlocks) * perBlock)
        fail(QStringLiteral("кількість записів більша, ніж уміщає файл"));
    std::vector<bool> seen(std::size_t(fileBlocks) + 1, false);
    qint64 found = 0;
    for (int block = firstBlock; block != 0;) {
        if (block > fileBlocks || seen[std::size_t(block)])
            fail(QStringLiteral("ланцюжок блоків пошкоджено"));
        seen[std::size_t(block)] = true;
        if (!file.seek(headerSize + qint64(block - 1) * blockSize))
            fail(QStringLiteral("ланцюжок блоків пошкоджено"));
        const QByteArray b = file.read(kBlockHead);
        if (b.size() < kBlockHead)
            fail(QStringLiteral("ланцюжок блоків пошкоджено"));
        const int lastOffset = qint16(u16(b, 4));
        if (lastOffset >= 0) {
            if (lastOffset % recordSize != 0 || lastOffset / recordSize >= perBlock)
                fail(QStringLiteral("блок даних пошкоджено"));
            found += lastOffset / recordSize + 1;
        }
        block = u16(b, 0);
    }
    if (found != records)
        fail(QStringLiteral("кількість записів не відповідає блокам даних"));
}

QString ParadoxTable::blobFileFor(const QString &dbPath)
{
    const QFileInfo info(dbPath);
    const QString wanted = info.completeBaseName() + QStringLiteral(".mb");
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files);
    for (const QString &name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return {};
}

QStringList ParadoxTable::filesOf(const QString &dbPath)
{
    QStringList files{dbPath};
    const QString mb = blobFileFor(dbPath);
    if (!mb.isEmpty())
        files << mb;
    return files;
}

int ParadoxTable::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ParadoxTable::recordCount() const
{
    return PX_get_num_records(m_doc);
}

int ParadoxTable::primaryKeyFields() const
{
    return m_doc->px_head->px_primarykeyfields;
}

std::vector<char> ParadoxTable::rawRecord(int index) const
{
    std::vector<char> buffer(std::size_t(m_recordSize) + 1, 0);
    int deleted = 0;
    pxdatablockinfo_t info;
    if (!PX_get_record2(m_doc, index, buffer.data(), &deleted, &info)) {
        const QString detail = m_errors->last;
        m_errors->last.clear();
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\": не вдалося прочитати запис %2 (%3)")
                                   .arg(fileLabel(m_path)).arg(index + 1).arg(detail));
    }
    return buffer;
}

QVariantList ParadoxTable::record(int index) const
{
    std::vector<char> buffer = rawRecord(index);
    QVariantList values;
    values.reserve(m_columns.size());
    for (const Column &c : m_columns)
        values << decode(c, buffer.data());
    return values;
}

QVariant ParadoxTable::decode(const Column &c, char *record) const
{
    char *data = record + c.offset;
    if (c.pxType != pxfAlpha && !isBlobType(c.pxType) && c.pxType != pxfBCD) {
        // A fixed-size value whose bytes are all zero was never set (the library reads some of
        // them as a number).
        bool any = false;
        for (int i = 0; i < c.length && !any; ++i)
            any = data[i] != 0;
        if (!any)
            return QVariant(ds::metaTypeOf(c.type));
    }
    switch (c.pxType) {
    case pxfAlpha: {
        const int len = int(strnlen(data, std::size_t(c.length)));
        if (len == 0)
            return QVariant(QMetaType::fromType<QString>());
        return m_codePage.decode(QByteArray(data, len));
    }
    case pxfDate: {
        long v = 0;
        if (PX_get_data_long(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<QDate>());
        return QDate::fromJulianDay(kJulianDayOfDayZero + v);
    }
    case pxfShort: {
        short v = 0;
        if (PX_get_data_short(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<int>());
        return int(v);
    }
    case pxfLong:
    case pxfAutoInc: {
        long v = 0;
        if (PX_get_data_long(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<int>());
        return int(v);
    }
    case pxfCurrency:
    case pxfNumber: {
        double v = 0;
        if (PX_get_data_double(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<double>());
        return v;
    }
    case pxfBCD: {
        // The first byte holds the sign and the number of decimals; a value whose decimals are not
        // the column's is refused by the library, which then loses the text it made for it.
        if (data[0] == 0 || (quint8(data[0]) & 0x3F) != c.decimals)
            return QVariant(QMetaType::fromType<double>());
        char *text = nullptr;
        if (PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char *>(data), c.decimals, &text) <= 0 || !text)
            return QVariant(QMetaType::fromType<double>());
        const double v = QByteArray(text).toDouble();
        m_doc->free(m_doc, text);
        return v;
    }
    case pxfLogical: {
        char v = 0;
        if (PX_get_data_byte(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<bool>());
        return v != 0;
    }
    case pxfTime: {
        long v = 0;
        if (PX_get_data_long(m_doc, data, c.length, &v) <= 0)
            return QVariant(QMetaType::fromType<QString>());
        const QTime t = QTime::fromMSecsSinceStartOfDay(int(v));
        return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
    }
    case pxfTimestamp: {
        double v = 0;
        // Outside years 1 to 9999 (or not a number at all) the value cannot be a moment.
        if (PX_get_data_double(m_doc, data, c.length, &v) <= 0 || !(v >= 0 && v < kLastTimestampMs))
            return QVariant(QMetaType::fromType<QDateTime>());
        const qint64 ms = qint64(v);
        const QDate d = QDate::fromJulianDay(kJulianDayOfDayZero + ms / kMsPerDay);
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay)));
    }
    case pxfBytes: {
        bool any = false;
        for (int i = 0; i < c.length && !any; ++i)
            any = data[i] != 0;
        return any ? QVariant(QByteArray(data, c.length)) : QVariant(QMetaType::fromType<QByteArray>());
    }
    default:
        break;
    }
    if (!isBlobType(c.pxType))
        return {};
    const QByteArray bytes = readBlob(c, data);
    if (c.type == ds::FieldType::Memo) {
        if (bytes.isEmpty())
            return QVariant(QMetaType::fromType<QString>());
        int len = int(bytes.size());
        while (len > 0 && bytes[len - 1] == '\0')
            --len;
        return m_codePage.decode(bytes.left(len));
    }
    return bytes.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(bytes);
}

// A memo or blob column: the leader (the first length-10 bytes of the value), then the value's
// place in the ".mb" file (4 bytes: block offset, its low byte the slot in a shared block), its
// length (4 bytes) and a change count (2 bytes). A value that fits the leader is not in the file.
QByteArray ParadoxTable::readBlob(const Column &c, const char *field) const
{
    const int leader = c.length - kBlobTail;
    const quint32 place = u32(field + leader);
    const quint32 length = u32(field + leader + 4);
    if (length == 0)
        return {};
    if (place == 0 && length <= quint32(leader))
        return QByteArray(field, int(length));
    if (m_blobPath.isEmpty())
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\": немає файлу .mb з вмістом поля \"%2\"")
                                   .arg(fileLabel(m_path), c.name));
    if (!m_blob) {
        m_blob = std::make_unique<QFile>(m_blobPath);
        if (!m_blob->open(QIODevice::ReadOnly)) {
            m_blob.reset();
            throw ds::DataSetError(QStringLiteral("Не вдалося відкрити файл \"%1\"").arg(fileLabel(m_blobPath)));
        }
    }
    const qint64 blockStart = qint64(place & 0xFFFFFF00u);
    const int slot = int(place & 0xFF);
    QFile &mb = *m_blob;
    const auto broken = [&]() {
        return ds::DataSetError(QStringLiteral("Файл \"%1\" пошкоджено: поле \"%2\" вказує за його межі")
                                    .arg(fileLabel(m_blobPath), c.name));
    };
    if (!mb.seek(blockStart))
        throw broken();
    const QByteArray head = mb.read(12);
    if (head.size() < 9)
        throw broken();
    qint64 dataStart = 0;
    if (slot == 0xFF) {
        // A block of its own: type 2, then the number of 4 KB chunks, the length, the change count.
        if (quint8(head[0]) != 2)
            throw broken();
        dataStart = blockStart + 9;
    } else {
        // A shared block (type 3) with an index of 64 five-byte entries after its 12-byte head;
        // an entry's first byte is the value's offset in 16-byte units.
        if (quint8(head[0]) != 3 || slot > 63)
            throw broken();
        if (!mb.seek(blockStart + 12 + slot * 5))
            throw broken();
        const QByteArray entry = mb.read(5);
        if (entry.size() < 5 || quint8(entry[0]) == 0)
            throw broken();
        dataStart = blockStart + qint64(quint8(entry[0])) * 16;
    }
    // The length comes from the record: the file must hold it before room is made for it.
    if (qint64(length) > mb.size() - dataStart || !mb.seek(dataStart))
        throw broken();
    QByteArray bytes = mb.read(qint64(length));
    if (bytes.size() != qint64(length))
        throw broken();
    // A graphic value starts with an 8-byte head of its own before the picture.
    if (c.pxType == pxfGraphic && bytes.size() > 8)
        bytes.remove(0, 8);
    return bytes;
}

// Writes a memo or blob value: in the leader when it fits, else in a block of its own appended
// to the ".mb" file.
void ParadoxTable::writeBlob(const Column &c, const QByteArray &bytes, char *field)
{
    const int leader = c.length - kBlobTail;
    std::memset(field, 0, std::size_t(c.length));
    if (bytes.isEmpty())
        return;
    if (c.pxType == pxfGraphic)
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\": поле \"%2\": графічні поля не записуються")
                                   .arg(fileLabel(m_path), c.name));
    std::memcpy(field, bytes.constData(), std::size_t(std::min<qsizetype>(bytes.size(), leader)));
    put32(field + leader + 4, quint32(bytes.size()));
    field[leader + 8] = 1;
    if (bytes.size() <= leader)
        return;
    if (m_blobPath.isEmpty())
        throw ds::DataSetError(QStringLiteral("Таблиця \"%1\": немає файлу .mb для поля \"%2\"")
                                   .arg(fileLabel(m_path), c.name));
    m_blob.reset();
    QFile mb(m_blobPath);
    if (!mb.open(QIODevice::ReadWrite))
        throw ds::DataSetError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileLabel(m_blobPath)));
    constexpr qint64 chunk = 4096;
    const qint64 start = (mb.size() + chunk - 1) / chunk * chunk;
    const qint64 chunks = (9 + bytes.size() + chunk - 1) / chunk;
    QByteArray block(int(chunks * chunk), '\0');
    block[0] = 2;
    block[1] = char(chunks & 0xFF);
    block[2] = char((chunks >> 8) & 0xFF);
    put32(block.data() + 3, quint32(bytes.size()));
    block[7] = 1;
    std::memcpy(block.data() + 9, bytes.constData(), std::size_t(bytes.size()));
    if (!mb.seek(start) || mb.write(block) != block.size())
        throw ds::DataSetError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileLabel(m_blobPath)));
    put32(field + leader, quint32(start) | 0xFFu);
}

void ParadoxTable::encode(const Column &c, const QVariant &value, char *record)
{
    char *data = record + c.offset;
    std::memset(data, 0, std::size_t(c.length));
    const bool isNull = !value.isValid() || value.isNull()
                        || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    if (isNull)
        return;
    switch (c.pxType) {
    case pxfAlpha: {
        const QByteArray bytes = m_codePage.encode(value.toString()).left(c.length);
        std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    case pxfDate: {
        const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
        if (d.isValid())
            PX_put_data_long(m_doc, data, c.length, int(d.toJulianDay() - kJulianDayOfDayZero));
        return;
    }
    case pxfShort:
        PX_put_data_short(m_doc, data, c.length, short(value.toInt()));
        return;
    case pxfLong:
    case pxfAutoInc:
        PX_put_data_long(m_doc, data, c.length, value.toInt());
        return;
    case pxfCurrency:
    case pxfNumber:
        PX_put_data_double(m_doc, data, c.length, value.toDouble());
        return;
    case pxfBCD: {
        QByteArray text = QByteArray::number(value.toDouble(), 'f', c.decimals);
        PX_put_data_bcd(m_doc, data, c.decimals, text.data());
        return;
    }
    case pxfLogical:
        PX_put_data_byte(m_doc, data, c.length, value.toBool() ? 1 : 0);
        return;
    case pxfTime: {
        const QTime t = value.typeId() == QMetaType::QTime ? value.toTime()
                        : value.typeId() == QMetaType::QDateTime ? value.toDateTime().time()
                        : QTime::fromString(value.toString(), value.toString().size() > 8 ? QStringLiteral("hh:mm:ss.zzz")
                                                                                          : QStringLiteral("hh:mm:ss"));
        if (t.isValid())
            PX_put_data_long(m_doc, data, c.length, t.msecsSinceStartOfDay());
        return;
    }
    case pxfTimestamp: {
        const QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0)) : value.toDateTime();
        if (dt.isValid()) {
            const double ms = double(dt.date().toJulianDay() - kJulianDayOfDayZero) * double(kMsPerDay)
                              + double(dt.time().msecsSinceStartOfDay());
            PX_put_data_double(m_doc, data, c.length, ms);
        }
        return;
    }
    case pxfBytes: {
        const QByteArray bytes = value.toByteArray().left(c.length);
        std::memcpy(data, bytes.constData(), std::size_t(bytes.size()));
        return;
    }
    default:
        break;
    }
    if (isBlobType(c.pxType)) {
        const QByteArray bytes = c.type == ds::FieldType::Memo ? m_codePage.encode(value.toString()) : value.toByteArray();
        writeBlob(c, bytes, data);
    }
}

// The library does not read back records written through the same handle, so the greatest
// number is found once, before this handle's first write, and kept up to date afterwards.
qint64 ParadoxTable::nextAutoInc()
{
    if (m_autoIncMax < 0) {
        int column = -1;
        for (int i = 0; i < m_columns.size() && column < 0; ++i)
            if (m_columns[i].pxType == pxfAutoInc)
                column = i;
        qint64 max = std::max(0, m_doc->px_head->px_autoinc);
        if (column >= 0) {
            const int n = recordCount();
            for (int r = 0; r < n; ++r)
                max = std::max<qint64>(max, record(r).at(column).toLongLong());
        }
        m_autoIncMax = max;
    }
    return m_autoIncMax + 1;
}

void ParadoxTable::append(const QVariantList &values, QVariantList *stored)
{
    if (m_access != Access::Write)
        throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" відкрито лише для читання").arg(fileLabel(m_path)));
    QVariantList row = values;
    while (row.size() < m_columns.size())
        row << QVariant();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].pxType != pxfAutoInc)
            continue;
        const qint64 next = nextAutoInc();
        if (row[i].isNull() || !row[i].isValid())
            row[i] = int(next);
        m_autoIncMax = std::max<qint64>(m_autoIncMax, row[i].toLongLong());
        m_doc->px_head->px_autoinc = int(m_autoIncMax);
    }
    std::vector<char> buffer(std::size_t(m_recordSize) + 1, 0);
    for (int i = 0; i < m_columns.size(); ++i)
        encode(m_columns[i], row[i], buffer.data());
    m_errors->last.clear();
    if (PX_put_recordn(m_doc, buffer.data(), recordCount()) < 0)
        throwIfLibraryFailed(QStringLiteral("запис не додано"));
    throwIfLibraryFailed(QStringLiteral("запис не додано"));
    if (stored)
        *stored = row.mid(0, m_columns.size());
}

void ParadoxTable::update(int index, const QVariantList &values)
{
    if (m_access != Access::Write)
        throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" відкрито лише для читання").arg(fileLabel(m_path)));
    std::vector<char> buffer(std::size_t(m_recordSize) + 1, 0);
    for (int i = 0; i < m_columns.size(); ++i)
        encode(m_columns[i], values.value(i), buffer.data());
    m_errors->last.clear();
    if (PX_put_recordn(m_doc, buffer.data(), index) < 0)
        throwIfLibraryFailed(QStringLiteral("запис не змінено"));
    throwIfLibraryFailed(QStringLiteral("запис не змінено"));
}

void ParadoxTable::removeLast()
{
    if (m_access != Access::Write)
        throw ds::DataSetError(QStringLiteral("Таблицю \"%1\" відкрито лише для читання").arg(fileLabel(m_path)));
    m_errors->last.clear();
    if (PX_delete_record(m_doc, recordCount() - 1) < 0)
        throwIfLibraryFailed(QStringLiteral("запис не видалено"));
}

// The library leaves a block whose last record went in the chain, and then counts it as full of
// records: every later record would be looked for in the wrong place (read as another one, or
// deleted instead of it). So records only ever go from the end, where an emptied block has none
// behind it, and those that stay are written again from the first block on.
void ParadoxTable::removeRecords(const std::vector<int> &indices)
{
    if (indices.empty())
        return;
    const int n = recordCount();
    std::vector<std::vector<char>> kept;
    auto doomed = indices.cbegin();
    for (int r = indices.front(); r < n; ++r) {
        if (doomed != indices.cend() && *doomed == r) {
            ++doomed;
            continue;
        }
        kept.push_back(rawRecord(r));
    }
    for (int r = n - 1; r >= indices.front(); --r)
        removeLast();
    // Memo and picture values stay in the ".mb" file where the records point.
    for (std::vector<char> &record : kept) {
        m_errors->last.clear();
        if (PX_put_recordn(m_doc, record.data(), recordCount()) < 0)
            throwIfLibraryFailed(QStringLiteral("запис не записано знову"));
        throwIfLibraryFailed(QStringLiteral("запис не записано знову"));
    }
}

void ParadoxTable::removeAll()
{
    while (recordCount() > 0)
        removeLast();
    // No record points into the memo file any longer: its values go too (its first block is its
    // header), or a table emptied and filled again would hold every memo once per filling.
    constexpr qint64 kBlobHeader = 4096;
    if (m_blobPath.isEmpty())
        return;
    m_blob.reset();
    QFile mb(m_blobPath);
    if (mb.size() > kBlobHeader && (!mb.open(QIODevice::ReadWrite) || !mb.resize(kBlobHeader)))
        throw ds::DataSetError(QStringLiteral("Не вдалося записати файл \"%1\"").arg(fileLabel(m_blobPath)));
}

}  // namespace px
