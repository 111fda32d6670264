/*
 * Reads an .xlsx workbook, a zip of XML parts, into a Workbook. Archive owns the open zip and
 * hands out whole parts. readXlsx finds the workbook part through the package's root
 * relationships. It reads the workbook part's relationships, its sheet list and its date system.
 * It then reads the shared strings and the cell styles once, and each sheet part in turn, since
 * cells refer into both lists by index. Every malformed part, failed parse or out-of-range value
 * goes through damaged, so one WorkbookError ends the read and no partial Workbook is returned.
 */
#include "excel/XlsxReader.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QXmlStreamReader>

#include <zip.h>

#include <cmath>

#include "excel/NumberFormat.h"
#include "excel/WorkbookError.h"

namespace excel {

namespace {

// Every check funnels here; the message carries only the file's name plus a short detail of what
// failed.
[[noreturn]] void damaged(const QString &path, const QString &detail)
{
    throw WorkbookError(QStringLiteral("Файл \"%1\" пошкоджений або не є книгою MS Excel (%2).")
                            .arg(QFileInfo(path).fileName(), detail));
}

// Owns the libzip handle for one read; copying is deleted so that two objects never discard the
// same handle.
class Archive {
public:
    explicit Archive(const QString &path) : m_path(path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!m_zip)
            damaged(path, QStringLiteral("архів не читається"));
    }
    // Runs only for an opened handle, because a failed open throws from the constructor;
    // zip_discard closes the archive without writing anything back.
    ~Archive() { zip_discard(m_zip); }
    Archive(const Archive &) = delete;
    Archive &operator=(const Archive &) = delete;

    bool has(const QString &name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }

    QByteArray read(const QString &name) const
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat(m_zip, name.toUtf8().constData(), 0, &stat) != 0)
            damaged(m_path, QStringLiteral("немає частини %1").arg(name));
        // A part far larger than any worksheet the program reads is a damaged or crafted file.
        constexpr zip_uint64_t kLargestPart = 512ull * 1024 * 1024;
        // The size is reserved before a byte is inflated: it must be one the stored bytes can
        // give (deflate expands about a thousandfold at most).
        constexpr zip_uint64_t kMostInflation = 1032;
        // A part with an unknown size is refused. So is one declaring more than kMostInflation
        // times its stored bytes plus 1024: with 1000 stored bytes the limit is 1000 * 1032 + 1024
        // = 1,033,024. This happens before the buffer is allocated.
        if (!(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.size > kLargestPart
            || stat.size > stat.comp_size * kMostInflation + 1024)
            damaged(m_path, QStringLiteral("частина %1 завелика").arg(name));
        zip_file_t *entry = zip_fopen(m_zip, name.toUtf8().constData(), 0);
        if (!entry)
            damaged(m_path, QStringLiteral("частина %1 не читається").arg(name));
        // The buffer is exactly the declared size, and a read that returns fewer bytes than
        // declared counts as damage rather than a short part.
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(entry, data.data(), stat.size);
        zip_fclose(entry);
        if (got < 0 || zip_uint64_t(got) != stat.size)
            damaged(m_path, QStringLiteral("частина %1 не читається").arg(name));
        return data;
    }

private:
    QString m_path;
    zip_t *m_zip = nullptr;
};

// The folder part of a part name ("xl/workbook.xml" -> "xl/").
QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(QLatin1Char('/'));
    // Without a slash the part sits at the package root and the folder is empty.
    return slash < 0 ? QString() : part.left(slash + 1);
}

// A relationship target resolved against the folder of its source part.
QString resolve(const QString &folder, const QString &target)
{
    // A leading slash means relative to the package root, and zip entry names carry no leading
    // slash.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // Example: folder "xl/" with target "../media/a.png" splits into xl, .., media, a.png and
    // joins to "media/a.png". A ".." with nothing left to remove is dropped, so a target never
    // climbs above the root.
    QStringList parts = (folder + target).split(QLatin1Char('/'));
    QStringList out;
    for (const QString &p : parts) {
        if (p == QLatin1String(".."))
            out.isEmpty() ? void() : out.removeLast();
        else if (p != QLatin1String("."))
            out.append(p);
    }
    return out.join(QLatin1Char('/'));
}

void checkXml(const QXmlStreamReader &xml, const QString &path, const QString &part)
{
    if (xml.hasError())
        damaged(path, QStringLiteral("%1: %2").arg(part, xml.errorString()));
}

// Relationship id -> part name, of the part `source`.
QHash<QString, QString> readRelationships(const Archive &zip, const QString &path, const QString &source)
{
    // For "xl/workbook.xml" this gives "xl/_rels/workbook.xml.rels". A part without a .rels file
    // gets an empty map, and every sheet lookup through it then fails as a missing sheet.
    const QString relsName = folderOf(source) + QStringLiteral("_rels/") + source.mid(folderOf(source).size())
                             + QStringLiteral(".rels");
    QHash<QString, QString> targets;
    if (!zip.has(relsName))
        return targets;
    QXmlStreamReader xml(zip.read(relsName));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
            const auto a = xml.attributes();
            // A repeated Id replaces the earlier target.
            targets.insert(a.value(QLatin1String("Id")).toString(),
                           resolve(folderOf(source), a.value(QLatin1String("Target")).toString()));
        }
    }
    checkXml(xml, path, relsName);
    return targets;
}

