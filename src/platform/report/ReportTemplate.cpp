/*
 * Reads and writes report templates as XML: a <report> root with optional variables, a script and
 * pages, each page holding bands and each band its objects. Reader is strict: every element and
 * attribute is checked against allowed lists, values are parsed and validated, and the first
 * problem is thrown as ReportError, with line and column when a file is read. Writing mirrors
 * reading: toXml first checks that every attribute text can be stored, then writes each element
 * without its default attributes, and element texts XML would alter go out as base64 of UTF-16.
 * The designer round-trips single elements through the same code: attributesOf writes an element
 * in full and reads back its attributes, and the ...FromAttributes functions build an element from
 * attributes and read it with Reader, so edits are checked exactly as a file is.
 */
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>
#include <optional>
#include <functional>

#include "platform/io/SavedFile.h"
#include "report/ReportError.h"

namespace report {

namespace {

struct BandTypeName {
    BandType type;
    const char *name;
};

// Band type to element name, used both ways by bandTypeName and bandTypeFromName.
const BandTypeName kBandTypes[] = {
    {BandType::ReportTitle, "ReportTitle"},     {BandType::PageHeader, "PageHeader"},
    {BandType::ColumnHeader, "ColumnHeader"},   {BandType::GroupHeader, "GroupHeader"},
    {BandType::DataHeader, "DataHeader"},       {BandType::MasterData, "MasterData"},
    {BandType::DetailData, "DetailData"},       {BandType::SubDetailData, "SubDetailData"},
    {BandType::GroupFooter, "GroupFooter"},     {BandType::DataFooter, "DataFooter"},
    {BandType::Child, "Child"},
    {BandType::ColumnFooter, "ColumnFooter"},   {BandType::ReportSummary, "ReportSummary"},
    {BandType::PageFooter, "PageFooter"},
};

struct PaperName {
    const char *name;
    double width;
    double height;
};

// Portrait sizes in millimetres. Names are looked up case-insensitively, sizes within 0.01 mm.
const PaperName kPapers[] = {
    {"A3", 297, 420}, {"A4", 210, 297}, {"A5", 148, 210}, {"A6", 105, 148}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

struct ObjectTag {
    ObjectType type;
    const char *tag;
};

// The one mapping between object types and element names that both readObject and writeObject go
// through.
const ObjectTag kObjectTags[] = {
    {ObjectType::Text, "text"},       {ObjectType::Picture, "picture"}, {ObjectType::Line, "line"},
    {ObjectType::Rect, "rect"},       {ObjectType::Barcode, "barcode"}, {ObjectType::RichText, "richtext"},
};

// Latin-1 conversion for the ASCII names in the tables and constants here.
QString s(const char *text)
{
    return QString::fromLatin1(text);
}

// Characters XML 1.0 cannot carry: control characters other than tab, line feed and carriage
// return, U+FFFE, U+FFFF and halves of surrogate pairs standing alone.
bool xmlCanHold(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        // A high half followed by a low half is a valid pair and both units are skipped; either
        // half alone is refused.
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 >= n || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(u)) {
            return false;
        }
    }
    return true;
}

// Element texts (scripts, rich and plain texts) that XML would not give back as they are (a
// carriage return becomes a line feed when read) are written as base64 of their UTF-16 units,
// with encoding="utf16-base64" on the element, so that every template saved reads back.
const char kEncodingAttribute[] = "encoding";
// Limit on a picture read from a file: 16 MiB.
constexpr qint64 kMaxPictureFileSize = 16 * 1024 * 1024;
const char kUtf16Base64[] = "utf16-base64";

bool needsEncoding(const QString &text)
{
    // A carriage return is legal XML but comes back as a line feed when read, so it forces
    // encoding as well.
    return text.contains(QLatin1Char('\r')) || !xmlCanHold(text);
}

QByteArray utf16Base64(const QString &text)
{
    // Two bytes per unit, low byte first: "A" (0x0041) gives the bytes 41 00 and the base64
    // "QQA=".
    QByteArray units;
    units.reserve(text.size() * 2);
    for (const QChar c : text) {
        units += char(c.unicode() & 0xFF);
        units += char(c.unicode() >> 8);
    }
    return units.toBase64();
}

std::optional<QString> fromUtf16Base64(const QString &encoded)
{
    // All whitespace is removed first, so base64 split over lines or indented still decodes; any
    // other invalid character aborts the decoding.
    const auto decoded = QByteArray::fromBase64Encoding(encoded.toLatin1().simplified().replace(' ', QByteArray()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // An odd number of bytes cannot be UTF-16 units, so it counts as damaged text.
    if (!decoded || decoded.decoded.size() % 2 != 0)
        return std::nullopt;
    QString text(decoded.decoded.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(decoded.decoded[2 * i]) | (uchar(decoded.decoded[2 * i + 1]) << 8)));
    return text;
}

// One list for every band type; which attributes a given type may really carry is checked in
// readBand after the values are read.
const QStringList kBandAttributes = {
    QStringLiteral("type"),      QStringLiteral("name"),  QStringLiteral("height"),  QStringLiteral("dataset"),
    QStringLiteral("rows"),      QStringLiteral("condition"), QStringLiteral("group"), QStringLiteral("data-band"),
    QStringLiteral("child"),     QStringLiteral("keep-together"), QStringLiteral("reprint-on-new-page"),
    QStringLiteral("visible"),   QStringLiteral("on-before-print")};

// These three predicates are used both when reading (to refuse an attribute on the wrong band
// type) and when writing (to write it only where allowed), which keeps reader and writer in step.
bool bindsToDataBand(BandType type)
{
    return type == BandType::DataHeader || type == BandType::DataFooter;
}

bool canKeepTogether(BandType type)
{
    return isDataBand(type) || type == BandType::GroupHeader || type == BandType::DataHeader;
}

bool canReprint(BandType type)
{
    return type == BandType::GroupHeader || type == BandType::DataHeader;
}

// Reading -------------------------------------------------------------------------------------

class Reader {
public:
    // `folder` is where picture files are looked up. Without position, errors carry only the bare
    // message; this is used for the designer's single elements.
    Reader(const QByteArray &xml, const QString &folder, bool withPosition = true)
        : m_xml(xml), m_folder(folder), m_withPosition(withPosition) {}

    // One element on its own (the designer sets an element's attributes through here, so they are
    // checked exactly as a file is).
    ReportObject readSingleObject()
    {
        // Any start element is taken here; readObject refuses tags that are not objects.
        if (!m_xml.readNextStartElement())
            fail(m_xml.errorString());
        return readObject();
    }
    Band readSingleBand()
    {
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("band"))
            unknownElement();
        return readBand();
    }
    PageTemplate readSinglePage()
    {
        if (!m_xml.readNextStartElement() || m_xml.name() != QLatin1String("page"))
            unknownElement();
        return readPage();
    }

    // The root must be <report> with no attribute but version. Its children may come in any order
    // and repeat: variables and pages accumulate, and a later script replaces an earlier one.
    ReportTemplate read()
    {
        ReportTemplate t;
        if (!m_xml.readNextStartElement())
            fail(QStringLiteral("файл не містить шаблону звіту"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("очікувався елемент <report>, а не <%1>").arg(m_xml.name()));
        attributes({QStringLiteral("version")});
        // readNextStartElement stops both at the end of the parent and on a parse error, so
        // hasError is checked after the loop.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("variables"))
                readVariables(t);
            else if (name == QLatin1String("script")) {
                attributes({s(kEncodingAttribute)});
                t.script = elementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            } else if (name == QLatin1String("page"))
                t.pages << readPage();
            else
                unknownElement();
        }
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return t;
    }

private:
    // With position the message names the reader's current line and column, then the problem.
    [[noreturn]] void fail(const QString &what)
    {
        if (!m_withPosition)
            throw ReportError(what);
        throw ReportError(QStringLiteral("Шаблон звіту не прочитано (рядок %1, позиція %2): %3")
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.columnNumber())
                              .arg(what));
    }

