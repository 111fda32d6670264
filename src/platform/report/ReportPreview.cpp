/*
 * Shows prepared pages in a dialog with zoom, page navigation, text search, save, open, print and
 * export. ReportPreview keeps the report, the current page index, the zoom and its mode, and the
 * last search hit; updateView pushes these into PreviewPage, which paints the page with renderPage
 * and the hit as a marked rectangle. printReport turns the printer's range, copy and collation
 * settings into a list of page indexes and paints them in turn. execPrintDialog can be answered by
 * a PrintDialogScript instead of a real dialog. A report opened from a file is flagged, which
 * keeps page setup and the printed signal off for it.
 */
#include "ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "report/PreparedReportFile.h"
#include "report/ReportError.h"
#include "report/ReportExport.h"
#include "report/ReportRender.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace report {

namespace {

// The innermost live PrintDialogScript, or null. Each script links to the one before it, so
// scripts nest and must be destroyed in the reverse order of their creation.
PrintDialogScript *g_printScript = nullptr;

constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
// Each zoom step multiplies or divides by 1.25: from 100 %, one step out gives 80 % and two give
// 64 %.
constexpr double kZoomStep = 1.25;
constexpr int kFitMargin = 24;   // px left round the page when it is fitted into the window

QString itemText(const PreparedItem &item)
{
    switch (item.type) {
    case ItemType::Text:
    case ItemType::Barcode:
    case ItemType::RichText:
        // Lines are joined with a space, so a search for two words also finds them across a line
        // break.
        return item.lines.join(QLatin1Char(' '));
    default:
        return {};
    }
}

}  // namespace

// The page itself: the prepared page painted at the preview's zoom, the text found last marked.
class PreviewPage : public QWidget {
public:
    explicit PreviewPage(QWidget *parent) : QWidget(parent)
    {
        // No automatic fill: paintEvent clears the widget to white itself.
        setAutoFillBackground(false);
    }

    void show(const PreparedPage *page, double zoom, const QRectF &mark)
    {
        m_page = page;
        m_zoom = zoom;
        m_mark = mark;
        // Without a page, the widget keeps an A4-sized blank. The fixed size makes the scroll area
        // show scroll bars at high zoom.
        setFixedSize(pixelSize(page ? page->size : QSizeF(210, 297), zoom));
        update();
    }

    QSize pixelSize(const QSizeF &mm, double zoom) const
    {
        // Example at 96 logical dpi and zoom 1: 210 mm gives 794 px. The result is never below 1
        // px.
        return QSize(std::max(1, int(std::lround(mm.width() * logicalDpiX() / 25.4 * zoom))),
                     std::max(1, int(std::lround(mm.height() * logicalDpiY() / 25.4 * zoom))));
    }

