// The report designer driven as a user would (offscreen): templates round-trip through it
// unchanged, bands and objects are added, moved and edited with undo and redo, fields come from
// the data tree, script errors show their line, and closing a changed template asks.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>

#include "ModalDriver.h"
#include "ReportFixture.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "report/DesignerCanvas.h"
#include "report/DesignerDataTree.h"
#include "report/DesignerDocument.h"
#include "report/DesignerFunctions.h"
#include "report/DesignerInspector.h"
#include "report/DesignerVariables.h"
#include "report/Report.h"
#include "report/ReportDesigner.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportPreview.h"
#include "report/ScriptEditor.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/ZipExtract.h"

using reporttest::Fixture;
using report::ObjectRef;
using report::ReportDesigner;

namespace {

size_t imageBytes(const QImage &image)
{
    return image.isNull() ? 0 : qHash(QByteArrayView(image.constBits(), image.sizeInBytes()));
}

// Everything a prepared page holds, item by item, so two preparations can be compared whole.
QStringList describe(const report::PreparedReport &prepared)
{
    QStringList out;
    for (int p = 0; p < prepared.pages.size(); ++p) {
        const report::PreparedPage &page = prepared.pages[p];
        out << QStringLiteral("page %1 %2x%3").arg(p).arg(page.size.width()).arg(page.size.height());
        for (const report::PreparedItem &it : page.items) {
            QString line;
            QDebug(&line).nospace() << int(it.type) << it.name << it.rect << it.lines << it.font.toString()
                                    << int(it.alignment) << it.lineHeight << it.color.name(QColor::HexArgb)
                                    << (it.fill.isValid() ? it.fill.name(QColor::HexArgb) : QString()) << it.frame
                                    << it.lineWidth << it.line << it.image.size() << imageBytes(it.image)
                                    << (it.barcode ? it.barcode->text + QString::number(it.barcode->bars.size()) : QString())
                                    << it.html;
            out << line;
        }
    }
    return out;
}

// The templates of the report tests (loose or packed in a zip). The default templates of reports/
// need the program's data modules; their round trip is in the journal's DefaultTemplatesTest.
QStringList shippedTemplates(const QString &unpackInto)
{
    QStringList files;
    for (const QString &folder : {Fixture::dataDir()}) {
        QDirIterator it(folder, {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        QDirIterator zips(folder, {QStringLiteral("*.zip")}, QDir::Files, QDirIterator::Subdirectories);
        while (zips.hasNext()) {
            const QString target = unpackInto + QLatin1Char('/') + QFileInfo(zips.next()).completeBaseName();
            QDir().mkpath(target);
            platform::extractZip(zips.filePath(), target);
            QDirIterator unpacked(target, {QStringLiteral("*.fr3")}, QDir::Files, QDirIterator::Subdirectories);
            while (unpacked.hasNext())
                files << unpacked.next();
        }
    }
    files.sort();
    return files;
}

void prepareAsProgram(report::Report &report)
{
    report.setVariable(QStringLiteral("DateFrom"), QStringLiteral("'01.01.2009'"));
    report.setVariable(QStringLiteral("DateTo"), QStringLiteral("'31.01.2009'"));
    report.prepare();
}

// The middle of a band's area on the canvas, `x` mm from the band's left edge.
QPoint bandPoint(report::DesignerCanvas *canvas, int band, double x, double y)
{
    const QRectF r = canvas->bandRect(band);
    return canvas->toWidget(QPointF(r.left() + x, r.top() + y)).toPoint();
}

QPoint objectCentre(report::DesignerCanvas *canvas, const ObjectRef &ref)
{
    return canvas->toWidget(canvas->objectRect(ref).center()).toPoint();
}

// A mouse drag with the left button, as the canvas sees it.
void drag(QWidget *widget, const QPoint &from, const QPoint &to)
{
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, widget->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// A designer on an empty template, with one master-data band over the payments holding one text.
struct DesignerWithText {
    explicit DesignerWithText(report::Report *report = nullptr)
    {
        designer.setReport(report);
        designer.show();
        doc = designer.document();
        canvas = designer.canvas();
        QTreeWidget *tree = designer.dataTree();
        tree->setCurrentItem(designer.dataTree()->fieldItem(QStringLiteral("fbPayment"), QStringLiteral("Cust_Name")));
        designer.action(QStringLiteral("actionAddBand_MasterData"))->trigger();
        designer.action(QStringLiteral("actionInsertText"))->trigger();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, bandPoint(canvas, 0, 10.2, 1.1));
    }
    ReportDesigner designer;
    report::DesignerDocument *doc = nullptr;
    report::DesignerCanvas *canvas = nullptr;
};

}  // namespace

class ReportDesignerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shippedTemplatesRoundTrip_data();
    void shippedTemplatesRoundTrip();
    void bandTextAndFieldPrintValues();
    void undoRedoMoveAndProperty();
    void inspectorRefusesBadValues_data();
    void inspectorRefusesBadValues();
    void bandsStackAsOnPaper();
    void bandBindingsThroughTheInspector();
    void scriptErrorShowsItsLine();
    void closingWithChangesAsks_data();
    void closingWithChangesAsks();
    void functionListHelpAndInsert();
    void variablesAreEditable();
    void pictureChosenFromFile();
    void previewEditButtonOpensDesigner();
};

void ReportDesignerTest::shippedTemplatesRoundTrip_data()
{
    static QTemporaryDir unpacked;
    QTest::addColumn<QString>("path");
    const QStringList files = shippedTemplates(unpacked.path());
    QVERIFY(!files.isEmpty());
    for (const QString &f : files)
        QTest::newRow(qPrintable(QFileInfo(f).fileName())) << f;
}

// Loaded in the designer and saved, a template prepares exactly the pages the original does.
void ReportDesignerTest::shippedTemplatesRoundTrip()
{
    QFETCH(QString, path);
    Fixture fixture;
    reporttest::TestLibrary library;
    fixture.agreements().setRecNo(2);
    report::Report original;
    QVERIFY(original.loadFromFile(path));
    prepareAsProgram(original);

    // Pictures named by file are found next to the template, so its folder goes along.
    QTemporaryDir dir;
    for (const QFileInfo &f : QDir(QFileInfo(path).absolutePath()).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), dir.filePath(f.fileName()));
    const QString saved = dir.filePath(QStringLiteral("saved.fr3"));
    {
        report::Report component;
        QVERIFY(component.loadFromFile(path));
        ReportDesigner designer;
        designer.setReport(&component);
        ui::FileDialogScript dialogs({saved});
        QVERIFY(designer.saveAs());
        QVERIFY(!designer.document()->isModified());
    }
    report::Report again;
    QVERIFY(again.loadFromFile(saved));
    prepareAsProgram(again);
    QVERIFY(original.preparedReport().pageCount() > 0);
    QCOMPARE(describe(again.preparedReport()), describe(original.preparedReport()));
}