    [[noreturn]] void unknownElement()
    {
        // A false from readNextStartElement may come from malformed XML; the parser's own message
        // is more useful than "unknown element" then.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        fail(QStringLiteral("невідомий елемент <%1>").arg(m_xml.name()));
    }

    // Takes the element's attributes, refusing any not in `allowed` (a misspelt attribute would
    // otherwise be dropped without a word).
    void attributes(const QStringList &allowed)
    {
        // The attributes are kept in m_attrs, which has, text, number, boolean and color read. So
        // attributes() must run for each element before its values are read and before the reader
        // moves on.
        m_attrs = m_xml.attributes();
        for (const QXmlStreamAttribute &a : m_attrs)
            if (!allowed.contains(a.name().toString()))
                fail(QStringLiteral("невідомий атрибут \"%1\" елемента <%2>").arg(a.name(), m_xml.name()));
    }

    // The element's text, decoded when its encoding attribute says so (read with attributes()).
    QString elementText(QXmlStreamReader::ReadElementTextBehaviour behaviour)
    {
        // The encoding attribute is read from the stored attributes before readElementText moves
        // the reader past the element.
        const bool encoded = has(kEncodingAttribute);
        const QString encoding = text(kEncodingAttribute);
        if (encoded && encoding != QLatin1String(kUtf16Base64))
            fail(QStringLiteral("невідоме кодування \"%1\"").arg(encoding));
        // ErrorOnUnexpectedElement makes a child element inside a text an error instead of
        // silently skipping it.
        const QString content = m_xml.readElementText(behaviour);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        if (!encoded)
            return content;
        const std::optional<QString> decoded = fromUtf16Base64(content);
        if (!decoded)
            fail(QStringLiteral("пошкоджений текст у кодуванні %1").arg(s(kUtf16Base64)));
        return *decoded;
    }

    bool has(const char *name) const { return m_attrs.hasAttribute(QLatin1String(name)); }
    QString text(const char *name, const QString &def = {}) const
    {
        return has(name) ? m_attrs.value(QLatin1String(name)).toString() : def;
    }

