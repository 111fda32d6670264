// Templates and report files from outside, treated as such: saves that never leave half a file,
// scripts that cannot freeze the program, pictures only from the templates' folder, texts that
// always read back.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/resource.h>
#include <sys/stat.h>

#include "ReportFixture.h"
#include "TestRegistry.h"
#include "registry/Registry.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"

#include "FileSizeLimit.h"

using reporttest::Fixture;

namespace {

using testsupport::FileSizeLimit;

// Gives an empty array when the file cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A template of `count` text objects on the invoices: some tens of kilobytes.
report::ReportTemplate bigTemplate(int count)
{
    // Places 50 objects per column, each 5 high, with columns 20 apart. For example, object 73
    // lands at left 20, top 115; 400 objects fill 8 columns.
    QString objects;
    for (int i = 0; i < count; ++i)
        objects += QStringLiteral("<text name=\"T%1\" left=\"%2\" top=\"%3\" width=\"20\" height=\"5\">"
                                  "[fbAgreement.\"Score_Num\"] рядок %1 з довгим текстом</text>")
                       .arg(i)
                       .arg(i / 50 * 20)
                       .arg(i % 50 * 5);
    return report::ReportTemplate::fromXml(QStringLiteral("<report><page paper=\"A4\"><band type=\"MasterData\" "
                                                          "dataset=\"fbAgreement\" height=\"260\">%1</band></page></report>")
                                               .arg(objects)
                                               .toUtf8());
}

QString oneBandTemplate(const QString &script, const QString &objects, const QString &event = {})
{
    // The script goes into element text, so it is HTML-escaped. The on-before-print attribute is
    // written only when an event name is given.
    return QStringLiteral("<report><script>%1</script><page paper=\"A4\"><band type=\"MasterData\" name=\"Data\" "
                          "dataset=\"fbAgreement\" height=\"6\"%2>%3</band></page></report>")
        .arg(script.toHtmlEscaped(),
             event.isEmpty() ? QString() : QStringLiteral(" on-before-print=\"%1\"").arg(event), objects);
}

}  // namespace

class ReportHardeningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each test points the registry at its own temporary folder, so the settings written by
        // the runaway test do not reach other tests; cleanup clears it.
        QVERIFY(m_registry.isValid());
        platform::Registry::setBaseDir(m_registry.path());
    }
    void cleanup() { platform::Registry::setBaseDir(QString()); }

    // A save that does not fit (a full disk) fails and leaves the file that was there.
    void shortWritesFailAndKeepTheOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        // One row for each way a report is saved: the template itself and each export format.
        for (const char *kind : {"template", "text", "rtf", "pdf", "xlsx", "jpeg"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void shortWritesFailAndKeepTheOldFile()
    {
        QFETCH(QString, kind);
        Fixture fixture;
        report::Report report;
        // 400 text objects make every save larger than the 2000-byte limit used below.
        report.setReportTemplate(bigTemplate(400));
        report.prepare();
        QTemporaryDir dir;
        // The image export is given out.jpg, but the file guarded is out_1.jpg, the name the first
        // page's picture is expected to take.
        const QString name = dir.filePath(kind == QLatin1String("jpeg") ? QStringLiteral("out_1.jpg") : QStringLiteral("out"));
        const QByteArray old = "the good file that was there\n";
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old);
        }
        // Captures by reference, so the same save runs both under the limit and without it.
        const std::function<void()> save = [&] {
            const report::PreparedReport &pages = report.preparedReport();
            if (kind == QLatin1String("template"))
                report.saveToFile(name);
            else if (kind == QLatin1String("text"))
                report::exportToTextFile(pages, name);
            else if (kind == QLatin1String("rtf"))
                report::exportToRtfFile(pages, name);
            else if (kind == QLatin1String("pdf"))
                report::exportToPdf(pages, name);
            else if (kind == QLatin1String("xlsx"))
                report::exportToXlsx(pages, name);
            else
                report::exportToImages(pages, dir.filePath(QStringLiteral("out.jpg")), report::ImageFormat::Jpeg);
        };
        {
            // The limit holds only inside this scope; within it the save must throw ReportError.
            FileSizeLimit limit(2000);
            QVERIFY_THROWS_EXCEPTION(report::ReportError, save());
        }
        QCOMPARE(readAll(name), old);
        // No partial or temporary file may be left beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(name).fileName()});
        // Without the limit the same save goes through.
        save();
        QVERIFY(readAll(name).size() > 2000);
        // A template save must write exactly the template's XML.
        if (kind == QLatin1String("template"))
            QCOMPARE(readAll(name), report.reportTemplate().toXml());
    }

    // A script that never returns, or keeps allocating, is stopped; the report fails naming its
    // template, and the data sets are back where they were.
    void runawayScriptsAreStopped_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("reason");
        // A single text object; %1 is its content, a constant or an expression.
        const QString text = QStringLiteral("<text name=\"T\" left=\"0\" top=\"0\" width=\"50\" height=\"5\">%1</text>");
        QTest::newRow("endless script body") << QStringLiteral("while (true) {}") << QString() << text.arg(1) << QStringLiteral("довше");
        QTest::newRow("endless band event") << QStringLiteral("function Data_OnBeforePrint(s) { for (;;) {} }")
                                            << QStringLiteral("Data_OnBeforePrint") << text.arg(1) << QStringLiteral("довше");
        QTest::newRow("endless expression") << QString() << QString() << text.arg(QStringLiteral("[(function(){ while (1); })()]"))
                                            << QStringLiteral("довше");
        QTest::newRow("allocating without end")
            << QStringLiteral("var keep = []; for (;;) keep.push(new Array(100000).fill(1.5));") << QString()
            << text.arg(1) << QStringLiteral("пам'яті");
    }
    void runawayScriptsAreStopped()
    {
        QFETCH(QString, script);
        QFETCH(QString, event);
        QFETCH(QString, object);
        QFETCH(QString, reason);
        // The memory row is recognised by its expected message.
        const bool memory = reason == QStringLiteral("пам'яті");
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        // Time rows get one second of script time. Every row gets a 200 MB memory limit, under the
        // key in this test's registry folder.
        QVERIFY(platform::Registry::writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ReportScriptSeconds"),
                                                memory ? QStringLiteral("600") : QStringLiteral("1")));
        QVERIFY(platform::Registry::writeString(HKEY_LOCAL_MACHINE, key, QStringLiteral("ReportMemoryMB"),
                                                QStringLiteral("200")));
        Fixture fixture;
        // Moves to the second row, so the test can check below that the failed preparation put the
        // data set back there.
        fixture.agreements().first();
        fixture.agreements().next();
        QTemporaryDir dir;
        // The Cyrillic file name must appear in the error message.
        const QString file = dir.filePath(QStringLiteral("Рахунок.fr3"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(oneBandTemplate(script, object, event).toUtf8());
        }
        report::Report report;
        QVERIFY(report.loadFromFile(file));
        // Which guard stopped it shows in the message (time: "довше", memory: "пам'яті"). The
        // memory row allows ten minutes of script time, so that on a slow, busy machine the time
        // guard cannot stop the allocation before the memory guard does.
        QString message;
        try {
            report.prepare();
        } catch (const report::ReportError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QStringLiteral("Рахунок.fr3")) && message.contains(reason), qPrintable(message));
        QCOMPARE(fixture.agreements().recNo(), 1);
        // Evaluating a text in the report's script is guarded too.
        const QString again = !event.isEmpty() ? event + QStringLiteral("(null)")
                              : script.isEmpty() ? QStringLiteral("(function(){ while (1); })()")
                                                 : QStringLiteral("1 + 1");
        QVERIFY_THROWS_EXCEPTION(report::ReportError, report.evaluate(again));
        // With an empty template, evaluation works again: a stopped script does not leave the
        // report unusable.
        report.setReportTemplate(report::ReportTemplate());
        QCOMPARE(report.evaluate(QStringLiteral("1 + 1")).toInt(), 2);
    }

    // Pictures come only from regular files inside the templates' folder, of a picture's size.
    void picturesOnlyFromTheTemplatesFolder_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("loads");
        // Rows cover plain files, a device, a system file, a path leading up and out, links to
        // outside and to a device, a folder and an oversized file.
        QTest::newRow("beside the template") << QStringLiteral("logo.png") << true;
        QTest::newRow("in a subfolder") << QStringLiteral("img/logo.png") << true;
        QTest::newRow("device") << QStringLiteral("/dev/zero") << false;
        QTest::newRow("system file") << QStringLiteral("/etc/hostname") << false;
        QTest::newRow("up and out") << QStringLiteral("../outside.png") << false;
        QTest::newRow("link to outside") << QStringLiteral("link.png") << false;
        QTest::newRow("link to a device") << QStringLiteral("zero.png") << false;
        QTest::newRow("folder") << QStringLiteral("img") << false;
        QTest::newRow("too big") << QStringLiteral("huge.png") << false;
    }
    void picturesOnlyFromTheTemplatesFolder()
    {
        QFETCH(QString, file);
        QFETCH(bool, loads);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("Reports"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/img")));
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder + QStringLiteral("/logo.png")));
        QVERIFY(image.save(folder + QStringLiteral("/img/logo.png")));
        QVERIFY(image.save(root.filePath(QStringLiteral("outside.png"))));
        // Both links sit inside the folder but point outside it, to a picture and to a device.
        QVERIFY(QFile::link(root.filePath(QStringLiteral("outside.png")), folder + QStringLiteral("/link.png")));
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + QStringLiteral("/zero.png")));
        {
            QFile huge(folder + QStringLiteral("/huge.png"));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // A 64 MiB file, larger than any allowed picture.
            QVERIFY(huge.resize(qint64(64) * 1024 * 1024));   // sparse: costs no disk
        }
        const QByteArray xml = QStringLiteral("<report><page paper=\"A4\"><band type=\"ReportTitle\" height=\"20\">"
                                              "<picture left=\"0\" top=\"0\" width=\"20\" height=\"20\" file=\"%1\"/>"
                                              "</band></page></report>")
                                   .arg(file.toHtmlEscaped())
                                   .toUtf8();
        if (loads) {
            // The folder is passed as the templates' folder, against which relative file names are
            // resolved.
            const report::ReportTemplate t = report::ReportTemplate::fromXml(xml, folder);
            // The loaded picture data must decode back to the 4×4 image.
            QCOMPARE(QImage::fromData(t.pages[0].bands[0].objects[0].pictureData).size(), QSize(4, 4));
        } else {
            QVERIFY_THROWS_EXCEPTION(report::ReportError, report::ReportTemplate::fromXml(xml, folder));
        }
    }

    // Rich text shows no picture from a file or URL: nothing outside the template is read.
    void richTextLoadsNothingFromOutside()
    {
        Fixture fixture;
        QTemporaryDir dir;
        // A 2000-pixel-tall picture: if it were ever loaded, the stretching text would grow well
        // past 50.
        QImage image(10, 2000, QImage::Format_RGB32);
        image.fill(Qt::blue);
        const QString picture = dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(image.save(picture));
        // Returns the prepared height of object R on the first page, or -1 when it is missing.
        const auto prepareHeight = [&](const QString &html) {
            report::Report report;
            report.setReportTemplate(report::ReportTemplate::fromXml(
                QStringLiteral("<report><page paper=\"A4\"><band type=\"ReportTitle\" height=\"10\">"
                               "<richtext name=\"R\" left=\"0\" top=\"0\" width=\"100\" height=\"10\" stretch=\"true\">"
                               "<![CDATA[%1]]></richtext></band></page></report>")
                    .arg(html)
                    .toUtf8()));
            report.prepare();
            for (const report::PreparedItem &it : report.preparedReport().pages[0].items)
                if (it.name == QLatin1String("R"))
                    return it.rect.height();
            return -1.0;
        };
        // Neither a file URL nor a bare path may bring in the picture.
        QVERIFY(prepareHeight(QStringLiteral("<p>text</p><img src=\"file://%1\">").arg(picture)) < 50);
        QVERIFY(prepareHeight(QStringLiteral("<p>text</p><img src=\"%1\">").arg(picture)) < 50);
        // A device that never ends is not read: the preparation returns at all.
        QVERIFY(prepareHeight(QStringLiteral("<img src=\"file:///dev/zero\"><p>text</p>")) >= 0);
        // An embedded picture still shows.
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        // A picture embedded as a data URI does show, so the text grows past 50.
        QVERIFY(prepareHeight(QStringLiteral("<img src=\"data:image/png;base64,%1\">").arg(QString::fromLatin1(png.toBase64())))
                > 50);
    }

    void deeplyNestedRichTablesAreRefused()
    {
        Fixture fixture;
        QString html;
        // 20000 nested tables; preparation is expected to refuse them with ReportError.
        for (int i = 0; i < 20000; ++i)
            html += QStringLiteral("<table><tr><td>");
        html += QStringLiteral("x");
        report::Report report;
        report.setReportTemplate(report::ReportTemplate::fromXml(
            QStringLiteral("<report><page paper=\"A4\"><band type=\"ReportTitle\" height=\"10\">"
                           "<richtext name=\"R\" left=\"0\" top=\"0\" width=\"100\" height=\"10\"><![CDATA[%1]]></richtext>"
                           "</band></page></report>")
                .arg(html)
                .toUtf8()));
        QVERIFY_THROWS_EXCEPTION(report::ReportError, report.prepare());
    }

    // Whatever a script, a rich or plain text holds, the saved template loads and gives it back.
    void everySavedTemplateReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        // Control characters, noncharacters, lone surrogates, line breaks, a CDATA end marker and
        // a surrogate pair.
        QTest::newRow("form feed") << QStringLiteral("a\fb");
        QTest::newRow("escape") << QStringLiteral("\x1b[1mbold");
        QTest::newRow("U+0001") << QStringLiteral("x\x01y");
        QTest::newRow("U+0000") << QString(QChar(0)) + QStringLiteral("z");
        QTest::newRow("U+FFFE") << QStringLiteral("a") + QChar(0xFFFE);
        QTest::newRow("U+FFFF") << QString(QChar(0xFFFF));
        QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
        QTest::newRow("lone low surrogate") << QString(QChar(0xDC00));
        QTest::newRow("CR LF") << QStringLiteral("line 1\r\nline 2\r");
        // "]]>" cannot appear as-is inside a CDATA section.
        QTest::newRow("CDATA end") << QStringLiteral("a]]>b");
        QTest::newRow("emoji pair") << QStringLiteral("😀 ok");
    }
    void everySavedTemplateReadsBack()
    {
        QFETCH(QString, text);
        report::ReportTemplate t = report::ReportTemplate::fromXml(
            "<report><page paper=\"A4\"><band type=\"ReportTitle\" height=\"10\">"
            "<text name=\"T\" left=\"0\" top=\"0\" width=\"10\" height=\"5\">x</text>"
            "<richtext name=\"R\" left=\"0\" top=\"0\" width=\"10\" height=\"5\">x</richtext></band></page></report>");
        // The same text goes into the script after "// ", into the plain text and into the rich
        // text.
        t.script = QStringLiteral("// ") + text;
        t.pages[0].bands[0].objects[0].text = text;
        t.pages[0].bands[0].objects[1].text = text;
        report::Report report;
        report.setReportTemplate(t);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("t.fr3"));
        report.saveToFile(file);
        report::Report again;
        QVERIFY(again.loadFromFile(file));
        QCOMPARE(again.reportTemplate().script, t.script);
        QCOMPARE(again.reportTemplate().pages[0].bands[0].objects[0].text, text);
        QCOMPARE(again.reportTemplate().pages[0].bands[0].objects[1].text, text);
        // A character XML cannot hold in an attribute is refused before anything is written.
        t.pages[0].bands[0].objects[0].name = text;
        report.setReportTemplate(t);
        const QString named = dir.filePath(QStringLiteral("named.fr3"));
        try {
            report.saveToFile(named);
            QVERIFY(again.loadFromFile(named));
            QCOMPARE(again.reportTemplate().pages[0].bands[0].objects[0].name, text.trimmed());
        } catch (const report::ReportError &) {
            QVERIFY(!QFile::exists(named));
        }
    }

    // A value put into a variable through quotedText comes back as it was, and never runs.
    void quotedVariablesStayTexts_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"Ltd\"");
        QTest::newRow("code") << QStringLiteral("' + (function(){ throw new Error('ran'); })() + '");
        QTest::newRow("backslashes and breaks") << QStringLiteral("a\\'b\nc\r\u2028d");
        QTest::newRow("brackets") << QStringLiteral("[Page#] <fbAgreement.\"Score_Num\">");
        QTest::newRow("empty") << QString();
    }
    void quotedVariablesStayTexts()
    {
        QFETCH(QString, value);
        report::Report report;
        // quotedText turns the value into script source, so evaluating V must give back exactly
        // the original text.
        report.setVariable(QStringLiteral("V"), report::Report::quotedText(value));
        QCOMPARE(report.evaluate(QStringLiteral("V")).toString(), value);
    }

private:
    // The registry's base folder for each test, set in init.
    QTemporaryDir m_registry;
};

TAVO_TEST(ReportHardeningTest)
#include "ReportHardeningTest.moc"