// A band and a text object added with the mouse, the text's expression taken from the data tree,
// saved: the template prints the field's values.
void ReportDesignerTest::bandTextAndFieldPrintValues()
{
    Fixture fixture;
    DesignerWithText d;
    QCOMPARE(d.doc->page().bands.size(), 1);
    const report::Band &band = d.doc->page().bands.first();
    QCOMPARE(band.type, report::BandType::MasterData);
    QCOMPARE(band.dataSet, QStringLiteral("fbPayment"));
    QCOMPARE(band.objects.size(), 1);
    // Placed where it was clicked, on the grid, and inside its band (as tall as the text).
    QCOMPARE(band.objects.first().geometry.topLeft(), QPointF(10, 0));
    QCOMPARE(d.doc->selectedObjects(), QList<ObjectRef>({{0, 0}}));

    QTreeWidget *tree = d.designer.dataTree();
    QTreeWidgetItem *field = d.designer.dataTree()->fieldItem(QStringLiteral("fbPayment"), QStringLiteral("Doc_Num"));
    QVERIFY(field);
    tree->scrollToItem(field);
    const QPoint at = tree->visualItemRect(field).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(d.doc->page().bands[0].objects[0].text, QStringLiteral("[fbPayment.\"Doc_Num\"]"));
    // A field dropped on the empty part of the band is a new text object with its expression.
    d.canvas->dropExpression(QStringLiteral("[fbPayment.\"Summ\"]"), d.canvas->toPage(bandPoint(d.canvas, 0, 60, 1)));
    QCOMPARE(d.doc->page().bands[0].objects.size(), 2);
    QCOMPARE(d.doc->page().bands[0].objects[1].text, QStringLiteral("[fbPayment.\"Summ\"]"));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("payments.fr3"));
    ui::FileDialogScript dialogs({file});
    d.designer.action(QStringLiteral("actionSave"))->trigger();
    QCOMPARE(dialogs.requests().size(), 1);   // a new template is saved under a name chosen
    QVERIFY(QFile::exists(file));
    QVERIFY(!d.doc->isModified());

    report::Report report;
    QVERIFY(report.loadFromFile(file));
    report.prepare();
    const QString text = report::exportToText(report.preparedReport());
    QVERIFY2(text.contains(QStringLiteral("ПД-301")) && text.contains(QStringLiteral("ПД-310")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("ПД-")), fixture.payments().recordCount());
}