    // A missing attribute gives the default; a present one must be a finite number after trimming.
    // "12.5" passes; "", "12,5" and "inf" fail.
    double number(const char *name, double def)
    {
        if (!has(name))
            return def;
        bool ok = false;
        const double v = text(name).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("атрибут \"%1\" має бути числом").arg(s(name)));
        return v;
    }

    // Only "true" and "false" (trimmed) are accepted; "1" or "yes" fail.
    bool boolean(const char *name, bool def)
    {
        if (!has(name))
            return def;
        const QString v = text(name).trimmed();
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("атрибут \"%1\" має бути true або false").arg(s(name)));
    }

    QColor color(const char *name, const QColor &def)
    {
        // An empty value is "none" where none is the default (a fill).
        if (!has(name) || (!def.isValid() && text(name).trimmed().isEmpty()))
            return def;
        // Accepts what QColor::fromString takes, such as colour names and #rrggbb or #aarrggbb.
        const QColor c = QColor::fromString(text(name).trimmed());
        if (!c.isValid())
            fail(QStringLiteral("атрибут \"%1\": невідомий колір \"%2\"").arg(s(name), text(name)));
        return c;
    }

    void readVariables(ReportTemplate &t)
    {
        // <variables> takes no attributes, and every child must be <variable>. A name must be
        // non-blank after trimming; the same name twice is accepted.
        attributes({});
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("variable"))
                unknownElement();
            attributes({QStringLiteral("name"), QStringLiteral("expression")});
            ReportVariable v{text("name").trimmed(), text("expression")};
            if (v.name.isEmpty())
                fail(QStringLiteral("змінна без імені"));
            t.variables << v;
            // Any content inside a <variable> is skipped.
            m_xml.skipCurrentElement();
        }
    }

    PageTemplate readPage()
    {
        attributes(pageAttributeNames());
        PageTemplate p;
        p.name = text("name");
        // A paper name sets both sides, but explicit width or height then override them one by
        // one: paper="A4" width="200" gives 200 × 297. With neither, the size PageTemplate starts
        // with stays.
        if (has("paper")) {
            const auto size = paperSizeByName(text("paper"));
            if (!size)
                fail(QStringLiteral("невідомий формат паперу \"%1\"").arg(text("paper")));
            p.paperSize = *size;
        }
        p.paperSize = QSizeF(number("width", p.paperSize.width()), number("height", p.paperSize.height()));
        if (p.paperSize.width() <= 0 || p.paperSize.height() <= 0)
            fail(QStringLiteral("розмір паперу має бути додатним"));
        const QString orientation = text("orientation", QStringLiteral("portrait"));
        if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
            fail(QStringLiteral("орієнтація має бути portrait або landscape"));
        p.landscape = orientation == QLatin1String("landscape");
        // Margins default to 10 mm each; their sign is not checked.
        p.margins = QMarginsF(number("margin-left", 10), number("margin-top", 10), number("margin-right", 10),
                              number("margin-bottom", 10));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                unknownElement();
            p.bands << readBand();
        }
        return p;
    }

    // The type is required, height defaults to 5 mm and may not be negative, rows is all or
    // current, data bands need a dataset and group headers a non-blank condition; after that each
    // type-specific attribute is refused on types that cannot use it.
    Band readBand()
    {
        attributes(kBandAttributes);
        Band b;
        const auto type = bandTypeFromName(text("type"));
        if (!type)
            fail(QStringLiteral("невідомий тип смуги \"%1\"").arg(text("type")));
        b.type = *type;
        b.name = text("name");
        b.height = number("height", 5);
        if (b.height < 0)
            fail(QStringLiteral("висота смуги не може бути від'ємною"));
        b.dataSet = text("dataset").trimmed();
        const QString rows = text("rows", QStringLiteral("all"));
        if (rows != QLatin1String("all") && rows != QLatin1String("current"))
            fail(QStringLiteral("атрибут \"rows\" має бути all або current"));
        b.currentRecordOnly = rows == QLatin1String("current");
        if (isDataBand(b.type) && b.dataSet.isEmpty())
            fail(QStringLiteral("смуга даних без набору даних (атрибут \"dataset\")"));
        b.condition = text("condition");
        if (b.type == BandType::GroupHeader && b.condition.trimmed().isEmpty())
            fail(QStringLiteral("заголовок групи без умови (атрибут \"condition\")"));
        b.group = text("group");
        b.dataBand = text("data-band").trimmed();
        b.child = text("child").trimmed();
        b.keepTogether = boolean("keep-together", false);
        b.reprintOnNewPage = boolean("reprint-on-new-page", false);
        // These refusals match what writeBand writes for each type, so a band written out reads
        // back.
        if (!b.dataBand.isEmpty() && !bindsToDataBand(b.type))
            fail(QStringLiteral("атрибут \"data-band\" мають лише смуги DataHeader і DataFooter"));
        if (b.keepTogether && !canKeepTogether(b.type))
            fail(QStringLiteral("атрибут \"keep-together\" мають лише смуги даних, DataHeader і GroupHeader"));
        if (b.reprintOnNewPage && !canReprint(b.type))
            fail(QStringLiteral("атрибут \"reprint-on-new-page\" мають лише смуги DataHeader і GroupHeader"));
        if (!b.child.isEmpty() && b.type == BandType::PageFooter)
            fail(QStringLiteral("нижній колонтитул не може мати дочірньої смуги"));
        b.visible = boolean("visible", true);
        b.onBeforePrint = text("on-before-print").trimmed();
        // Each child is an object; readObject refuses unknown tags.
        while (m_xml.readNextStartElement())
            b.objects << readObject();
        return b;
    }

    ReportObject readObject()
    {
        ReportObject o;
        const auto tag = m_xml.name();
        bool known = false;
        for (const ObjectTag &t : kObjectTags)
            if (tag == QLatin1String(t.tag)) {
                o.type = t.type;
                known = true;
            }
        if (!known)
            unknownElement();
        // Per-type attributes plus, for Text and RichText only, the encoding attribute that
        // elementText understands.
        QStringList allowed = attributeNames(o.type);
        if (o.type == ObjectType::Text || o.type == ObjectType::RichText)
            allowed << s(kEncodingAttribute);
        attributes(allowed);
        o.name = text("name").trimmed();
        o.geometry = QRectF(number("left", 0), number("top", 0), number("width", 0), number("height", 0));
        // Lines may have a negative width or height; other objects may not.
        if (o.type != ObjectType::Line && (o.geometry.width() < 0 || o.geometry.height() < 0))
            fail(QStringLiteral("ширина і висота об'єкта не можуть бути від'ємними"));
        o.onBeforePrint = text("on-before-print").trimmed();
        // Missing font attributes keep the family and size ReportObject starts with; the size must
        // be positive.
        o.font.family = text("font-family", o.font.family);
        o.font.size = number("font-size", o.font.size);
        if (o.font.size <= 0)
            fail(QStringLiteral("розмір шрифту має бути додатним"));
        // Space-separated words that only switch styles on; an empty value or a repeated word is
        // accepted.
        if (has("font-style")) {
            for (const QString &w : text("font-style").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (w == QLatin1String("bold"))
                    o.font.bold = true;
                else if (w == QLatin1String("italic"))
                    o.font.italic = true;
                else if (w == QLatin1String("underline"))
                    o.font.underline = true;
                else
                    fail(QStringLiteral("невідомий стиль шрифту \"%1\"").arg(w));
            }
        }
        // Horizontal defaults to left and vertical to top; both are combined into one alignment
        // value.
        Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignTop;
        const QString align = text("align", QStringLiteral("left"));
        if (align == QLatin1String("center"))
            h = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            h = Qt::AlignRight;
        else if (align == QLatin1String("justify"))
            h = Qt::AlignJustify;
        else if (align != QLatin1String("left"))
            fail(QStringLiteral("атрибут \"align\" має бути left, center, right або justify"));
        const QString valign = text("valign", QStringLiteral("top"));
        if (valign == QLatin1String("center"))
            v = Qt::AlignVCenter;
        else if (valign == QLatin1String("bottom"))
            v = Qt::AlignBottom;
        else if (valign != QLatin1String("top"))
            fail(QStringLiteral("атрибут \"valign\" має бути top, center або bottom"));
        o.alignment = h | v;
        if (has("frame")) {
            // Words are OR'ed together; "none" adds nothing, so "none left" gives the left side
            // only.
            for (const QString &w : text("frame").split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                if (w == QLatin1String("all"))
                    o.frame |= FrameAll;
                else if (w == QLatin1String("left"))
                    o.frame |= FrameLeft;
                else if (w == QLatin1String("top"))
                    o.frame |= FrameTop;
                else if (w == QLatin1String("right"))
                    o.frame |= FrameRight;
                else if (w == QLatin1String("bottom"))
                    o.frame |= FrameBottom;
                else if (w != QLatin1String("none"))
                    fail(QStringLiteral("невідома сторона рамки \"%1\"").arg(w));
            }
        }
        // The default is ReportObject's own line width; negative values are refused.
        o.lineWidth = number("line-width", o.lineWidth);
        if (o.lineWidth < 0)
            fail(QStringLiteral("товщина лінії не може бути від'ємною"));
        o.color = color("color", o.color);
        // Invalid colour is the default fill and means no fill; an empty value also gives it.
        o.fill = color("fill", QColor());
        o.displayFormat = text("format");
        o.wordWrap = boolean("word-wrap", true);
        o.stretch = boolean("stretch", false);
        if (o.type == ObjectType::Barcode) {
            // On a barcode, "type" is the barcode type, unlike "type" on a band.
            o.barcodeType = text("type", o.barcodeType);
            o.showText = boolean("show-text", true);
        }
        if (o.type == ObjectType::Picture) {
            const QString scale = text("scale", QStringLiteral("fit"));
            if (scale != QLatin1String("fit") && scale != QLatin1String("stretch"))
                fail(QStringLiteral("атрибут \"scale\" має бути fit або stretch"));
            o.pictureScale = scale == QLatin1String("stretch") ? PictureScale::Stretch : PictureScale::Fit;
            o.pictureFile = text("file");
        }
        // The element text is read for every object, also to move the reader past the element;
        // Line and Rect discard it.
        const QString content = elementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (o.type == ObjectType::Picture) {
            // A named file wins over inline data; the element's content is then ignored.
            if (!o.pictureFile.isEmpty()) {
                o.pictureData = readPictureFile(o.pictureFile);
            } else {
                // Decoded without the abort option, so characters that are not base64 do not raise
                // an error.
                o.pictureData = QByteArray::fromBase64(content.simplified().remove(QLatin1Char(' ')).toLatin1());
            }
        } else if (o.type != ObjectType::Line && o.type != ObjectType::Rect) {
            o.text = content;
        }
        return o;
    }

    // A picture named by file: a template comes from anyone, so only a regular file inside the
    // templates' folder (links followed, then checked) and of a picture's size is read.
    QByteArray readPictureFile(const QString &name)
    {
        const QString refused = QStringLiteral("файл зображення \"%1\" ").arg(name);
        // canonicalFilePath is empty when the folder does not exist, so a template read without an
        // existing folder cannot name picture files.
        const QString folder = m_folder.isEmpty() ? QString() : QFileInfo(m_folder).canonicalFilePath();
        if (folder.isEmpty())
            fail(refused + QStringLiteral("не можна читати: шаблон не має теки"));
        // The name is resolved against the folder, then canonicalised, which follows links and
        // removes "..": folder /t with "../x.png" resolves to /x.png and is refused below.
        const QFileInfo info(QDir(folder).filePath(name));
        const QString path = info.canonicalFilePath();
        if (path.isEmpty())
            fail(refused + QStringLiteral("не знайдено"));
        // The trailing slash keeps a sibling folder from passing: for /t, the path /t2/x.png does
        // not start with "/t/".
        if (!path.startsWith(folder + QLatin1Char('/')))
            fail(refused + QStringLiteral("лежить поза текою шаблонів"));
        if (!QFileInfo(path).isFile())
            fail(refused + QStringLiteral("не є звичайним файлом"));
        QFile f(path);
        // The size is checked before reading, and at most one byte over the limit is read, so a
        // file that grew after the check is still refused.
        if (QFileInfo(path).size() > kMaxPictureFileSize)
            fail(refused + QStringLiteral("завеликий (більше %1 МБ)").arg(kMaxPictureFileSize / (1024 * 1024)));
        if (!f.open(QIODevice::ReadOnly))
            fail(QStringLiteral("не вдалося прочитати ") + refused);
        const QByteArray data = f.read(kMaxPictureFileSize + 1);
        if (data.size() > kMaxPictureFileSize)
            fail(refused + QStringLiteral("завеликий (більше %1 МБ)").arg(kMaxPictureFileSize / (1024 * 1024)));
        return data;
    }

    QXmlStreamReader m_xml;
    QString m_folder;
    bool m_withPosition = true;
    // Attributes of the element being read, filled by attributes().
    QXmlStreamAttributes m_attrs;
};