QString officeDocument(const Archive &zip, const QString &path)
{
    if (zip.has(QStringLiteral("_rels/.rels"))) {
        QXmlStreamReader xml(zip.read(QStringLiteral("_rels/.rels")));
        while (!xml.atEnd()) {
            xml.readNext();
            // Takes the first relationship whose Type ends in /officeDocument; returning here
            // skips the parse-error check of the rest of the part.
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")
                && xml.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument")))
                return resolve(QString(), xml.attributes().value(QLatin1String("Target")).toString());
        }
        checkXml(xml, path, QStringLiteral("_rels/.rels"));
    }
    // Used when there is no root relationships part or none of its entries names the main
    // document.
    return QStringLiteral("xl/workbook.xml");
}

// The text of a <si> or <is> element: its runs joined, phonetic guides left out.
QString readRichText(QXmlStreamReader &xml, QStringView endName)
{
    QString text;
    // Depth of open rPh elements. Text runs inside a phonetic guide are skipped, and a t element
    // outside them is taken whole by readElementText, which also consumes its end tag.
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && phonetic == 0)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            // Stops at the end tag of the element that started the text, leaving the reader just
            // past it for the caller's loop.
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == endName)
                break;
        }
    }
    return text;
}

QStringList readSharedStrings(const Archive &zip, const QString &path, const QString &part)
{
    QStringList strings;
    // The list position is the index a cell of type "s" stores. Without the part the list stays
    // empty, and any such cell then fails the bounds check in readSheet.
    if (part.isEmpty() || !zip.has(part))
        return strings;
    QXmlStreamReader xml(zip.read(part));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("si"))
            strings.append(readRichText(xml, u"si"));
    }
    checkXml(xml, path, part);
    return strings;
}

// For each cell style (index of cellXfs), what its number format shows.
QList<DateKind> readStyles(const Archive &zip, const QString &path, const QString &part)
{
    QList<DateKind> styles;
    if (part.isEmpty() || !zip.has(part))
        return styles;
    // Custom formats are keyed by numFmtId and looked up as each xf is met; in the schema's
    // element order numFmts precedes cellXfs.
    QHash<int, DateKind> custom;
    QXmlStreamReader xml(zip.read(part));
    bool inCellXfs = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto a = xml.attributes();
            if (xml.name() == QLatin1String("numFmt")) {
                custom.insert(a.value(QLatin1String("numFmtId")).toInt(),
                              classifyFormat(a.value(QLatin1String("formatCode")).toString()));
            } else if (xml.name() == QLatin1String("cellXfs")) {
                // Needed because cellStyleXfs also holds xf elements, and counting those would
                // shift every index a cell's s attribute refers to.
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = a.value(QLatin1String("numFmtId")).toInt();
                // Appended in order, so list index n answers a cell with s="n".
                styles.append(custom.contains(id) ? custom.value(id) : builtInFormat(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    checkXml(xml, path, part);
    return styles;
}

// "BC12" -> column 54 (0-based); -1 when the reference has no letters.
int columnOf(QStringView ref)
{
    // Trace of "BC12": B gives 2, then C gives 2 * 26 + 3 = 55, the digit stops the loop, and the
    // result is 54. Lowercase letters count the same, and a fourth letter returns -1 because the
    // widest column is three letters.
    int column = 0;
    int letters = 0;
    for (QChar c : ref) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            column = column * 26 + (c.unicode() - 'A' + 1);
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            column = column * 26 + (c.unicode() - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The sheet size limits of the format. Indexes beyond them are treated as damage, so no cell is
// placed past them.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

Sheet readSheet(const Archive &zip, const QString &path, const QString &part, const QStringList &strings,
                const QList<DateKind> &styles, bool date1904)
{
    Sheet sheet;
    QXmlStreamReader xml(zip.read(part));
    // Stays -1 until the first row element, so c elements before any row are skipped.
    int rowIndex = -1;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            const auto r = xml.attributes().value(QLatin1String("r"));
            // A row without r follows the previous one. r="5" becomes index 4, while r="0" or text
            // that does not parse becomes -1 and is refused.
            rowIndex = r.isEmpty() ? rowIndex + 1 : r.toInt() - 1;
            if (rowIndex < 0 || rowIndex >= kMaxRows)
                damaged(path, QStringLiteral("%1: рядок %2").arg(part, r.toString()));
            continue;
        }
        if (xml.name() != QLatin1String("c") || rowIndex < 0)
            continue;
        const auto a = xml.attributes();
        const QString type = a.value(QLatin1String("t")).toString();
        const int style = a.value(QLatin1String("s")).toInt();
        const auto ref = a.value(QLatin1String("r"));
        // -1 when the reference is absent or has no valid letters; such a cell is placed after the
        // loop below.
        int column = ref.isEmpty() ? -1 : columnOf(ref);
        QString raw;
        bool hasValue = false;
        QString inlineText;
        // Consumes the cell's children up to its end tag. Elements other than v and is, such as a
        // formula, are skipped whole, so only the stored result is taken.
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                break;
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                raw = xml.readElementText();
                hasValue = true;
            } else if (xml.name() == QLatin1String("is")) {
                inlineText = readRichText(xml, u"is");
                hasValue = true;
            } else {
                xml.skipCurrentElement();
            }
        }
        // A cell with neither v nor is carries only formatting and is left out of the sheet.
        if (!hasValue)
            continue;
        if (column < 0)
            column = sheet.columnCount(rowIndex);
        if (column >= kMaxColumns)
            damaged(path, QStringLiteral("%1: комірка %2").arg(part, ref.toString()));

        Cell cell;
        // Text cells come from the shared list (s), their own runs (inlineStr) or a formula's text
        // result (str). A Boolean is true only for "1", e keeps the error text and d is an ISO
        // timestamp. Every other type, absent included, is parsed as a number.
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int index = raw.toInt(&ok);
            if (!ok || index < 0 || index >= strings.size())
                damaged(path, QStringLiteral("%1: рядок тексту %2").arg(part, raw));
            cell = {CellType::Text, strings.at(index)};
        } else if (type == QLatin1String("inlineStr")) {
            cell = {CellType::Text, inlineText};
        } else if (type == QLatin1String("str")) {
            cell = {CellType::Text, raw};
        } else if (type == QLatin1String("b")) {
            cell = {CellType::Boolean, raw.trimmed() == QLatin1String("1")};
        } else if (type == QLatin1String("e")) {
            cell = {CellType::Error, raw};
        } else if (type == QLatin1String("d")) {
            const QDateTime dt = QDateTime::fromString(raw, Qt::ISODate);
            // A value whose time is exactly 00:00 becomes a plain date, anything else a date with
            // time.
            cell = dt.time() == QTime(0, 0) ? Cell{CellType::Date, dt.date()} : Cell{CellType::DateTime, dt};
        } else {
            bool ok = false;
            const double number = raw.toDouble(&ok);
            if (!ok)
                damaged(path, QStringLiteral("%1: число %2").arg(part, raw));
            // A cell without s reads style 0, the first xf; an index past the styles list falls
            // back to DateKind::None.
            const DateKind kind = style >= 0 && style < styles.size() ? styles.at(style) : DateKind::None;
            cell = numberCell(number, kind, date1904);
        }
        sheet.put(rowIndex, column, cell);
    }
    checkXml(xml, path, part);
    return sheet;
}

}  // namespace