void ReportDesignerTest::undoRedoMoveAndProperty()
{
    Fixture fixture;
    DesignerWithText d;
    QVERIFY(QTest::qWaitForWindowActive(&d.designer));
    QUndoStack *undo = d.doc->undoStack();
    const ObjectRef ref{0, 0};
    const QRectF start = d.doc->object(ref).geometry;

    // Dragged 3.4 mm right and 2.2 mm down: snapped to whole millimetres.
    const QPoint from = objectCentre(d.canvas, ref);
    const double px = d.canvas->pixelsPerMm();
    const QPoint to = from + QPoint(qRound(3.4 * px), qRound(2.2 * px));
    drag(d.canvas, from, to);
    QCOMPARE(d.doc->object(ref).geometry.topLeft(), start.topLeft() + QPointF(3, 2));

    // The inspector takes the program's decimal comma.
    QVERIFY(d.designer.inspector()->setValue(QStringLiteral("width"), QStringLiteral("42,5")));
    QCOMPARE(d.doc->object(ref).geometry.width(), 42.5);
    QVERIFY(d.designer.inspector()->setValue(QStringLiteral("font-style"), QStringLiteral("bold italic")));
    QVERIFY(d.doc->object(ref).font.bold && d.doc->object(ref).font.italic);

    undo->undo();
    QVERIFY(!d.doc->object(ref).font.bold);
    undo->undo();
    QCOMPARE(d.doc->object(ref).geometry.width(), start.width());
    QCOMPARE(d.designer.inspector()->value(QStringLiteral("width")), QString::number(start.width()));
    undo->undo();
    QCOMPARE(d.doc->object(ref).geometry, start);
    undo->redo();
    QCOMPARE(d.doc->object(ref).geometry.topLeft(), start.topLeft() + QPointF(3, 2));
    undo->redo();
    QCOMPARE(d.doc->object(ref).geometry.width(), 42.5);

    // Keyboard: the arrows move by the grid, Del removes; undo brings the object back.
    d.canvas->setFocus();
    QTest::keyClick(d.canvas, Qt::Key_Left);
    QCOMPARE(d.doc->object(ref).geometry.left(), start.left() + 2);
    QTest::keyClick(d.canvas, Qt::Key_Delete);
    QVERIFY(d.doc->page().bands[0].objects.isEmpty());
    QTest::keyClick(d.canvas, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d.doc->page().bands[0].objects.size(), 1);
    QCOMPARE(d.doc->selectedObjects(), QList<ObjectRef>({ref}));

    // Let go over the band below, the object goes over into it where it was dropped on the page.
    d.designer.action(QStringLiteral("actionAddBand_ReportSummary"))->trigger();
    d.doc->selectObjects({ref});
    const QRectF onPage = d.canvas->objectRect(ref);
    const QPoint grab = objectCentre(d.canvas, ref);
    const QPoint drop = grab + QPoint(0, qRound(8 * px));
    drag(d.canvas, grab, drop);
    QVERIFY(d.doc->page().bands[0].objects.isEmpty());
    QCOMPARE(d.doc->page().bands[1].objects.size(), 1);
    QCOMPARE(d.canvas->objectRect({1, 0}), onPage.translated(0, 8));
    QCOMPARE(d.doc->selectedObjects(), QList<ObjectRef>({{1, 0}}));
    undo->undo();
    QCOMPARE(d.doc->page().bands[0].objects.size(), 1);
    QVERIFY(d.doc->page().bands[1].objects.isEmpty());
}