// Writing -------------------------------------------------------------------------------------

// A text written as element content, encoded when XML would not give it back unchanged.
void writeText(QXmlStreamWriter &w, const QString &text, bool cdata)
{
    // The encoding attribute has to come before any content, so writeText must be called right
    // after the element's attributes.
    if (needsEncoding(text)) {
        w.writeAttribute(s(kEncodingAttribute), s(kUtf16Base64));
        w.writeCharacters(QString::fromLatin1(utf16Base64(text)));
    } else if (cdata) {
        // CDATA keeps script and rich-text markup readable in the file; the encoded form takes
        // precedence when the text needs it.
        w.writeCDATA(text);
    } else {
        w.writeCharacters(text);
    }
}

// Attribute values are names, expressions and formats: a template holding a character XML
// cannot carry in one is refused rather than saved into a file that would not load.
void checkAttributeText(const QString &what, const QString &value)
{
    // The message quotes at most the first 40 characters of the value.
    if (!xmlCanHold(value))
        throw ReportError(QStringLiteral("Шаблон не збережено: %1 (\"%2\") містить недопустимий символ")
                              .arg(what, value.left(40)));
}

// Every attribute text is checked before anything is written, so toXml throws rather than return a
// template that would not load. Element texts are not checked here because writeText encodes them.
void checkAttributeTexts(const ReportTemplate &t)
{
    for (const ReportVariable &v : t.variables) {
        checkAttributeText(QStringLiteral("ім'я змінної"), v.name);
        checkAttributeText(QStringLiteral("змінна \"%1\"").arg(v.name), v.expression);
    }
    for (const PageTemplate &p : t.pages) {
        checkAttributeText(QStringLiteral("ім'я сторінки"), p.name);
        for (const Band &b : p.bands) {
            for (const QString &value : {b.name, b.dataSet, b.condition, b.group, b.dataBand, b.child, b.onBeforePrint})
                checkAttributeText(QStringLiteral("смуга \"%1\"").arg(b.name), value);
            for (const ReportObject &o : b.objects)
                for (const QString &value : {o.name, o.onBeforePrint, o.font.family, o.displayFormat, o.barcodeType,
                                             o.pictureFile})
                    checkAttributeText(QStringLiteral("об'єкт \"%1\"").arg(o.name), value);
        }
    }
}

