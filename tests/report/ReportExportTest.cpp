// The XLSX and RTF exports keep what the page shows: frames and lines, fonts, the objects'
// widths and heights, pictures. The files are read back (the workbook unpacked and its XML
// followed from cell to style, the RTF taken apart by its groups).
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

#include "ReportFixture.h"
#include "TestRegistry.h"
#include "excel/Workbook.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "ui/ZipExtract.h"

namespace {

// One A4 page, margins 10 mm: a framed bold title in Arial 14, an italic note in another font
// framed at the bottom only, a 2 pt rule below them and a 40x20 px picture beside the title.
QByteArray fixtureTemplate()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return QByteArrayLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<report version=\"1\"><page name=\"Page1\" paper=\"A4\">"
               "<band type=\"ReportTitle\" name=\"Title\" height=\"40\">"
               "<text name=\"Head\" left=\"0\" top=\"0\" width=\"100\" height=\"10\" font-family=\"Arial\" "
               "font-size=\"14\" font-style=\"bold\" align=\"center\" frame=\"all\" line-width=\"1\">"
               "Рахунок № 15</text>"
               "<text name=\"Note\" left=\"0\" top=\"12\" width=\"60\" height=\"8\" font-family=\"DejaVu Serif\" "
               "font-size=\"9\" font-style=\"italic\" align=\"right\" frame=\"bottom\">Сума: 100,00</text>"
               "<line left=\"0\" top=\"25\" width=\"100\" height=\"0\" line-width=\"2\"/>"
               "<picture name=\"Logo\" left=\"110\" top=\"0\" width=\"30\" height=\"15\" scale=\"stretch\">")
           + png.data().toBase64() + QByteArrayLiteral("</picture></band></page></report>");
}

report::PreparedReport preparedFixture()
{
    report::Report r;
    r.setReportTemplate(report::ReportTemplate::fromXml(fixtureTemplate()));
    r.prepare();
    return r.preparedReport();
}

const report::PreparedItem *itemNamed(const report::PreparedReport &pages, const QString &name)
{
    if (pages.isEmpty())
        return nullptr;
    for (const report::PreparedItem &it : pages.pages.first().items)
        if (it.name == name)
            return &it;
    return nullptr;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The parts of an unpacked workbook this test follows: each cell's style, the styles' fonts and
// borders, the columns' widths and the rows' heights (both in pixels), the merged ranges.
struct Font {
    QString name;
    double size = 0;
    bool bold = false, italic = false;
};
using Borders = QMap<QString, QString>;   // side -> style
struct SheetXml {
    QMap<QString, int> cellStyle;          // "B2" -> xf index
    QMap<int, double> columnPixels;        // 0-based column
    QMap<int, double> rowPixels;           // 0-based row
    QStringList merges;
    QList<Font> fonts;
    QList<Borders> borders;
    QList<QPair<int, int>> xfs;            // fontId, borderId

    Font fontOf(const QString &cell) const { return fonts.value(xfs.value(cellStyle.value(cell, 0)).first); }
    Borders bordersOf(const QString &cell) const
    {
        if (!cellStyle.contains(cell))
            return {};
        return borders.value(xfs.value(cellStyle.value(cell)).second);
    }
};

SheetXml readSheet(const QString &dir)
{
    SheetXml out;
    QXmlStreamReader sheet(readAll(dir + QStringLiteral("/xl/worksheets/sheet1.xml")));
    while (!sheet.atEnd()) {
        if (!sheet.readNextStartElement())
            continue;
        const auto a = sheet.attributes();
        if (sheet.name() == QLatin1String("col")) {
            // The stored width counts characters of 7 px, the cell's padding included.
            for (int c = a.value(QLatin1String("min")).toInt(); c <= a.value(QLatin1String("max")).toInt(); ++c)
                out.columnPixels[c - 1] = a.value(QLatin1String("width")).toDouble() * 7;
        } else if (sheet.name() == QLatin1String("row") && a.hasAttribute(QLatin1String("ht"))) {
            out.rowPixels[a.value(QLatin1String("r")).toInt() - 1] = a.value(QLatin1String("ht")).toDouble() / 0.75;
        } else if (sheet.name() == QLatin1String("c")) {
            out.cellStyle[a.value(QLatin1String("r")).toString()] = a.value(QLatin1String("s")).toInt();
        } else if (sheet.name() == QLatin1String("mergeCell")) {
            out.merges << a.value(QLatin1String("ref")).toString();
        }
    }
    QXmlStreamReader styles(readAll(dir + QStringLiteral("/xl/styles.xml")));
    QString section;
    while (!styles.atEnd()) {
        if (!styles.readNextStartElement())
            continue;
        const auto n = styles.name();
        const auto a = styles.attributes();
        if (n == QLatin1String("fonts") || n == QLatin1String("borders") || n == QLatin1String("cellXfs")
            || n == QLatin1String("cellStyleXfs"))
            section = n.toString();
        else if (n == QLatin1String("font") && section == QLatin1String("fonts"))
            out.fonts.append(Font());
        else if (n == QLatin1String("name") && section == QLatin1String("fonts"))
            out.fonts.last().name = a.value(QLatin1String("val")).toString();
        else if (n == QLatin1String("sz") && section == QLatin1String("fonts"))
            out.fonts.last().size = a.value(QLatin1String("val")).toDouble();
        else if (n == QLatin1String("b") && section == QLatin1String("fonts"))
            out.fonts.last().bold = true;
        else if (n == QLatin1String("i") && section == QLatin1String("fonts"))
            out.fonts.last().italic = true;
        else if (n == QLatin1String("border") && section == QLatin1String("borders"))
            out.borders.append(Borders());
        else if (section == QLatin1String("borders") && a.hasAttribute(QLatin1String("style")))
            out.borders.last()[n.toString()] = a.value(QLatin1String("style")).toString();
        else if (n == QLatin1String("xf") && section == QLatin1String("cellXfs"))
            out.xfs.append({a.value(QLatin1String("fontId")).toInt(), a.value(QLatin1String("borderId")).toInt()});
    }
    return out;
}

QString cellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// The first cell (row, column) holding `text` on the active sheet.
QPair<int, int> cellWith(const excel::Sheet &sheet, const QString &text)
{
    for (int r = 0; r < sheet.rowCount(); ++r)
        for (int c = 0; c < sheet.columnCount(r); ++c)
            if (sheet.text(r, c) == text)
                return {r, c};
    return {-1, -1};
}

double mmToPixels(double mm)
{
    return mm * 96 / 25.4;
}

// The body of the RTF group that starts at `from` (just after its opening brace).
QByteArray group(const QByteArray &rtf, qsizetype from)
{
    int depth = 1;
    for (qsizetype i = from; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth == 0)
            return rtf.mid(from, i - from);
    }
    return {};
}