    QRect pixelRect(const QRectF &mm) const
    {
        const double x = logicalDpiX() / 25.4 * m_zoom, y = logicalDpiY() / 25.4 * m_zoom;
        // Converts a rectangle in page millimetres to widget pixels at the current zoom;
        // toAlignedRect rounds outwards, so the mark covers the whole text.
        return QRectF(mm.x() * x, mm.y() * y, mm.width() * x, mm.height() * y).toAlignedRect();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        if (!m_page)
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.save();
        // The zoom is applied to the painter and undone before the mark, which is drawn in widget
        // pixels from pixelRect.
        painter.scale(m_zoom, m_zoom);
        renderPage(*m_page, painter);
        painter.restore();
        if (!m_mark.isNull()) {
            const QRect r = pixelRect(m_mark);
            painter.fillRect(r, QColor(255, 210, 0, 90));
            painter.setPen(QPen(QColor(230, 140, 0), 1));
            painter.setBrush(Qt::NoBrush);
            // The outline is shrunk by one pixel, so the 1-pixel pen stays inside the filled
            // rectangle.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    const PreparedPage *m_page = nullptr;
    double m_zoom = 1.0;
    QRectF m_mark;
};

PrintDialogScript::PrintDialogScript(std::function<bool(QPrinter &)> answer)
    : m_answer(std::move(answer)), m_previous(g_printScript)
{
    // Makes this script the current one: execPrintDialog answers from it instead of opening a
    // dialog until the destructor restores the previous script.
    g_printScript = this;
}

PrintDialogScript::~PrintDialogScript()
{
    g_printScript = m_previous;
}

bool execPrintDialog(QPrinter &printer, int pageCount, QWidget *parent)
{
    if (g_printScript) {
        ++g_printScript->m_shown;
        // Counts every time the dialog would have been shown. A script without an answer function
        // refuses the print.
        return g_printScript->m_answer && g_printScript->m_answer(printer);
    }
    QPrintDialog dialog(&printer, parent);
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies
                      | QAbstractPrintDialog::PrintShowPageSize | QAbstractPrintDialog::PrintToFile);
    // The range is at least 1..1, so the dialog stays valid for a report without pages.
    dialog.setMinMax(1, std::max(1, pageCount));
    return dialog.exec() == QDialog::Accepted;
}

int printReport(const PreparedReport &report, QPrinter &printer)
{
    const int count = report.pageCount();
    int from = 1, to = count;
    // A page range applies only when the dialog set one with a positive start. Its end is cut to
    // the page count, and an end of 0 means the last page. A report without pages gives from 1 and
    // to 0, and nothing is printed.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(count, printer.toPage() > 0 ? printer.toPage() : count);
    }
    if (from > to)
        return 0;
    // A printer that cannot make copies itself gets every copy sent.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QList<int> order;
    // Two copies of pages 1–2: collated they are sent as indexes 0,1,0,1, uncollated as 0,0,1,1.
    if (printer.collateCopies()) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p)
                order << p - 1;
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c)
                order << p - 1;
    }

    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    // The size the printer was last set to. The first page keeps the paper chosen in the dialog.
    QSizeF size = report.pages[order.first()].size;
    for (int i = 0; i < order.size(); ++i) {
        const PreparedPage &page = report.pages[order[i]];
        if (i > 0) {
            // The paper the user chose in the dialog stays unless the report changes its size.
            if (page.size != size) {
                printer.setPageLayout(pageLayoutFor(page.size));
                size = page.size;
            }
            // A failed page feed ends the job at once and counts as nothing printed.
            if (!printer.newPage()) {
                painter.end();
                return 0;
            }
        }
        painter.save();
        renderPage(page, painter);
        painter.restore();
    }
    // Returns the number of pages sent, repeated copies included, or 0 on any failure.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return 0;
    return int(order.size());
}