// Twelve significant digits drop floating-point noise: 0.1 is written as "0.1" and 297 as "297".
QString num(double v)
{
    return QString::number(v, 'g', 12);
}

// In full mode all three font attributes are written, font-style possibly empty; otherwise only
// those differing from a default FontSpec.
void writeFont(QXmlStreamWriter &w, const FontSpec &f, bool full)
{
    const FontSpec def;
    if (full || f.family != def.family)
        w.writeAttribute(QStringLiteral("font-family"), f.family);
    if (full || f.size != def.size)
        w.writeAttribute(QStringLiteral("font-size"), num(f.size));
    QStringList style;
    if (f.bold)
        style << QStringLiteral("bold");
    if (f.italic)
        style << QStringLiteral("italic");
    if (f.underline)
        style << QStringLiteral("underline");
    if (full || !style.isEmpty())
        w.writeAttribute(QStringLiteral("font-style"), style.join(QLatin1Char(' ')));
}

// Opaque colours as #rrggbb, others as #aarrggbb so the alpha survives.
QString colorName(const QColor &c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// `full` writes every attribute of the element, defaults too (the designer shows them all).
void writeObject(QXmlStreamWriter &w, const ReportObject &o, bool full = false)
{
    for (const ObjectTag &t : kObjectTags)
        if (t.type == o.type)
            w.writeStartElement(s(t.tag));
    if (full || !o.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), o.name);
    // The geometry is always written, zeros included.
    w.writeAttribute(QStringLiteral("left"), num(o.geometry.left()));
    w.writeAttribute(QStringLiteral("top"), num(o.geometry.top()));
    w.writeAttribute(QStringLiteral("width"), num(o.geometry.width()));
    w.writeAttribute(QStringLiteral("height"), num(o.geometry.height()));
    const ReportObject def;
    const bool isText = o.type == ObjectType::Text;
    if (isText || o.type == ObjectType::Barcode || o.type == ObjectType::RichText)
        writeFont(w, o.font, full);
    // Alignment, frame, format and word wrap are written only for Text, the only type whose
    // attribute list has them.
    if (isText) {
        const Qt::Alignment h = o.alignment & Qt::AlignHorizontal_Mask;
        const Qt::Alignment v = o.alignment & Qt::AlignVertical_Mask;
        if (h == Qt::AlignHCenter)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("center"));
        else if (h == Qt::AlignRight)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("right"));
        else if (h == Qt::AlignJustify)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("justify"));
        else if (full)
            w.writeAttribute(QStringLiteral("align"), QStringLiteral("left"));
        if (v == Qt::AlignVCenter)
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("center"));
        else if (v == Qt::AlignBottom)
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("bottom"));
        else if (full)
            w.writeAttribute(QStringLiteral("valign"), QStringLiteral("top"));
        // No frame is written as "none" only in full mode; exactly FrameAll as "all"; anything
        // else as the list of sides, e.g. left and bottom as "left bottom".
        if (o.frame == 0 && full) {
            w.writeAttribute(QStringLiteral("frame"), QStringLiteral("none"));
        } else if (o.frame == FrameAll) {
            w.writeAttribute(QStringLiteral("frame"), QStringLiteral("all"));
        } else if (o.frame != 0) {
            QStringList sides;
            if (o.frame & FrameLeft)
                sides << QStringLiteral("left");
            if (o.frame & FrameTop)
                sides << QStringLiteral("top");
            if (o.frame & FrameRight)
                sides << QStringLiteral("right");
            if (o.frame & FrameBottom)
                sides << QStringLiteral("bottom");
            w.writeAttribute(QStringLiteral("frame"), sides.join(QLatin1Char(' ')));
        }
        if (full || !o.displayFormat.isEmpty())
            w.writeAttribute(QStringLiteral("format"), o.displayFormat);
        if (full || !o.wordWrap)
            w.writeAttribute(QStringLiteral("word-wrap"), o.wordWrap ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Written for Text, Line and Rect, when it differs from ReportObject's default or in full
    // mode.
    if ((isText || o.type == ObjectType::Line || o.type == ObjectType::Rect) && (full || o.lineWidth != def.lineWidth))
        w.writeAttribute(QStringLiteral("line-width"), num(o.lineWidth));
    if (o.type != ObjectType::Picture && o.type != ObjectType::RichText && (full || o.color != def.color))
        w.writeAttribute(QStringLiteral("color"), colorName(o.color));
    // In full mode a missing fill is written as an empty value, which color() reads back as no
    // fill.
    if ((isText || o.type == ObjectType::Rect || o.type == ObjectType::RichText) && (full || o.fill.isValid()))
        w.writeAttribute(QStringLiteral("fill"), o.fill.isValid() ? colorName(o.fill) : QString());
    if ((isText || o.type == ObjectType::RichText) && (full || o.stretch))
        w.writeAttribute(QStringLiteral("stretch"), o.stretch ? QStringLiteral("true") : QStringLiteral("false"));
    if (o.type == ObjectType::Barcode) {
        // The barcode type is always written.
        w.writeAttribute(QStringLiteral("type"), o.barcodeType);
        if (full || !o.showText)
            w.writeAttribute(QStringLiteral("show-text"), o.showText ? QStringLiteral("true") : QStringLiteral("false"));
    }
    if (o.type == ObjectType::Picture) {
        if (full || !o.pictureFile.isEmpty())
            w.writeAttribute(QStringLiteral("file"), o.pictureFile);
        if (full || o.pictureScale == PictureScale::Stretch)
            w.writeAttribute(QStringLiteral("scale"), o.pictureScale == PictureScale::Stretch ? QStringLiteral("stretch") : QStringLiteral("fit"));
    }
    if (full || !o.onBeforePrint.isEmpty())
        w.writeAttribute(QStringLiteral("on-before-print"), o.onBeforePrint);
    // A picture without a file carries its data as base64; with a file it has no content. RichText
    // goes as CDATA unless encoded, other text types as plain characters, and Line and Rect have
    // none.
    if (o.type == ObjectType::Picture && o.pictureFile.isEmpty())
        w.writeCharacters(QString::fromLatin1(o.pictureData.toBase64()));
    else if (o.type == ObjectType::RichText)
        writeText(w, o.text, true);
    else if (o.type != ObjectType::Picture && o.type != ObjectType::Line && o.type != ObjectType::Rect)
        writeText(w, o.text, false);
    w.writeEndElement();
}