QList<QByteArray> groupsStarting(const QByteArray &rtf, const QByteArray &start)
{
    QList<QByteArray> out;
    for (qsizetype at = rtf.indexOf("{" + start); at >= 0; at = rtf.indexOf("{" + start, at + 1))
        out << group(rtf, at + 1);
    return out;
}

long twips(double mm)
{
    return std::lround(mm * 1440 / 25.4);
}

long control(const QByteArray &text, const char *word)
{
    const QRegularExpression re(QStringLiteral("\\\\%1(-?\\d+)").arg(QLatin1String(word)));
    const auto m = re.match(QString::fromLatin1(text));
    return m.hasMatch() ? m.captured(1).toLong() : LONG_MIN;
}

QByteArray shapeProperty(const QByteArray &shape, const char *name)
{
    const QRegularExpression re(QStringLiteral("\\{\\\\sp\\{\\\\sn %1\\}\\{\\\\sv ([^}]*)\\}\\}").arg(QLatin1String(name)));
    return re.match(QString::fromLatin1(shape)).captured(1).toLatin1();
}

}  // namespace

class ReportExportTest : public QObject {
    Q_OBJECT
    report::PreparedReport m_pages;

private Q_SLOTS:
    void initTestCase()
    {
        m_pages = preparedFixture();
        QCOMPARE(m_pages.pageCount(), 1);
        QVERIFY(itemNamed(m_pages, QStringLiteral("Head")));
        QVERIFY(itemNamed(m_pages, QStringLiteral("Note")));
        QVERIFY(itemNamed(m_pages, QStringLiteral("Logo")));
    }

    void xlsxKeepsFramesFontsSizesAndPicture()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.xlsx"));
        report::exportToXlsx(m_pages, file);

        // Our own reader finds the texts, each in one cell.
        const excel::Sheet sheet = excel::Workbook::open(file).active();
        const auto head = cellWith(sheet, QStringLiteral("Рахунок № 15"));
        const auto note = cellWith(sheet, QStringLiteral("Сума: 100,00"));
        QVERIFY(head.first >= 0);
        QVERIFY(note.first > head.first);
        QCOMPARE(note.second, head.second);   // both start at the left margin