void ReportDesignerTest::inspectorRefusesBadValues_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("value");
    QTest::newRow("width not a number") << "width" << "abc";
    QTest::newRow("negative height") << "height" << "-3";
    QTest::newRow("font size zero") << "font-size" << "0";
    QTest::newRow("unknown colour") << "color" << "blurple";
    QTest::newRow("unknown alignment") << "align" << "middle";
    QTest::newRow("name of the band") << "name" << "masterdata1";
    QTest::newRow("name with a blank") << "name" << "Two words";
}

// A value the format refuses is not taken: the user is told, the object stays as it was.
void ReportDesignerTest::inspectorRefusesBadValues()
{
    QFETCH(QString, property);
    QFETCH(QString, value);
    Fixture fixture;
    DesignerWithText d;
    const QByteArray before = d.doc->reportTemplate().toXml();
    const QString shown = d.designer.inspector()->value(property);
    const int steps = d.doc->undoStack()->count();
    ui::MessageBoxScript boxes;
    QVERIFY(!d.designer.inspector()->setValue(property, value));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().first().icon, ui::Icon::Warning);
    QCOMPARE(d.doc->reportTemplate().toXml(), before);
    QCOMPARE(d.doc->undoStack()->count(), steps);
    QCOMPARE(d.designer.inspector()->value(property), shown);
}

// New bands go where they print; bands move up and down, are resized with the mouse and removed.
void ReportDesignerTest::bandsStackAsOnPaper()
{
    Fixture fixture;
    ReportDesigner designer;
    designer.show();
    report::DesignerDocument *doc = designer.document();
    const auto types = [doc] {
        QStringList out;
        for (const report::Band &b : doc->page().bands)
            out << report::bandTypeName(b.type);
        return out;
    };
    // A new template is an empty A4 portrait page with 10 mm margins.
    QCOMPARE(doc->page().paperSize, QSizeF(210, 297));
    QVERIFY(!doc->page().landscape);
    QCOMPARE(doc->page().margins, QMarginsF(10, 10, 10, 10));
    for (const char *type : {"PageFooter", "MasterData", "ReportTitle", "PageHeader", "ReportSummary"})
        designer.action(QStringLiteral("actionAddBand_") + QLatin1String(type))->trigger();
    QCOMPARE(types(), QStringList({"ReportTitle", "PageHeader", "MasterData", "ReportSummary", "PageFooter"}));
    // A detail band goes right after the selected data band.
    doc->selectBand(2);
    designer.action(QStringLiteral("actionAddBand_DetailData"))->trigger();
    QCOMPARE(types(), QStringList({"ReportTitle", "PageHeader", "MasterData", "DetailData", "ReportSummary", "PageFooter"}));
    QCOMPARE(doc->selectedBand(), 3);
    designer.action(QStringLiteral("actionBandUp"))->trigger();
    QCOMPARE(types(), QStringList({"ReportTitle", "PageHeader", "DetailData", "MasterData", "ReportSummary", "PageFooter"}));

    // The lower edge of the title band dragged down 7 mm.
    report::DesignerCanvas *canvas = designer.canvas();
    const double height = doc->page().bands[0].height;
    const QPoint edge = canvas->toWidget(QPointF(50, canvas->bandRect(0).bottom())).toPoint();
    const QPoint lower = edge + QPoint(0, qRound(7 * canvas->pixelsPerMm()));
    drag(canvas, edge, lower);
    QCOMPARE(doc->page().bands[0].height, height + 7);

    // A group header groups by the field chosen in the data tree.
    designer.dataTree()->setCurrentItem(designer.dataTree()->fieldItem(QStringLiteral("fbPayment"), QStringLiteral("Cust_Name")));
    doc->selectBand(3);
    designer.action(QStringLiteral("actionAddBand_GroupHeader"))->trigger();
    QCOMPARE(doc->page().bands[4].type, report::BandType::GroupHeader);
    QCOMPARE(doc->page().bands[4].condition, QStringLiteral("fbPayment.\"Cust_Name\""));
    doc->undoStack()->undo();

    doc->selectBand(0);
    designer.action(QStringLiteral("actionRemoveBand"))->trigger();
    QCOMPARE(types().first(), QStringLiteral("PageHeader"));
    doc->undoStack()->undo();
    QCOMPARE(types().first(), QStringLiteral("ReportTitle"));
    QCOMPARE(doc->page().bands[0].height, height + 7);
}