// In full mode only the band's own attributes are written, without its objects.
void writeBand(QXmlStreamWriter &w, const Band &b, bool full = false)
{
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("type"), bandTypeName(b.type));
    if (full || !b.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), b.name);
    // Height, the dataset of data bands and the condition of group headers are always written,
    // since the reader needs them.
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    if (isDataBand(b.type)) {
        w.writeAttribute(QStringLiteral("dataset"), b.dataSet);
        if (full || b.currentRecordOnly)
            w.writeAttribute(QStringLiteral("rows"), b.currentRecordOnly ? QStringLiteral("current") : QStringLiteral("all"));
    }
    if (b.type == BandType::GroupHeader)
        w.writeAttribute(QStringLiteral("condition"), b.condition);
    if (b.type == BandType::GroupFooter && (full || !b.group.isEmpty()))
        w.writeAttribute(QStringLiteral("group"), b.group);
    if (bindsToDataBand(b.type) && (full || !b.dataBand.isEmpty()))
        w.writeAttribute(QStringLiteral("data-band"), b.dataBand);
    const auto yesNo = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    if (canKeepTogether(b.type) && (full || b.keepTogether))
        w.writeAttribute(QStringLiteral("keep-together"), yesNo(b.keepTogether));
    if (canReprint(b.type) && (full || b.reprintOnNewPage))
        w.writeAttribute(QStringLiteral("reprint-on-new-page"), yesNo(b.reprintOnNewPage));
    // The child attribute is never written for a page footer, which the reader refuses.
    if (b.type != BandType::PageFooter && (full || !b.child.isEmpty()))
        w.writeAttribute(QStringLiteral("child"), b.child);
    if (full || !b.visible)
        w.writeAttribute(QStringLiteral("visible"), yesNo(b.visible));
    if (full || !b.onBeforePrint.isEmpty())
        w.writeAttribute(QStringLiteral("on-before-print"), b.onBeforePrint);
    if (!full)
        for (const ReportObject &o : b.objects)
            writeObject(w, o);
    w.writeEndElement();
}