        QTemporaryDir unpacked;
        QVERIFY(platform::extractZip(file, unpacked.path()) > 0);
        const SheetXml xml = readSheet(unpacked.path());
        const QString headCell = cellName(head.first, head.second);
        const QString noteCell = cellName(note.first, note.second);

        // Fonts: family, size, bold and italic, each text its own.
        const Font headFont = xml.fontOf(headCell);
        QCOMPARE(headFont.name, QStringLiteral("Arial"));
        QCOMPARE(headFont.size, 14.0);
        QVERIFY(headFont.bold && !headFont.italic);
        const Font noteFont = xml.fontOf(noteCell);
        QCOMPARE(noteFont.name, QStringLiteral("DejaVu Serif"));
        QCOMPARE(noteFont.size, 9.0);
        QVERIFY(noteFont.italic && !noteFont.bold);

        // The title covers the margin-to-100 mm width, which the note's right edge at 60 mm
        // splits: two columns merged, one row of its 10 mm.
        const QString headMerge = headCell + QLatin1Char(':') + cellName(head.first, head.second + 1);
        QVERIFY2(xml.merges.contains(headMerge), qPrintable(xml.merges.join(QLatin1Char(' '))));
        QVERIFY(std::abs(xml.columnPixels.value(head.second) - mmToPixels(60)) <= 1.5);
        QVERIFY(std::abs(xml.columnPixels.value(head.second + 1) - mmToPixels(40)) <= 1.5);
        QVERIFY(std::abs(xml.rowPixels.value(head.first) - mmToPixels(10)) <= 1.5);
        // The picture's bottom edge, 3 mm into the note's height, splits the note's rows: the
        // note is two cells merged, 8 mm high together.
        const QString noteMerge = noteCell + QLatin1Char(':') + cellName(note.first + 1, note.second);
        QVERIFY2(xml.merges.contains(noteMerge), qPrintable(xml.merges.join(QLatin1Char(' '))));
        QVERIFY(std::abs(xml.rowPixels.value(note.first) - mmToPixels(3)) <= 1.5);
        QVERIFY(std::abs(xml.rowPixels.value(note.first) + xml.rowPixels.value(note.first + 1) - mmToPixels(8)) <= 2);

        // Frames: the title's closed frame (1 pt) on every outer side of both merged cells, the
        // note's bottom line only (on its lower cell), the 2 pt rule 5 mm below the note on the
        // cells under it, as wide as the title.
        const Borders headLeft = xml.bordersOf(headCell);
        const Borders headRight = xml.bordersOf(cellName(head.first, head.second + 1));
        QCOMPARE(headLeft.value(QStringLiteral("left")), QStringLiteral("medium"));
        QCOMPARE(headLeft.value(QStringLiteral("top")), QStringLiteral("medium"));
        QCOMPARE(headLeft.value(QStringLiteral("bottom")), QStringLiteral("medium"));
        QVERIFY(!headLeft.contains(QStringLiteral("right")));
        QCOMPARE(headRight.value(QStringLiteral("right")), QStringLiteral("medium"));
        QCOMPARE(xml.bordersOf(noteCell), Borders());
        QCOMPARE(xml.bordersOf(cellName(note.first + 1, note.second)),
                 (Borders{{QStringLiteral("bottom"), QStringLiteral("thin")}}));
        int ruleRow = -1;
        for (int r = note.first + 2; r < note.first + 5 && ruleRow < 0; ++r)
            if (xml.bordersOf(cellName(r, head.second)).value(QStringLiteral("top")) == QLatin1String("thick"))
                ruleRow = r;
        QVERIFY2(ruleRow > note.first, "the rule is a thick top border below the note");
        QCOMPARE(xml.bordersOf(cellName(ruleRow, head.second + 1)).value(QStringLiteral("top")), QStringLiteral("thick"));
        QVERIFY(!xml.bordersOf(cellName(ruleRow, head.second + 2)).contains(QStringLiteral("top")));

