#include "excel/XlsReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <freexl.h>

#include <vector>

#include "excel/BiffReader.h"
#include "excel/WorkbookError.h"

namespace excel {

namespace {

class Handle {
public:
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void *m_handle = nullptr;
};

// What a reading error means, in words; the number where freexl has no more to say.
QString reasonOf(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("файл не читається");
    case FREEXL_INVALID_CFBF_HEADER: return QStringLiteral("заголовок файлу неповний");
    case FREEXL_CFBF_INVALID_SECTOR_SIZE: return QStringLiteral("невідомий розмір сектора");
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY: return QStringLiteral("ланцюжок секторів пошкоджено");
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY: return QStringLiteral("ланцюжок малих секторів пошкоджено");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND: return QStringLiteral("у файлі немає книги");
    default: return QStringLiteral("помилка читання %1").arg(code);
    }
}

[[noreturn]] void damaged(const QString &path, int code)
{
    throw WorkbookError(QStringLiteral("Файл \"%1\" пошкоджений або не є книгою MS Excel (%2).")
                            .arg(QFileInfo(path).fileName(), reasonOf(code)));
}

Cell toCell(const FreeXL_CellValue &value)
{
    const auto text = [&] { return QString::fromUtf8(value.value.text_value); };
    switch (value.type) {
    case FREEXL_CELL_INT: return {CellType::Number, double(value.value.int_value)};
    case FREEXL_CELL_DOUBLE: return {CellType::Number, value.value.double_value};
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: return {CellType::Text, text()};
    case FREEXL_CELL_DATE: return {CellType::Date, QDate::fromString(text(), Qt::ISODate)};
    case FREEXL_CELL_DATETIME:
        return {CellType::DateTime, QDateTime::fromString(text(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    case FREEXL_CELL_TIME: return {CellType::Time, QTime::fromString(text(), QStringLiteral("HH:mm:ss"))};
    default: return {};
    }
}

quint32 le32(const QByteArray &data, qsizetype at)
{
    if (at < 0 || at + 4 > data.size())
        return 0xFFFFFFFFu;
    const auto *p = reinterpret_cast<const unsigned char *>(data.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// The sheet on top when the workbook was saved: the WINDOW1 record of the workbook globals.
int activeTab(const QByteArray &stream)
{
    constexpr quint16 kWindow1 = 0x003D, kEof = 0x000A;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const quint32 head = le32(stream, at);
        const quint16 type = quint16(head & 0xFFFF);
        const quint16 length = quint16(head >> 16);
        if (type == kWindow1 && length >= 12)
            return int(le32(stream, at + 4 + 10) & 0xFFFF);
        if (type == kEof)
            break;
        at += 4 + length;
    }
    return 0;
}

// freexl reads the streams of the compound file without checking that no sector belongs to two
// of them; such a file reads as a mix of its streams. Every chain the file declares is walked
// once here, and a sector reached twice, a chain running outside the file or into a loop, or a
// header that does not fit makes the file damaged. Returns the workbook stream.
QByteArray checkCompoundFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        damaged(path, FREEXL_FILE_NOT_FOUND);
    const QByteArray data = file.readAll();
    if (data.size() < 512)
        damaged(path, FREEXL_INVALID_CFBF_HEADER);
    const int shift = int(le32(data, 0x1E) & 0xFFFF);
    // The mini stream's pieces are always 64 bytes; any other size is a damaged header.
    if ((shift != 9 && shift != 12) || (le32(data, 0x20) & 0xFFFF) != 6)
        damaged(path, FREEXL_CFBF_INVALID_SECTOR_SIZE);
    const qsizetype sectorSize = qsizetype(1) << shift;
    const auto sectorCount = quint32((data.size() + sectorSize - 1) / sectorSize - 1);
    const auto offsetOf = [&](quint32 sector) { return (qsizetype(sector) + 1) * sectorSize; };
    constexpr quint32 kEnd = 0xFFFFFFFEu, kFree = 0xFFFFFFFFu;

    // The FAT sectors, from the header's list and the chain of extension sectors.
    QList<quint32> fatSectors;
    const quint32 fatCount = le32(data, 0x2C);
    for (int i = 0; i < 109 && quint32(fatSectors.size()) < fatCount; ++i)
        fatSectors.append(le32(data, 0x4C + 4 * i));
    quint32 difat = le32(data, 0x44);
    const qsizetype perSector = sectorSize / 4;
    for (quint32 guard = 0; difat != kEnd && difat != kFree && quint32(fatSectors.size()) < fatCount; ++guard) {
        if (difat >= sectorCount || guard > sectorCount)
            damaged(path, FREEXL_CFBF_ILLEGAL_FAT_ENTRY);
        for (qsizetype i = 0; i < perSector - 1 && quint32(fatSectors.size()) < fatCount; ++i)
            fatSectors.append(le32(data, offsetOf(difat) + 4 * i));
        difat = le32(data, offsetOf(difat) + 4 * (perSector - 1));
    }
    std::vector<quint32> fat;
    for (const quint32 sector : std::as_const(fatSectors)) {
        if (sector >= sectorCount)
            damaged(path, FREEXL_CFBF_ILLEGAL_FAT_ENTRY);
        for (qsizetype i = 0; i < perSector; ++i)
            fat.push_back(le32(data, offsetOf(sector) + 4 * i));
    }

    std::vector<bool> seen(sectorCount, false);
    const auto walk = [&](quint32 start) {
        QList<quint32> chain;
        for (quint32 sector = start; sector != kEnd && sector != kFree;) {
            if (sector >= sectorCount || sector >= fat.size() || seen[sector])
                damaged(path, FREEXL_CFBF_ILLEGAL_FAT_ENTRY);
            seen[sector] = true;
            chain.append(sector);
            sector = fat[sector];
        }
        return chain;
    };
    const QList<quint32> directory = walk(le32(data, 0x30));
    const QList<quint32> miniFatChain = walk(le32(data, 0x3C));
    const quint32 cutoff = le32(data, 0x38);
    QList<quint32> rootChain, bookChain;
    quint32 bookStart = kEnd, bookSize = 0;
    for (const quint32 sector : directory) {
        for (qsizetype entry = 0; entry < sectorSize / 128; ++entry) {
            const qsizetype at = offsetOf(sector) + entry * 128;
            const int type = at + 0x43 <= data.size() ? static_cast<unsigned char>(data.at(at + 0x42)) : 0;
            const quint32 start = le32(data, at + 0x74);
            const quint32 size = le32(data, at + 0x78);
            // The root entry's chain is the mini stream; small streams live inside it.
            QList<quint32> chain;
            if (type == 5 || (type == 2 && size >= cutoff))
                chain = walk(start);
            if (type == 5)
                rootChain = chain;
            const int nameChars = int(le32(data, at + 0x40) & 0xFFFF) / 2 - 1;
            const QString name = type == 2 && nameChars > 0 && nameChars <= 31
                                     ? QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + at),
                                                          nameChars)
                                     : QString();
            if (name == QLatin1String("Workbook") || name == QLatin1String("Book")) {
                bookChain = chain;
                bookStart = start;
                bookSize = size;
            }
        }
    }
    QByteArray stream;
    if (bookSize >= cutoff) {
        for (const quint32 sector : std::as_const(bookChain))
            stream += data.mid(offsetOf(sector), sectorSize);
    } else if (bookStart != kEnd) {
        // A small workbook lives in the mini stream: 64-byte pieces chained by the mini FAT.
        QByteArray container, miniFatBytes;
        for (const quint32 sector : std::as_const(rootChain))
            container += data.mid(offsetOf(sector), sectorSize);
        for (const quint32 sector : miniFatChain)
            miniFatBytes += data.mid(offsetOf(sector), sectorSize);
        constexpr qsizetype miniSize = 64;
        std::vector<bool> miniSeen(std::size_t(miniFatBytes.size() / 4), false);
        for (quint32 mini = bookStart; mini != kEnd && mini != kFree;) {
            if (mini >= miniSeen.size() || miniSeen[mini] || qsizetype(mini + 1) * miniSize > container.size())
                damaged(path, FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY);
            miniSeen[mini] = true;
            stream += container.mid(qsizetype(mini) * miniSize, miniSize);
            mini = le32(miniFatBytes, qsizetype(mini) * 4);
        }
    }
    if (stream.size() < qsizetype(bookSize))
        damaged(path, FREEXL_BIFF_WORKBOOK_NOT_FOUND);
    return stream.left(qsizetype(bookSize));
}

}  // namespace

Workbook readXls(const QString &path)
{
    // Every version a compound file holds (Excel 5 to 2003) goes through our own record reader,
    // which checks each read against the stream's end: freexl leaves out the values of formula
    // cells, gives up on some workbooks with charts and reads past its buffers on damaged older
    // workbooks.
    return readBiff(checkCompoundFile(path), QFileInfo(path).fileName());
}

Workbook readXlsFreexl(const QString &path)
{
    const QByteArray stream = checkCompoundFile(path);
    const int active = activeTab(stream);
    Handle xls;
    int rc = freexl_open(QFile::encodeName(path).constData(), &xls.m_handle);
    // freexl answers some workbooks it cannot parse with success and no handle.
    if (rc != FREEXL_OK || !xls.m_handle)
        damaged(path, rc);
    unsigned int info = 0;
    if (freexl_get_info(xls.m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(QStringLiteral("Книга \"%1\" захищена паролем.").arg(QFileInfo(path).fileName()));
    unsigned int sheetCount = 0;
    if ((rc = freexl_get_info(xls.m_handle, FREEXL_BIFF_SHEET_COUNT, &sheetCount)) != FREEXL_OK)
        damaged(path, rc);

    Workbook book;
    for (unsigned short index = 0; index < sheetCount; ++index) {
        Sheet sheet;
        const char *name = nullptr;
        if ((rc = freexl_get_worksheet_name(xls.m_handle, index, &name)) != FREEXL_OK)
            damaged(path, rc);
        sheet.name = QString::fromUtf8(name);
        if ((rc = freexl_select_active_worksheet(xls.m_handle, index)) != FREEXL_OK)
            damaged(path, rc);
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((rc = freexl_worksheet_dimensions(xls.m_handle, &rows, &columns)) != FREEXL_OK)
            damaged(path, rc);
        sheet.rows.resize(qsizetype(rows));
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if ((rc = freexl_get_cell_value(xls.m_handle, r, c, &value)) != FREEXL_OK)
                    damaged(path, rc);
                const Cell cell = toCell(value);
                if (cell.type != CellType::Empty)
                    sheet.put(int(r), c, cell);
            }
        }
        book.sheets.append(sheet);
    }
    book.activeSheet = active;
    return book;
}

}  // namespace excel