// A data header, a child band and the keeping and repeating settings are made in the inspector,
// offered as choices, and saved in the file.
void ReportDesignerTest::bandBindingsThroughTheInspector()
{
    Fixture fixture;
    DesignerWithText d;
    report::DesignerInspector *inspector = d.designer.inspector();
    const QString master = d.doc->page().bands[0].name;
    // Made with the data band selected, the header goes above it and belongs to it.
    d.doc->selectBand(0);
    d.designer.action(QStringLiteral("actionAddBand_DataHeader"))->trigger();
    QCOMPARE(d.doc->selectedBand(), 0);
    d.designer.action(QStringLiteral("actionAddBand_Child"))->trigger();
    QCOMPARE(d.doc->page().bands.size(), 3);
    QCOMPARE(d.doc->page().bands[0].type, report::BandType::DataHeader);
    QCOMPARE(d.doc->page().bands[1].type, report::BandType::Child);
    QCOMPARE(d.doc->page().bands[2].name, master);
    const QString child = d.doc->page().bands[1].name;

    d.doc->selectBand(2);
    QVERIFY(inspector->choices(QStringLiteral("child")).contains(child));
    QVERIFY(inspector->setValue(QStringLiteral("child"), child));
    QVERIFY(inspector->setValue(QStringLiteral("keep-together"), QStringLiteral("true")));
    QCOMPARE(inspector->row(QStringLiteral("reprint-on-new-page")), -1);   // not a data band's setting
    d.doc->selectBand(0);
    QCOMPARE(inspector->value(QStringLiteral("data-band")), master);
    QVERIFY(inspector->choices(QStringLiteral("data-band")).contains(master));
    QVERIFY(inspector->setValue(QStringLiteral("reprint-on-new-page"), QStringLiteral("true")));
    QCOMPARE(inspector->value(QStringLiteral("reprint-on-new-page")), QStringLiteral("true"));
    if (const QString dir = qEnvironmentVariable("TAVO_SCREENSHOT_DIR"); !dir.isEmpty())
        d.designer.grab().save(dir + QStringLiteral("/designer-data-header.png"));

    const report::ReportTemplate saved = report::ReportTemplate::fromXml(d.doc->reportTemplate().toXml());
    const QList<report::Band> &bands = saved.pages[0].bands;
    QCOMPARE(bands[2].child, child);
    QVERIFY(bands[2].keepTogether);
    QCOMPARE(bands[0].dataBand, master);
    QVERIFY(bands[0].reprintOnNewPage);
    QVERIFY(!bands[0].keepTogether);
}