        // The picture: a PNG of the drawing, anchored at the column 10 mm right of the title.
        const QImage media(unpacked.filePath(QStringLiteral("xl/media/image1.png")));
        QVERIFY(!media.isNull());
        QCOMPARE(media.size(), itemNamed(m_pages, QStringLiteral("Logo"))->image.size());
        const QString drawing = QString::fromUtf8(readAll(unpacked.filePath(QStringLiteral("xl/drawings/drawing1.xml"))));
        const QRegularExpression from(QStringLiteral("<xdr:from><xdr:col>(\\d+)</xdr:col>"));
        const auto anchor = from.match(drawing);
        QVERIFY2(anchor.hasMatch(), qPrintable(drawing.left(400)));
        QCOMPARE(anchor.captured(1).toInt(), head.second + 3);   // 110 | 120 | picture
    }

    void xlsxPagesFollowEachOther()
    {
        report::PreparedReport two = m_pages;
        two.pages.append(m_pages.pages.first());
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("two.xlsx"));
        report::exportToXlsx(two, file);
        const excel::Sheet sheet = excel::Workbook::open(file).active();
        int heads = 0;
        for (int r = 0; r < sheet.rowCount(); ++r)
            for (int c = 0; c < sheet.columnCount(r); ++c)
                heads += sheet.text(r, c) == QStringLiteral("Рахунок № 15");
        QCOMPARE(heads, 2);
        QTemporaryDir unpacked;
        QVERIFY(platform::extractZip(file, unpacked.path()) > 0);
        const QString xml = QString::fromUtf8(readAll(unpacked.filePath(QStringLiteral("xl/worksheets/sheet1.xml"))));
        QVERIFY2(xml.contains(QStringLiteral("<rowBreaks count=\"1\"")), qPrintable(xml.right(600)));
        QVERIFY2(xml.contains(QStringLiteral("paperSize=\"9\"")), qPrintable(xml.right(600)));   // A4
    }

    // A prepared invoice: its bar code goes into both files as a picture of the bars at the
    // code's place; its texts keep their frames. TAVO_SCREENSHOT_DIR keeps the files to look at.
    void barcodeBecomesAPicture()
    {
        reporttest::TestLibrary library;
        reporttest::Fixture fixture;
        report::Report r;
        QVERIFY(r.loadFromFile(reporttest::Fixture::dataFile(QStringLiteral("invoice.fr3"))));
        r.prepare();
        const report::PreparedReport &pages = r.preparedReport();
        const report::PreparedItem *code = itemNamed(pages, QStringLiteral("Code"));
        QVERIFY(code && code->barcode);
        QTemporaryDir dir;
        const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
        const QString base = (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/invoice");
        report::exportToXlsx(pages, base + QStringLiteral(".xlsx"));
        report::exportToRtfFile(pages, base + QStringLiteral(".rtf"));

        QTemporaryDir unpacked;
        QVERIFY(platform::extractZip(base + QStringLiteral(".xlsx"), unpacked.path()) > 0);
        const QImage bars(unpacked.filePath(QStringLiteral("xl/media/image1.png")));
        QVERIFY(!bars.isNull());
        // Bars drawn: the picture holds dark and clear columns across its middle.
        int changes = 0;
        for (int x = 1; x < bars.width(); ++x)
            changes += (qAlpha(bars.pixel(x, bars.height() / 3)) > 128) != (qAlpha(bars.pixel(x - 1, bars.height() / 3)) > 128);
        QVERIFY2(changes > 20, qPrintable(QString::number(changes)));
        QVERIFY2(std::abs(double(bars.width()) / bars.height() - code->rect.width() / code->rect.height()) < 0.02,
                 qPrintable(QStringLiteral("%1x%2 for %3x%4 mm").arg(bars.width()).arg(bars.height())
                                .arg(code->rect.width()).arg(code->rect.height())));

        const QByteArray rtf = readAll(base + QStringLiteral(".rtf"));
        const QList<QByteArray> pictures = groupsStarting(rtf, "\\pict");
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(control(pictures.first(), "picwgoal"), twips(code->rect.width()));
    }

    void rtfKeepsFramesFontsPlacesAndPicture()
    {
        const QByteArray rtf = report::exportToRtf(m_pages);
        QVERIFY(rtf.startsWith("{\\rtf1"));
        QCOMPARE(group(rtf, 1).size(), rtf.trimmed().size() - 2);   // one balanced document group

        // Font table: both families, numbered.
        const QList<QByteArray> tables = groupsStarting(rtf, "\\fonttbl");
        QCOMPARE(tables.size(), 1);
        QMap<QString, long> fonts;
        for (const QByteArray &f : groupsStarting(tables.first(), "\\f")) {
            const QByteArray name = f.mid(f.indexOf(' ') + 1).chopped(1);
            fonts[QString::fromLatin1(name)] = control(f, "f");
        }
        QVERIFY2(fonts.contains(QStringLiteral("Arial")) && fonts.contains(QStringLiteral("DejaVu Serif")),
                 qPrintable(QStringList(fonts.keys()).join(QLatin1Char(','))));

        // The title: a paragraph framed at its place on the page (margin + padding) in Arial 14 bold.
        const report::PreparedItem &head = *itemNamed(m_pages, QStringLiteral("Head"));
        const QByteArray headText = "\\u1056?\\u1072?\\u1093?\\u1091?\\u1085?\\u1086?\\u1082? \\u8470? 15";
        const qsizetype at = rtf.indexOf(headText);
        QVERIFY(at > 0);
        const QByteArray headParagraph = rtf.mid(rtf.lastIndexOf("\\pard", at), at - rtf.lastIndexOf("\\pard", at));
        QCOMPARE(control(headParagraph, "posx"), twips(head.rect.left() + report::kTextPaddingX));
        QCOMPARE(control(headParagraph, "f"), fonts.value(QStringLiteral("Arial")));
        QCOMPARE(control(headParagraph, "fs"), 28L);
        QVERIFY(headParagraph.contains("\\b") && headParagraph.contains("\\qc"));
        const qsizetype noteAt = rtf.indexOf("100,00");
        const QByteArray noteParagraph = rtf.mid(rtf.lastIndexOf("\\pard", noteAt), noteAt - rtf.lastIndexOf("\\pard", noteAt));
        QCOMPARE(control(noteParagraph, "f"), fonts.value(QStringLiteral("DejaVu Serif")));
        QCOMPARE(control(noteParagraph, "fs"), 18L);
        QVERIFY(noteParagraph.contains("\\i") && noteParagraph.contains("\\qr"));

        // Frames and lines are shapes at their places: the title's frame a rectangle of 1 pt,
        // the note's bottom side a line, the rule a 2 pt line.
        const report::PreparedItem &note = *itemNamed(m_pages, QStringLiteral("Note"));
        int rectangles = 0;
        QList<QByteArray> lines;
        for (const QByteArray &s : groupsStarting(rtf, "\\shp")) {
            if (shapeProperty(s, "shapeType") == "1") {
                ++rectangles;
                QCOMPARE(control(s, "shpleft"), twips(head.rect.left()));
                QCOMPARE(control(s, "shptop"), twips(head.rect.top()));
                QCOMPARE(control(s, "shpright"), twips(head.rect.right()));
                QCOMPARE(control(s, "shpbottom"), twips(head.rect.bottom()));
                QCOMPARE(shapeProperty(s, "lineWidth"), QByteArray("12700"));
            } else if (shapeProperty(s, "shapeType") == "20") {
                lines << s;
            }
        }
        QCOMPARE(rectangles, 1);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(control(lines[0], "shptop"), twips(note.rect.bottom()));
        QCOMPARE(control(lines[0], "shpbottom"), twips(note.rect.bottom()));
        QCOMPARE(control(lines[0], "shpright"), twips(note.rect.right()));
        QCOMPARE(shapeProperty(lines[1], "lineWidth"), QByteArray("25400"));
        QCOMPARE(control(lines[1], "shptop"), twips(10 + 25));

        // The picture: a PNG whose bytes are the drawing, sized as the object.
        const report::PreparedItem &logo = *itemNamed(m_pages, QStringLiteral("Logo"));
        const QList<QByteArray> pictures = groupsStarting(rtf, "\\pict");
        QCOMPARE(pictures.size(), 1);
        QVERIFY(pictures.first().contains("\\pngblip"));
        QCOMPARE(control(pictures.first(), "picwgoal"), twips(logo.rect.width()));
        QCOMPARE(control(pictures.first(), "pichgoal"), twips(logo.rect.height()));
        const QByteArray hex = pictures.first().mid(pictures.first().indexOf('\n')).simplified().replace(' ', "");
        const QImage image = QImage::fromData(QByteArray::fromHex(hex), "PNG");
        QCOMPARE(image.size(), logo.image.size());
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32).pixelColor(5, 5), QColor(200, 30, 30));

        // A page of its own size, without margins; everything ASCII.
        QCOMPARE(control(rtf, "pgwsxn"), twips(210));
        QCOMPARE(control(rtf, "pghsxn"), twips(297));
        QVERIFY(std::all_of(rtf.begin(), rtf.end(), [](char c) { return uchar(c) < 0x80; }));
    }
};

TAVO_TEST(ReportExportTest)
#include "ReportExportTest.moc"