ReportPreview::ReportPreview(const PreparedReport &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setWindowTitle(QStringLiteral("Попередній перегляд"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    // Two toolbars sit above a scroll area. Every action is a child of the dialog and is found by
    // object name through action(), so updateActions and updateView reach them by these names, and
    // each name must stay unique.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *tools = new QToolBar(this);
    tools->setObjectName(QStringLiteral("previewTools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(tools);
    auto *navigation = new QToolBar(this);
    navigation->setObjectName(QStringLiteral("previewNavigation"));
    layout->addWidget(navigation);

    QStyle *st = style();
    QAction *a = addAction(QStringLiteral("actionOpen"), QStringLiteral("Відкрити"),
                           QStringLiteral("Відкрити збережений звіт (Ctrl+O)"), [this] { open(); });
    a->setIcon(st->standardIcon(QStyle::SP_DialogOpenButton));
    a->setShortcut(QKeySequence::Open);
    tools->addAction(a);
    a = addAction(QStringLiteral("actionSave"), QStringLiteral("Зберегти"), QStringLiteral("Зберегти звіт у файл (Ctrl+S)"),
                  [this] { save(); });
    a->setIcon(st->standardIcon(QStyle::SP_DialogSaveButton));
    a->setShortcut(QKeySequence::Save);
    tools->addAction(a);
    a = addAction(QStringLiteral("actionPrint"), QStringLiteral("Друк"), QStringLiteral("Друкувати звіт (Ctrl+P)"),
                           [this] { print(); });
    a->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    a->setShortcut(QKeySequence::Print);
    tools->addAction(a);
    a = addAction(QStringLiteral("actionEdit"), QStringLiteral("Редагувати"), QStringLiteral("Змінити шаблон у дизайнері"),
                  [this] {
                      if (m_edit) {
                          m_fromFile = false;   // the edit prepares the report's own pages again
                          m_edit();
                      }
                  });
    // Edit and page setup stay disabled until their handlers are set.
    a->setEnabled(false);
    tools->addAction(a);
    a = addAction(QStringLiteral("actionPageSetup"), QStringLiteral("Параметри сторінки"),
                  QStringLiteral("Папір, орієнтація і поля; звіт готується заново"), [this] { pageSetup(); });
    a->setEnabled(false);
    tools->addAction(a);
    tools->addSeparator();
    tools->addWidget(new QLabel(QStringLiteral(" Експорт: "), tools));
    const struct {
        const char *name;
        const char *text;
        const char *toolTip;
        Export kind;
    } exports[] = {
        {"actionExportPdf", "PDF", "Експорт у файл PDF", Export::Pdf},
        {"actionExportXlsx", "Excel", "Експорт у книгу Excel (XLSX)", Export::Xlsx},
        {"actionExportRtf", "RTF", "Експорт у документ RTF", Export::Rtf},
        {"actionExportText", "Текст", "Експорт у текстовий файл", Export::Text},
        {"actionExportJpeg", "JPEG", "Експорт сторінок у зображення JPEG", Export::Jpeg},
        {"actionExportTiff", "TIFF", "Експорт сторінок у зображення TIFF", Export::Tiff},
    };
    for (const auto &e : exports) {
        // kind is copied into each lambda, so every button exports its own format.
        const Export kind = e.kind;
        tools->addAction(addAction(QString::fromLatin1(e.name), QString::fromUtf8(e.text), QString::fromUtf8(e.toolTip),
                                   [this, kind] { exportTo(kind); }));
    }
    tools->addSeparator();
    a = addAction(QStringLiteral("actionClose"), QStringLiteral("Закрити"), QStringLiteral("Закрити перегляд (Esc)"),
                  [this] { reject(); });
    a->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    tools->addAction(a);

    a = addAction(QStringLiteral("actionZoomOut"), QStringLiteral("−"), QStringLiteral("Зменшити (Ctrl+-)"),
                  [this] { setZoom(m_zoom / kZoomStep); });
    a->setShortcut(QKeySequence::ZoomOut);
    navigation->addAction(a);
    m_zoomLabel = new QLabel(navigation);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomLabel->setMinimumWidth(m_zoomLabel->fontMetrics().horizontalAdvance(QStringLiteral("0000 %")));
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    navigation->addWidget(m_zoomLabel);
    a = addAction(QStringLiteral("actionZoomIn"), QStringLiteral("+"), QStringLiteral("Збільшити (Ctrl++)"),
                  [this] { setZoom(m_zoom * kZoomStep); });
    a->setShortcut(QKeySequence::ZoomIn);
    navigation->addAction(a);
    navigation->addAction(addAction(QStringLiteral("actionZoom100"), QStringLiteral("100 %"),
                                    QStringLiteral("Справжній розмір"), [this] { setZoom(1.0); }));
    navigation->addAction(addAction(QStringLiteral("actionWholePage"), QStringLiteral("Уся сторінка"),
                                    QStringLiteral("Показати сторінку цілком"),
                                    [this] { setZoomMode(ZoomMode::WholePage); }));
    navigation->addAction(addAction(QStringLiteral("actionPageWidth"), QStringLiteral("По ширині"),
                                    QStringLiteral("Показати сторінку на всю ширину вікна"),
                                    [this] { setZoomMode(ZoomMode::PageWidth); }));
    navigation->addSeparator();

    a = addAction(QStringLiteral("actionFirstPage"), QString(), QStringLiteral("Перша сторінка"),
                  [this] { setPageNumber(1); });
    a->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    navigation->addAction(a);
    a = addAction(QStringLiteral("actionPriorPage"), QString(), QStringLiteral("Попередня сторінка (PgUp)"),
                  [this] { setPageNumber(pageNumber() - 1); });
    a->setIcon(st->standardIcon(QStyle::SP_ArrowBack));
    a->setShortcut(Qt::Key_PageUp);
    navigation->addAction(a);
    m_pageBox = new QSpinBox(navigation);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setToolTip(QStringLiteral("Номер сторінки"));
    m_pageBox->setRange(m_report.isEmpty() ? 0 : 1, std::max(0, pageCount()));
    // Without keyboard tracking, the page changes on Enter or when the box loses focus, not on
    // each typed digit.
    m_pageBox->setKeyboardTracking(false);
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int value) { setPageNumber(value); });
    navigation->addWidget(m_pageBox);
    m_pageTotal = new QLabel(QStringLiteral(" з %1 ").arg(pageCount()), navigation);
    navigation->addWidget(m_pageTotal);
    a = addAction(QStringLiteral("actionNextPage"), QString(), QStringLiteral("Наступна сторінка (PgDn)"),
                  [this] { setPageNumber(pageNumber() + 1); });
    a->setIcon(st->standardIcon(QStyle::SP_ArrowForward));
    a->setShortcut(Qt::Key_PageDown);
    navigation->addAction(a);
    a = addAction(QStringLiteral("actionLastPage"), QString(), QStringLiteral("Остання сторінка"),
                  [this] { setPageNumber(pageCount()); });
    a->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    navigation->addAction(a);
    navigation->addSeparator();

    m_findEdit = new QLineEdit(navigation);
    m_findEdit->setObjectName(QStringLiteral("findEdit"));
    m_findEdit->setPlaceholderText(QStringLiteral("Текст для пошуку"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(220);
    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findNext(); });
    navigation->addWidget(m_findEdit);
    a = addAction(QStringLiteral("actionFind"), QStringLiteral("Знайти"), QStringLiteral("Знайти текст далі (F3)"),
                  [this] { findNext(); });
    a->setShortcut(QKeySequence::FindNext);
    navigation->addAction(a);
    m_status = new QLabel(navigation);
    m_status->setObjectName(QStringLiteral("findStatus"));
    navigation->addWidget(m_status);

    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new PreviewPage(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);

    updateActions();
    // The size is set before updateView, because the fit zooms depend on the viewport's size.
    resize(1080, 720);   // room for every button of the top bar
    updateView();
}

void ReportPreview::updateActions()
{
    const bool hasPages = !m_report.isEmpty();
    for (const char *name : {"actionPrint", "actionSave", "actionExportPdf", "actionExportXlsx", "actionExportRtf", "actionExportText",
                             "actionExportJpeg", "actionExportTiff", "actionFind"})
        action(QString::fromLatin1(name))->setEnabled(hasPages);
    // Setting the range can clamp the value and emit valueChanged; the blocker keeps that from
    // changing the page.
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(hasPages ? 1 : 0, std::max(0, pageCount()));
    m_pageTotal->setText(QStringLiteral(" з %1 ").arg(pageCount()));
    // Page setup needs a handler and pages that the program prepared: pages opened from a file
    // cannot be prepared again.
    action(QStringLiteral("actionPageSetup"))->setEnabled(bool(m_applyPageSetup) && !m_fromFile);
}

void ReportPreview::setEditHandler(std::function<void()> handler)
{
    m_edit = std::move(handler);
    action(QStringLiteral("actionEdit"))->setEnabled(bool(m_edit));
}

void ReportPreview::setPageSetupHandler(const PageSetup &current, std::function<void(const PageSetup &)> apply)
{
    m_pageSetup = current;
    m_applyPageSetup = std::move(apply);
    updateActions();
}

void ReportPreview::pageSetup()
{
    if (!m_applyPageSetup || m_fromFile)
        return;
    PageSetupDialog dialog(m_pageSetup, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The chosen setup is kept before the handler runs, so the next dialog opens with these
    // values.
    m_pageSetup = dialog.pageSetup();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_applyPageSetup(m_pageSetup);
    QApplication::restoreOverrideCursor();
}

void ReportPreview::saveToFile(const QString &fileName)
{
    savePreparedReport(m_report, fileName);
}

bool ReportPreview::openFile(const QString &fileName)
{
    PreparedReport opened;
    try {
        // The report is loaded into a local first, so a failed load leaves the current report
        // shown. A ReportError is shown to the user; other exceptions pass on.
        opened = loadPreparedReport(fileName);
    } catch (const ReportError &e) {
        ui::showError(e.message(), this);
        return false;
    }
    // Set before setReport, so that updateActions disables page setup for these pages.
    m_fromFile = true;
    setReport(opened);
    return true;
}

void ReportPreview::save()
{
    if (m_report.isEmpty())
        return;
    const QString fileName = ui::getSaveFileName(this, QStringLiteral("Зберегти звіт"), preparedReportFilter(),
                                                 preparedReportSuffix(), proposedFile(preparedReportSuffix()));
    if (fileName.isEmpty())
        return;
    try {
        saveToFile(fileName);
    } catch (...) {
        ui::showCurrentException(this);
    }
}

void ReportPreview::open()
{
    const QString fileName = ui::getOpenFileName(this, QStringLiteral("Відкрити звіт"), preparedReportFilter(),
                                                 preparedReportSuffix());
    if (!fileName.isEmpty())
        openFile(fileName);
}

void ReportPreview::setReport(const PreparedReport &report)
{
    m_report = report;
    // A new report starts at its first page with no search hit, and a fit zoom is computed again
    // for that page's size.
    m_page = 0;
    m_foundText.clear();
    m_foundPage = m_foundItem = -1;
    updateActions();
    if (m_zoomMode != ZoomMode::Percent)
        m_zoom = fitZoom();
    updateView();
}

ReportPreview::~ReportPreview() = default;

QAction *ReportPreview::addAction(const QString &name, const QString &text, const QString &toolTip,
                                  const std::function<void()> &slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(toolTip);
    connect(a, &QAction::triggered, this, slot);
    QWidget::addAction(a);   // shortcuts work wherever the focus is in the window
    return a;
}

QAction *ReportPreview::action(const QString &objectName) const
{
    // Only the dialog's direct children are searched, which is where addAction puts every action.
    return findChild<QAction *>(objectName, Qt::FindDirectChildrenOnly);
}

void ReportPreview::setPageNumber(int number)
{
    if (m_report.isEmpty())
        return;
    // Out-of-range numbers are clamped: 0 gives the first page and a number past the end gives the
    // last. Asking for the shown page returns without redrawing or scrolling.
    const int page = std::clamp(number, 1, pageCount()) - 1;
    if (page == m_page)
        return;
    m_page = page;
    updateView();
    // A page change scrolls to the top of the page.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom)
{
    m_zoomMode = ZoomMode::Percent;
    // Choosing a percentage leaves fit mode, so later resizes keep this zoom; the limits are 10 %
    // and 800 %.
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateView();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_zoomMode = mode;
    if (mode != ZoomMode::Percent)
        m_zoom = fitZoom();
    updateView();
}

double ReportPreview::fitZoom() const
{
    // The shown page's size decides, so pages of different sizes can fit at different zooms.
    const QSizeF mm = m_report.isEmpty() ? QSizeF(210, 297) : m_report.pages[m_page].size;
    const QSize page = m_view->pixelSize(mm, 1.0);
    const QSize room = m_scroll->viewport()->size() - QSize(kFitMargin, kFitMargin);
    // Example at 96 dpi: a 1000 × 700 viewport leaves 976 × 676, and an A4 page of 794 × 1123 px
    // gives 1.229 by width and 0.602 by height. Page width therefore zooms to 123 % and whole page
    // to 60 %.
    double zoom = double(room.width()) / page.width();
    if (m_zoomMode == ZoomMode::WholePage)
        zoom = std::min(zoom, double(room.height()) / page.height());
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Only the fit modes follow the window's size.
    if (m_zoomMode != ZoomMode::Percent) {
        m_zoom = fitZoom();
        updateView();
    }
}

void ReportPreview::updateView()
{
    const PreparedPage *page = m_report.isEmpty() ? nullptr : &m_report.pages[m_page];
    QRectF mark;
    // The mark shows only while the found item is on the shown page, and its index is checked
    // against that page's items.
    if (page && m_foundPage == m_page && m_foundItem >= 0 && m_foundItem < page->items.size())
        mark = page->items[m_foundItem].rect;
    m_view->show(page, m_zoom, mark);
    {
        // Blocked so that writing the value does not call setPageNumber back.
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(pageNumber());
    }
    m_zoomLabel->setText(QStringLiteral("%1 %").arg(std::lround(m_zoom * 100)));
    const int n = pageNumber();
    action(QStringLiteral("actionFirstPage"))->setEnabled(n > 1);
    action(QStringLiteral("actionPriorPage"))->setEnabled(n > 1);
    action(QStringLiteral("actionNextPage"))->setEnabled(n < pageCount());
    action(QStringLiteral("actionLastPage"))->setEnabled(n < pageCount());
}

bool ReportPreview::find(const QString &text)
{
    const int count = pageCount();
    if (text.isEmpty() || count == 0)
        return false;
    int startPage = m_page, startItem = -1;
    // Searching for the same text again (ignoring case) continues after the last hit. New text
    // starts before the first item of the shown page.
    if (text.compare(m_foundText, Qt::CaseInsensitive) == 0 && m_foundPage >= 0) {
        startPage = m_foundPage;
        startItem = m_foundItem;
    }
    m_foundText = text;
    // Once round all the pages, ending with the items before the start on the start page.
    for (int step = 0; step <= count; ++step) {
        const int p = (startPage + step) % count;
        const QList<PreparedItem> &items = m_report.pages[p].items;
        const int from = step == 0 ? startItem + 1 : 0;
        // Example with 3 pages, starting at page 1, item 4: the steps visit page 1 from item 5,
        // then page 2, then page 0, then page 1 items 0–4. When the last hit is the only one, it
        // is found again.
        const int to = step == count ? std::min(int(items.size()), startItem + 1) : int(items.size());
        for (int i = from; i < to; ++i) {
            if (!itemText(items[i]).contains(text, Qt::CaseInsensitive))
                continue;
            m_foundPage = p;
            m_foundItem = i;
            m_status->clear();
            if (m_page != p) {
                m_page = p;
                // Only a page change scrolls to the top; ensureVisible then brings the hit into
                // view with a 20 px border.
                m_scroll->verticalScrollBar()->setValue(0);
            }
            updateView();
            const QRect r = m_view->pixelRect(items[i].rect);
            m_scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 20);
            return true;
        }
    }
    // When nothing matches, the hit is cleared, so the next search starts from the shown page
    // again.
    m_foundPage = m_foundItem = -1;
    m_status->setText(QStringLiteral(" Текст не знайдено"));
    updateView();
    ui::beep();
    return false;
}

void ReportPreview::findNext()
{
    find(m_findEdit->text());
}

void ReportPreview::setDocumentName(const QString &name)
{
    QString file = name.simplified();
    // Characters that file names do not allow, and control characters, become '-': "Act 1/2" gives
    // "Act 1-2". An empty name falls back to a default.
    for (QChar &c : file)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 32)
            c = QLatin1Char('-');
    m_documentName = file.isEmpty() ? QStringLiteral("Звіт") : file;
}

void ReportPreview::print()
{
    if (m_report.isEmpty())
        return;
    // The dialog opens with the first page's paper and the stored copy count.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);   // the prepared pages carry their own margins
    printer.setPageLayout(pageLayoutFor(m_report.pages.first().size));
    printer.setCopyCount(m_copies);
    printer.setDocName(m_documentName);
    if (!execPrintDialog(printer, pageCount(), this))
        return;
    if (printReport(m_report, printer) > 0) {
        // Pages from a file are not what the program prepared: printing them marks nothing.
        if (!m_fromFile)
            Q_EMIT printed();
    }
    else
        ui::showError(QStringLiteral("Не вдалося надрукувати звіт"), this);
}

void ReportPreview::exportTo(Export kind)
{
    struct Kind {
        const char *caption;
        const char *filter;
        const char *suffix;
    };
    static const Kind kinds[] = {
        {"Експорт у PDF", "Документ PDF (*.pdf)|*.pdf", "pdf"},
        {"Експорт у Excel", "Книга Excel (*.xlsx)|*.xlsx", "xlsx"},
        {"Експорт у RTF", "Документ RTF (*.rtf)|*.rtf", "rtf"},
        {"Експорт у текст", "Текстовий файл (*.txt)|*.txt", "txt"},
        {"Експорт у JPEG", "Зображення JPEG (*.jpg)|*.jpg;*.jpeg", "jpg"},
        {"Експорт у TIFF", "Зображення TIFF (*.tif)|*.tif;*.tiff", "tif"},
    };
    // kinds is indexed by the Export value, so its order must match the order of Export's values:
    // PDF, Excel, RTF, text, JPEG, TIFF.
    const Kind &k = kinds[int(kind)];
    const QString fileName = ui::getSaveFileName(this, QString::fromUtf8(k.caption), QString::fromUtf8(k.filter),
                                                 QString::fromLatin1(k.suffix), proposedFile(QString::fromLatin1(k.suffix)));
    if (fileName.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        switch (kind) {
        case Export::Pdf: exportToPdf(m_report, fileName); break;
        case Export::Xlsx: exportToXlsx(m_report, fileName); break;
        case Export::Rtf: exportToRtfFile(m_report, fileName); break;
        case Export::Text: exportToTextFile(m_report, fileName); break;
        // Images are written at the default 150 dpi.
        case Export::Jpeg: exportToImages(m_report, fileName, ImageFormat::Jpeg); break;
        case Export::Tiff: exportToImages(m_report, fileName, ImageFormat::Tiff); break;
        }
    } catch (...) {
        // The wait cursor is restored before the error box, so the box shows a normal cursor.
        QApplication::restoreOverrideCursor();
        ui::showCurrentException(this);
        return;
    }
    QApplication::restoreOverrideCursor();
}

}  // namespace report