void ReportDesignerTest::scriptErrorShowsItsLine()
{
    Fixture fixture;
    ReportDesigner designer;
    designer.show();
    designer.tabs()->setCurrentIndex(1);
    designer.scriptEditor()->setPlainText(QStringLiteral("// totals\nvar a = 1;\nvar b = null;\nvar c = b.y;\n"));
    // A change elsewhere while the script is being typed leaves the typed text alone.
    designer.action(QStringLiteral("actionAddBand_PageHeader"))->trigger();
    QVERIFY(designer.scriptEditor()->toPlainText().contains(QStringLiteral("b.y")));
    designer.tabs()->setCurrentIndex(0);   // leaving the script takes it into the template
    QCOMPARE(designer.document()->reportTemplate().script, designer.scriptEditor()->toPlainText());

    ui::MessageBoxScript boxes;
    QVERIFY(!designer.preview());
    QCOMPARE(boxes.shown().size(), 1);
    QVERIFY2(boxes.shown().first().text.contains(QStringLiteral("рядок 4")), qPrintable(boxes.shown().first().text));
    QCOMPARE(designer.tabs()->currentIndex(), 1);
    QCOMPARE(designer.scriptEditor()->errorLine(), 4);
    QCOMPARE(designer.scriptEditor()->textCursor().blockNumber(), 3);
    // Editing the script clears the mark.
    designer.scriptEditor()->insertPlainText(QStringLiteral(" "));
    QCOMPARE(designer.scriptEditor()->errorLine(), 0);
}

void ReportDesignerTest::closingWithChangesAsks_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::newRow("cancel") << int(ui::Answer::Cancel) << false << false;
    QTest::newRow("no") << int(ui::Answer::No) << true << false;
    QTest::newRow("yes") << int(ui::Answer::Yes) << true << true;
}

void ReportDesignerTest::closingWithChangesAsks()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    Fixture fixture;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("invoice.fr3"));
    QVERIFY(QFile::copy(Fixture::dataFile(QStringLiteral("invoice.fr3")), file));
    const QByteArray original = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    report::Report component;
    {
        ReportDesigner designer;
        component.loadFromFile(file);
        designer.setReport(&component);
        designer.show();
        {
            // Unchanged: closes without a question.
            ui::MessageBoxScript boxes;
            QVERIFY(designer.confirmClose());
            QVERIFY(boxes.shown().isEmpty());
        }
        designer.document()->selectObjects({{1, 1}});
        QVERIFY(designer.inspector()->setValue(QStringLiteral("text"), QStringLiteral("[fbAgreement.\"Score_Num\"]")));
        ui::MessageBoxScript boxes({ui::Answer(answer)});
        designer.close();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().buttons, ui::Buttons::YesNoCancel);
        QCOMPARE(designer.isVisible(), !closed);
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll() != original, written);
    // The component holds what the designer left (saved or not) once it has closed.
    if (closed)
        QCOMPARE(component.reportTemplate().pages[0].bands[1].objects[1].text,
                 QStringLiteral("[fbAgreement.\"Score_Num\"]"));
}

void ReportDesignerTest::functionListHelpAndInsert()
{
    reporttest::TestLibrary library;
    ReportDesigner designer;
    designer.show();
    report::DesignerFunctions *functions = designer.functions();
    QTreeWidget *tree = functions->tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("ZOV функции"));
    QVERIFY(functions->selectFunction(QStringLiteral("SumWrite")));
    QVERIFY(functions->helpText().contains(QStringLiteral("Возвращает сумму прописью")));
    QVERIFY(functions->helpText().contains(QStringLiteral("Function SumWrite( Summ: Extended; ShowCent: Boolean): String")));

    designer.scriptEditor()->setPlainText(QStringLiteral("var s = ;"));
    QTextCursor cursor = designer.scriptEditor()->textCursor();
    cursor.setPosition(8);
    designer.scriptEditor()->setTextCursor(cursor);
    Q_EMIT tree->itemDoubleClicked(tree->currentItem(), 0);
    QCOMPARE(designer.tabs()->currentIndex(), 1);
    QCOMPARE(designer.scriptEditor()->toPlainText(), QStringLiteral("var s = SumWrite();"));
    QCOMPARE(designer.scriptEditor()->textCursor().position(), 17);   // between the parentheses
}

