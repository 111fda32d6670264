/*
 * Turns a BIFF5 or BIFF8 workbook stream into a Workbook in two passes. The first pass reads the
 * globals records up to the first EOF. It collects the code page, sheet offsets and names, shared
 * strings, number formats, the XF list, the date system and the tab on top. The second pass starts
 * at each worksheet's BOF offset and puts one cell per value record. readRecords joins CONTINUE
 * data onto the record before it and notes each seam, and readChars uses those seams. The small
 * readers return 0 for any byte past the end, so short records read as zeros rather than failing.
 */
#include "excel/BiffReader.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

#include <cmath>
#include <cstring>

#include "excel/NumberFormat.h"
#include "excel/WorkbookError.h"
#include "paradox/CodePage.h"

namespace excel {

namespace {

enum Record : quint16 {
    Formula = 0x0006, Eof = 0x000A, DateMode = 0x0022, Continue = 0x003C, Window1 = 0x003D, CodePage = 0x0042,
    BoundSheet = 0x0085, MulRk = 0x00BD, Xf = 0x00E0, Sst = 0x00FC, LabelSst = 0x00FD,
    RString = 0x00D6, Number = 0x0203, Label = 0x0204, BoolErr = 0x0205, String = 0x0207, Rk = 0x027E,
    Format = 0x041E, Bof = 0x0809
};

// One logical record; `breaks` lists the seams in ascending order, because readRecords appends
// them as it goes.
struct Rec {
    quint16 type = 0;
    QByteArray data;   // with the data of the CONTINUE records that follow, where they belong
    QList<qsizetype> breaks;   // where each CONTINUE's data begins inside `data`
};

class Damaged {
public:
    explicit Damaged(const QString &fileName) : m_fileName(fileName) {}
    // Never returns; every caller relies on the throw to stop reading.
    [[noreturn]] void operator()(const char *what) const
    {
        throw WorkbookError(QStringLiteral("Файл \"%1\" пошкоджений або не є книгою MS Excel (%2).")
                                .arg(m_fileName, QString::fromUtf8(what)));
    }

private:
    QString m_fileName;
};

quint8 u8(const QByteArray &d, qsizetype at)
{
    return at >= 0 && at < d.size() ? quint8(d[at]) : 0;
}

quint16 u16(const QByteArray &d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        return 0;
    // Little-endian: bytes 0x34 0x12 give 0x1234.
    return quint16(quint8(d[at]) | quint8(d[at + 1]) << 8);
}

quint32 u32(const QByteArray &d, qsizetype at)
{
    // If either half reaches past the end, that half reads as 0.
    return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16;
}

double f64(const QByteArray &d, qsizetype at)
{
    // Eight little-endian bytes reinterpreted as an IEEE double; memcpy avoids aliasing the
    // integer.
    quint64 bits = quint64(u32(d, at)) | quint64(u32(d, at + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// With bit 1 set, the top 30 bits are a signed integer. Otherwise they are the top bits of a
// double whose low 32 bits are zero. Bit 0 divides by 100. Example: 0x192 has bit 1 set, so 402 >>
// 2 = 100; 0x193 gives 1.0.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 2) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// Reads a string of `chars` characters at `at`; a CONTINUE break inside the characters starts
// with a fresh option byte that says whether the rest is one byte or two per character.
QString readChars(const Rec &rec, qsizetype &at, int chars, bool wide)
{
    QString text;
    text.reserve(chars);
    while (chars > 0 && at < rec.data.size()) {
        // The next seam after `at` bounds this run of characters; with no seam left, the record's
        // end does.
        qsizetype end = rec.data.size();
        for (qsizetype b : rec.breaks)
            if (b > at) {
                end = b;
                break;
            }
        while (chars > 0 && at + (wide ? 2 : 1) <= end) {
            text.append(wide ? QChar(u16(rec.data, at)) : QChar(quint8(rec.data[at])));
            at += wide ? 2 : 1;
            --chars;
        }
        // At a seam, the first byte of the CONTINUE data re-declares the width for the remaining
        // characters. If data runs out anywhere else, the text comes back short.
        if (chars > 0 && at == end && end < rec.data.size()) {
            wide = rec.data[at] & 1;
            ++at;
        } else if (chars > 0) {
            break;
        }
    }
    return text;
}

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count), with the rich-text and
// phonetic blocks of SST entries skipped.
QString readString(const Rec &rec, qsizetype &at, bool shortCount)
{
    // Flag 0x01 means two bytes per character, 0x08 adds a rich-text run count and 0x04 adds a
    // phonetic block size. Both blocks come after the characters and are stepped over with 4 bytes
    // per run.
    const int chars = shortCount ? u8(rec.data, at) : u16(rec.data, at);
    at += shortCount ? 1 : 2;
    const quint8 flags = u8(rec.data, at++);
    int runs = 0;
    quint32 extSize = 0;
    if (flags & 0x08) {
        runs = u16(rec.data, at);
        at += 2;
    }
    if (flags & 0x04) {
        extSize = u32(rec.data, at);
        at += 4;
    }
    const QString text = readChars(rec, at, chars, flags & 0x01);
    at += qsizetype(runs) * 4 + qsizetype(extSize);
    return text;
}

// Excel 5 and 95 keep texts as bytes in the workbook's code page, after an 8- or 16-bit count.
QString readByteString(const Rec &rec, qsizetype &at, bool shortCount, const px::CodePage &codePage)
{
    const int chars = shortCount ? u8(rec.data, at) : u16(rec.data, at);
    at += shortCount ? 1 : 2;
    // mid() stops at the record's end, and `at` advances only by the bytes actually taken.
    const QByteArray bytes = rec.data.mid(at, chars);
    at += bytes.size();
    return codePage.decode(bytes);
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    // Any code not listed also shows as "#N/A".
    default: return QStringLiteral("#N/A");
    }
}

// The records from `at` to the first EOF, each with its CONTINUE records joined.
QList<Rec> readRecords(const QByteArray &stream, qsizetype at, const Damaged &damaged)
{
    QList<Rec> records;
    // Each header is a 16-bit type and a 16-bit length. Reading stops after EOF, or when fewer
    // than 4 bytes remain.
    while (at + 4 <= stream.size()) {
        const quint16 type = u16(stream, at);
        const quint16 length = u16(stream, at + 2);
        if (at + 4 + length > stream.size())
            damaged("запис виходить за кінець книги");
        const QByteArray data = stream.mid(at + 4, length);
        at += 4 + length;
        // A CONTINUE that opens the list has nothing to join and stays a record of its own.
        if (type == Continue && !records.isEmpty()) {
            records.last().breaks.append(records.last().data.size());
            records.last().data += data;
            continue;
        }
        records.append({type, data, {}});
        if (type == Eof)
            break;
    }
    return records;
}

}  // namespace

Workbook readBiff(const QByteArray &stream, const QString &fileName)
{
    const Damaged damaged(fileName);
    // The BOF version sits at stream offset 4, just after the 4-byte record header.
    const quint16 version = u16(stream, 4);
    if (u16(stream, 0) != Bof || (version != 0x0600 && version != 0x0500))
        damaged("не BIFF5 чи BIFF8");
    const bool biff5 = version == 0x0500;
    // Excel 5 and 95 name their code page; 1252 when a workbook does not.
    px::CodePage codePage(1252);
    // Captures `codePage` by reference, so a CODEPAGE record read earlier in the same pass decodes
    // the names and formats that follow it.
    const auto text = [&](const Rec &rec, qsizetype &at, bool shortCount) {
        return biff5 ? readByteString(rec, at, shortCount, codePage) : readString(rec, at, shortCount);
    };
    struct SheetRef {
        QString name;
        // Absolute stream position of the sheet's own BOF record.
        quint32 offset;
        int kind;
    };
    QList<SheetRef> refs;
    QStringList strings;
    QHash<int, DateKind> formats;
    QList<DateKind> xfs;
    bool date1904 = false;
    int activeTab = 0;
    for (const Rec &rec : readRecords(stream, 0, damaged)) {
        qsizetype at = 0;
        switch (rec.type) {
        case CodePage: {
            const int number = u16(rec.data, 0);
            // Numbers outside this range, and 1200, keep the previous code page.
            if (number >= 437 && number <= 1258 && number != 1200)
                codePage = px::CodePage(number);
            break;
        }
        case BoundSheet:
            // The offset is at 0 and the sheet kind is at byte 5; the name starts at 6 with an
            // 8-bit count.
            at = 6;
            refs.append({text(rec, at, true), u32(rec.data, 0), u8(rec.data, 5)});
            break;
        case Sst: {
            // The second count is the number of unique strings. Reading also stops when the record
            // data ends, so a short table yields fewer strings.
            const quint32 count = u32(rec.data, 4);
            at = 8;
            for (quint32 i = 0; i < count && at < rec.data.size(); ++i)
                strings.append(readString(rec, at, false));
            break;
        }
        case Format:
            at = 2;
            // BIFF5 format codes have an 8-bit count and BIFF8 ones a 16-bit count, hence `biff5`
            // as `shortCount`.
            formats.insert(u16(rec.data, 0), classifyFormat(text(rec, at, biff5)));
            break;
        case Xf: {
            const int id = u16(rec.data, 2);
            // Cells refer to XFs by their position in this list. A format declared in the file
            // takes precedence over the built-in one with the same id.
            xfs.append(formats.contains(id) ? formats.value(id) : builtInFormat(id));
            break;
        }
        case DateMode: date1904 = u16(rec.data, 0) == 1; break;
        case Window1: activeTab = u16(rec.data, 10); break;
        default: break;
        }
    }

    Workbook book;
    // `tab` counts every sheet entry, charts included, while `activeSheet` indexes only kept
    // worksheets. Example: with entries [chart, A, B] and activeTab 2, B becomes book index 1.
    for (int tab = 0; tab < refs.size(); ++tab) {
        const SheetRef &ref = refs.at(tab);
        if (ref.kind != 0)   // chart, macro or VB sheet: no cells to read
            continue;
        if (ref.offset >= quint32(stream.size()) || u16(stream, ref.offset) != Bof)
            damaged("аркуш не знайдено");
        if (tab == activeTab)
            book.activeSheet = int(book.sheets.size());
        Sheet sheet;
        sheet.name = ref.name;
        const auto put = [&](int row, int column, const Cell &cell) {
            // Rows and columns come from 16-bit fields, so only the upper bounds of the
            // 65536-by-256 grid need checking.
            if (row >= 65536 || column >= 256)
                damaged("комірка поза аркушем");
            sheet.put(row, column, cell);
        };
        const auto styled = [&](int xf, double value) {
            // An XF index past the list shows the value as a plain number.
            return numberCell(value, xf < xfs.size() ? xfs.at(xf) : DateKind::None, date1904);
        };
        // Position of a formula whose text result is still to come in the next STRING record; -1
        // when none is pending.
        int formulaRow = -1, formulaColumn = -1;
        for (const Rec &rec : readRecords(stream, ref.offset, damaged)) {
            // Every cell record begins with row, column and XF. Other record types read these too,
            // but they are never used.
            const int row = u16(rec.data, 0);
            const int column = u16(rec.data, 2);
            const int xf = u16(rec.data, 4);
            qsizetype at = 6;
            switch (rec.type) {
            case Number: put(row, column, styled(xf, f64(rec.data, 6))); break;
            case Rk: put(row, column, styled(xf, rkValue(u32(rec.data, 6)))); break;
            case MulRk: {
                // Layout is row, first column, then 6-byte (XF, RK) pairs, then the last column.
                // Example: 24 bytes with columns 1 to 3 put pairs at offsets 4, 10 and 16. The
                // size test keeps the last pair from overlapping the trailing column field.
                const int last = u16(rec.data, rec.data.size() - 2);
                for (int c = column; c <= last && 4 + (c - column) * 6 + 6 <= rec.data.size() - 2; ++c) {
                    const qsizetype p = 4 + qsizetype(c - column) * 6;
                    put(row, c, styled(u16(rec.data, p), rkValue(u32(rec.data, p + 2))));
                }
                break;
            }
            case LabelSst: {
                const quint32 index = u32(rec.data, 6);
                if (index >= quint32(strings.size()))
                    damaged("рядок тексту поза таблицею");
                put(row, column, {CellType::Text, strings.at(int(index))});
                break;
            }
            case Label:
            // The text has a 16-bit count at offset 6; the formatting runs that follow an RSTRING
            // are ignored.
            case RString: put(row, column, {CellType::Text, text(rec, at, false)}); break;
            case BoolErr:
                // Byte 6 is the value and byte 7 says whether it is an error code.
                if (u8(rec.data, 7))
                    put(row, column, {CellType::Error, errorText(u8(rec.data, 6))});
                else
                    put(row, column, {CellType::Boolean, u8(rec.data, 6) != 0});
                break;
            case Formula:
                // The cached result fills bytes 6 to 13. When the top two bytes are 0xFFFF it is
                // not a number, and byte 6 names its kind; result kinds other than 0 to 2 put no
                // cell.
                if (u16(rec.data, 12) != 0xFFFF) {
                    put(row, column, styled(xf, f64(rec.data, 6)));
                } else {
                    const quint8 kind = u8(rec.data, 6);
                    if (kind == 0) {   // a text result follows in a STRING record
                        formulaRow = row;
                        formulaColumn = column;
                    } else if (kind == 1) {
                        put(row, column, {CellType::Boolean, u8(rec.data, 8) != 0});
                    } else if (kind == 2) {
                        put(row, column, {CellType::Error, errorText(u8(rec.data, 8))});
                    }
                }
                break;
            case String:
                // Only a pending text formula takes the STRING. Clearing the flag keeps a later
                // stray STRING from overwriting the cell.
                if (formulaRow >= 0) {
                    at = 0;
                    put(formulaRow, formulaColumn, {CellType::Text, text(rec, at, false)});
                    formulaRow = -1;
                }
                break;
            default: break;
            }
        }
        book.sheets.append(sheet);
    }
    return book;
}

}  // namespace excel