// Leaves <page> open for the caller to write the bands and close it. A size matching a known paper
// writes only the paper name (210 × 297 gives paper="A4"); otherwise width and height, and full
// mode writes both.
void writePageStart(QXmlStreamWriter &w, const PageTemplate &p, bool full)
{
    w.writeStartElement(QStringLiteral("page"));
    if (full || !p.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), p.name);
    const QString paper = paperNameForSize(p.paperSize);
    if (!paper.isEmpty())
        w.writeAttribute(QStringLiteral("paper"), paper);
    if (paper.isEmpty() || full) {
        w.writeAttribute(QStringLiteral("width"), num(p.paperSize.width()));
        w.writeAttribute(QStringLiteral("height"), num(p.paperSize.height()));
    }
    if (full || p.landscape)
        w.writeAttribute(QStringLiteral("orientation"), p.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    // Margins are always written.
    w.writeAttribute(QStringLiteral("margin-left"), num(p.margins.left()));
    w.writeAttribute(QStringLiteral("margin-top"), num(p.margins.top()));
    w.writeAttribute(QStringLiteral("margin-right"), num(p.margins.right()));
    w.writeAttribute(QStringLiteral("margin-bottom"), num(p.margins.bottom()));
}

// The attributes of the element `write` writes first.
ElementAttributes readAttributes(const std::function<void(QXmlStreamWriter &)> &write)
{
    // Writes into a buffer, then parses it back and takes the attributes of the first start
    // element, in the order they were written.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    write(w);
    // writeEndDocument closes the elements still open, such as the <page> writePageStart leaves
    // open, so the buffer parses.
    w.writeEndDocument();
    QXmlStreamReader r(xml);
    ElementAttributes result;
    if (r.readNextStartElement())
        for (const QXmlStreamAttribute &a : r.attributes())
            result.append({a.name().toString(), a.value().toString()});
    return result;
}

// Writes an element with the given attributes and content and hands it to `read`.
template <typename Read>
auto fromAttributes(const QString &tag, const ElementAttributes &attributes, const QString &content, Read read)
{
    // The attributes and content are escaped by the writer, and the buffer goes to `read`; an
    // empty content writes no text.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.writeStartElement(tag);
    for (const auto &[name, value] : attributes)
        w.writeAttribute(name, value);
    if (!content.isEmpty())
        w.writeCharacters(content);
    w.writeEndElement();
    w.writeEndDocument();
    return read(xml);
}

}  // namespace