void ReportDesignerTest::variablesAreEditable()
{
    ReportDesigner designer;
    designer.show();
    report::DesignerDocument *doc = designer.document();
    QTableWidget *table = designer.variables()->table();
    designer.variables()->addVariable();
    designer.variables()->addVariable();
    QCOMPARE(table->rowCount(), 2);
    table->item(0, 0)->setText(QStringLiteral("DateFrom"));
    table->item(0, 1)->setText(QStringLiteral("'01.01.2009'"));
    QCOMPARE(doc->reportTemplate().variables.first().name, QStringLiteral("DateFrom"));
    QCOMPARE(doc->reportTemplate().variables.first().expression, QStringLiteral("'01.01.2009'"));

    // A second variable of the same name (names compare without case) is refused.
    const QList<report::ReportVariable> before = doc->reportTemplate().variables;
    ui::MessageBoxScript boxes;
    table->item(1, 0)->setText(QStringLiteral("datefrom"));
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(doc->reportTemplate().variables.size(), before.size());
    QCOMPARE(doc->reportTemplate().variables[1].name, before[1].name);
    QCOMPARE(table->item(1, 0)->text(), before[1].name);

    designer.variables()->removeVariable(0);
    QCOMPARE(doc->reportTemplate().variables.size(), 1);
    doc->undoStack()->undo();
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("'01.01.2009'"));
}

// A picture chosen in the template's folder is named relative to it and read at once.
void ReportDesignerTest::pictureChosenFromFile()
{
    Fixture fixture;
    QTemporaryDir dir;
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(dir.filePath(QStringLiteral("logo.png"))));
    const QString file = dir.filePath(QStringLiteral("with picture.fr3"));
    DesignerWithText d;
    {
        ui::FileDialogScript dialogs({file});
        QVERIFY(d.designer.saveAs());
    }
    d.designer.action(QStringLiteral("actionInsertPicture"))->trigger();
    QTest::mouseClick(d.canvas, Qt::LeftButton, {}, bandPoint(d.canvas, 0, 80, 1));
    const ObjectRef ref{0, 1};
    QCOMPARE(d.doc->object(ref).type, report::ObjectType::Picture);
    QTableWidget *table = d.designer.inspector()->table();
    const int row = d.designer.inspector()->row(QStringLiteral("file"));
    QVERIFY(row >= 0);
    ui::FileDialogScript dialogs({dir.filePath(QStringLiteral("logo.png"))});
    Q_EMIT table->cellDoubleClicked(row, 1);
    QCOMPARE(d.doc->object(ref).pictureFile, QStringLiteral("logo.png"));
    QImage read;
    QVERIFY(read.loadFromData(d.doc->object(ref).pictureData));
    QCOMPARE(read.size(), QSize(40, 20));
    QVERIFY(d.designer.save());
    report::Report report;
    QVERIFY(report.loadFromFile(file));
    QCOMPARE(report.reportTemplate().pages[0].bands[0].objects[1].pictureData, d.doc->object(ref).pictureData);
}

// The preview's edit button opens the designer on the template shown; what the designer leaves is
// prepared again and shown in the same preview.
void ReportDesignerTest::previewEditButtonOpensDesigner()
{
    Fixture fixture;
    reporttest::TestLibrary library;
    report::Report report;
    QVERIFY(report.loadFromFile(Fixture::dataFile(QStringLiteral("invoice.fr3"))));
    bool designed = false;
    QString shown;
    testsupport::whenModalOf<report::ReportPreview>([&](report::ReportPreview *preview) {
        QVERIFY(preview->action(QStringLiteral("actionEdit"))->isEnabled());
        testsupport::whenModalOf<ReportDesigner>([&](ReportDesigner *designer) {
            designer->document()->selectObjects({{0, 0}});
            designer->inspector()->setValue(QStringLiteral("text"), QStringLiteral("ЗМІНЕНО [fbAgreement.\"Score_Num\"]"));
            designed = true;
            ui::MessageBoxScript boxes({ui::Answer::No});
            designer->close();
        });
        preview->action(QStringLiteral("actionEdit"))->trigger();
        QStringList texts;
        for (const report::PreparedItem &it : report.preparedReport().pages.value(0).items)
            texts << it.lines;
        shown = texts.join(QLatin1Char('|'));
        QCOMPARE(preview->pageCount(), report.preparedReport().pageCount());
        preview->reject();
    });
    report.showPreview();
    QVERIFY(designed);
    QVERIFY2(shown.contains(QStringLiteral("ЗМІНЕНО")), qPrintable(shown));
}

TAVO_TEST(ReportDesignerTest)
#include "ReportDesignerTest.moc"