Workbook readXlsx(const QString &path)
{
    Archive zip(path);
    const QString workbookPart = officeDocument(zip, path);
    // The path may come from the root relationships, so it is checked before any read.
    if (!zip.has(workbookPart))
        damaged(path, QStringLiteral("немає частини %1").arg(workbookPart));
    const QHash<QString, QString> rels = readRelationships(zip, path, workbookPart);

    struct SheetRef {
        QString name;
        QString part;
    };
    QList<SheetRef> refs;
    Workbook book;
    bool date1904 = false;
    QXmlStreamReader xml(zip.read(workbookPart));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto a = xml.attributes();
        if (xml.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QLatin1String("date1904"));
            // Both spellings of a true boolean turn on the 1904 date system used for every numeric
            // date in the book.
            date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (xml.name() == QLatin1String("workbookView")) {
            // activeTab is absent when the first tab is active, and toInt then gives 0.
            book.activeSheet = a.value(QLatin1String("activeTab")).toInt();
        } else if (xml.name() == QLatin1String("sheet")) {
            QString id;
            // The sheet's relationship id is matched by local name, so it is found whatever prefix
            // its namespace is bound to.
            for (const QXmlStreamAttribute &attr : a)
                if (attr.name() == QLatin1String("id"))
                    id = attr.value().toString();
            const QString part = rels.value(id);
            // One sheet without a readable part fails the whole workbook.
            if (part.isEmpty() || !zip.has(part))
                damaged(path, QStringLiteral("немає аркуша %1").arg(a.value(QLatin1String("name"))));
            refs.append({a.value(QLatin1String("name")).toString(), part});
        }
    }
    checkXml(xml, path, workbookPart);

    QString stringsPart, stylesPart;
    // The shared strings and styles parts are recognised by how their resolved names end, not by
    // relationship type; when none is found each list stays empty.
    for (auto it = rels.cbegin(); it != rels.cend(); ++it) {
        if (it.value().endsWith(QLatin1String("sharedStrings.xml")))
            stringsPart = it.value();
        else if (it.value().endsWith(QLatin1String("styles.xml")))
            stylesPart = it.value();
    }
    const QStringList strings = readSharedStrings(zip, path, stringsPart);
    const QList<DateKind> styles = readStyles(zip, path, stylesPart);
    // Sheets are read in the workbook's listed order, which fixes their order in book.sheets.
    for (const SheetRef &ref : refs) {
        Sheet sheet = readSheet(zip, path, ref.part, strings, styles, date1904);
        sheet.name = ref.name;
        book.sheets.append(sheet);
    }
    return book;
}

}  // namespace excel