// Every object type has the six common attributes plus its own; readObject refuses any attribute
// not in this list.
QStringList attributeNames(ObjectType type)
{
    QStringList allowed = {QStringLiteral("name"), QStringLiteral("left"), QStringLiteral("top"),
                           QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("on-before-print")};
    switch (type) {
    case ObjectType::Text:
        allowed << QStringLiteral("font-family") << QStringLiteral("font-size") << QStringLiteral("font-style")
                << QStringLiteral("align") << QStringLiteral("valign") << QStringLiteral("frame")
                << QStringLiteral("line-width") << QStringLiteral("color") << QStringLiteral("fill")
                << QStringLiteral("format") << QStringLiteral("word-wrap") << QStringLiteral("stretch");
        break;
    case ObjectType::Picture:
        allowed << QStringLiteral("file") << QStringLiteral("scale");
        break;
    case ObjectType::Line:
        allowed << QStringLiteral("line-width") << QStringLiteral("color");
        break;
    case ObjectType::Rect:
        allowed << QStringLiteral("line-width") << QStringLiteral("color") << QStringLiteral("fill");
        break;
    case ObjectType::Barcode:
        allowed << QStringLiteral("type") << QStringLiteral("show-text") << QStringLiteral("font-family")
                << QStringLiteral("font-size") << QStringLiteral("font-style") << QStringLiteral("color");
        break;
    case ObjectType::RichText:
        allowed << QStringLiteral("stretch") << QStringLiteral("fill") << QStringLiteral("font-family")
                << QStringLiteral("font-size") << QStringLiteral("font-style");
        break;
    }
    return allowed;
}

QStringList pageAttributeNames()
{
    return {QStringLiteral("name"), QStringLiteral("paper"), QStringLiteral("width"), QStringLiteral("height"),
            QStringLiteral("orientation"), QStringLiteral("margin-left"), QStringLiteral("margin-top"),
            QStringLiteral("margin-right"), QStringLiteral("margin-bottom")};
}

// Full form: every attribute the object's type can have, defaults included.
ElementAttributes attributesOf(const ReportObject &object)
{
    return readAttributes([&](QXmlStreamWriter &w) { writeObject(w, object, true); });
}

ElementAttributes attributesOf(const Band &band)
{
    return readAttributes([&](QXmlStreamWriter &w) { writeBand(w, band, true); });
}

ElementAttributes attributesOf(const PageTemplate &page)
{
    return readAttributes([&](QXmlStreamWriter &w) { writePageStart(w, page, true); });
}

// The folder lets a picture's file attribute be read exactly as from a template file; errors come
// without line and column.
ReportObject objectFromAttributes(ObjectType type, const ElementAttributes &attributes, const QString &content,
                                  const QString &folder)
{
    QString tag;
    for (const ObjectTag &t : kObjectTags)
        if (t.type == type)
            tag = s(t.tag);
    return fromAttributes(tag, attributes, content, [&](const QByteArray &xml) {
        return Reader(xml, folder, false).readSingleObject();
    });
}

Band bandFromAttributes(const ElementAttributes &attributes)
{
    return fromAttributes(QStringLiteral("band"), attributes, {},
                          [](const QByteArray &xml) { return Reader(xml, {}, false).readSingleBand(); });
}

PageTemplate pageFromAttributes(const ElementAttributes &attributes)
{
    return fromAttributes(QStringLiteral("page"), attributes, {},
                          [](const QByteArray &xml) { return Reader(xml, {}, false).readSinglePage(); });
}

QString bandTypeName(BandType type)
{
    for (const BandTypeName &b : kBandTypes)
        if (b.type == type)
            return s(b.name);
    return {};
}

std::optional<BandType> bandTypeFromName(const QString &name)
{
    for (const BandTypeName &b : kBandTypes)
        if (name == QLatin1String(b.name))
            return b.type;
    return std::nullopt;
}

// Case-insensitive, so "a4" is accepted.
std::optional<QSizeF> paperSizeByName(const QString &name)
{
    for (const PaperName &p : kPapers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return QSizeF(p.width, p.height);
    return std::nullopt;
}

// Expects the portrait size; each side must be within 0.01 mm of a table entry.
QString paperNameForSize(const QSizeF &portraitSize)
{
    for (const PaperName &p : kPapers)
        if (std::abs(portraitSize.width() - p.width) < 0.01 && std::abs(portraitSize.height() - p.height) < 0.01)
            return s(p.name);
    return {};
}

// `folder` is where picture files named by the template are looked up.
ReportTemplate ReportTemplate::fromXml(const QByteArray &xml, const QString &folder)
{
    Reader reader(xml, folder);
    return reader.read();
}

// The version attribute is always "1"; <variables> is written only when there are variables and
// <script> only when it is non-empty.
QByteArray ReportTemplate::toXml() const
{
    checkAttributeTexts(*this);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    if (!variables.isEmpty()) {
        w.writeStartElement(QStringLiteral("variables"));
        for (const ReportVariable &v : variables) {
            w.writeStartElement(QStringLiteral("variable"));
            w.writeAttribute(QStringLiteral("name"), v.name);
            w.writeAttribute(QStringLiteral("expression"), v.expression);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    if (!script.isEmpty()) {
        w.writeStartElement(QStringLiteral("script"));
        writeText(w, script, true);
        w.writeEndElement();
    }
    for (const PageTemplate &p : pages) {
        writePageStart(w, p, false);
        for (const Band &b : p.bands)
            writeBand(w, b);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

void ReportTemplate::saveToFile(const QString &fileName) const
{
    // The old template stays whole unless the new one reached the disk entirely.
    QString error;
    // Any write failure becomes a ReportError naming the file and the error text.
    if (!platform::writeFileSafely(fileName, toXml(), &error))
        throw ReportError(QStringLiteral("Не вдалося записати шаблон \"%1\": %2").arg(fileName, error));
}

}  // namespace report
