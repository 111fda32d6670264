#pragma once

#include <QDialog>

#include <functional>

#include "report/PageSetupDialog.h"
#include "report/PreparedReport.h"

class QAction;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;

namespace report {

class PreviewPage;

// The system's print dialog over `printer` for a report of `pageCount` pages; true when the user
// chose to print.
bool execPrintDialog(QPrinter &printer, int pageCount, QWidget *parent);

// For tests: answers the print dialogs instead of a user. The answer gets the printer the dialog
// would have set up (it may point it at a PDF file) and returns whether the user accepted.
// Restores the previous state when it goes out of scope.
class PrintDialogScript {
public:
    explicit PrintDialogScript(std::function<bool(QPrinter &)> answer);
    ~PrintDialogScript();
    PrintDialogScript(const PrintDialogScript &) = delete;
    PrintDialogScript &operator=(const PrintDialogScript &) = delete;

    int shown() const { return m_shown; }

private:
    friend bool execPrintDialog(QPrinter &, int, QWidget *);
    std::function<bool(QPrinter &)> m_answer;
    int m_shown = 0;
    PrintDialogScript *m_previous = nullptr;
};

// Paints the pages on `printer` as it is set up (its page range, and its copies where the printer
// cannot make them itself). Returns the number of pages sent; 0 when nothing could be printed.
int printReport(const PreparedReport &report, QPrinter &printer);

// The preview of a prepared report: one page at a time, zoom, page navigation, find, printing,
// the exports, saving and opening prepared reports, and page set-up. The buttons are actions with object names ("actionNextPage"...), so tests
// can press them.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    enum class ZoomMode { Percent, WholePage, PageWidth };

    explicit ReportPreview(const PreparedReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    // The copies the print dialog starts with.
    void setCopies(int copies) { m_copies = copies < 1 ? 1 : copies; }
    int copies() const { return m_copies; }
    // The name the print dialog proposes for a file and the export and save dialogs start with;
    // what a file name cannot hold ("12/03/26") becomes "-".
    void setDocumentName(const QString &name);
    QString documentName() const { return m_documentName; }

    int pageCount() const { return m_report.pageCount(); }
    // 1-based; 0 when there are no pages.
    int pageNumber() const { return m_report.isEmpty() ? 0 : m_page + 1; }
    void setPageNumber(int number);

    // 1.0 shows the page at its real size on the screen.
    double zoom() const { return m_zoom; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    void setZoom(double zoom);
    void setZoomMode(ZoomMode mode);

    // Finds `text` (case-insensitive) after the text found last, going on to the following pages
    // and round to the first; shows the page holding it with the text marked. False (and a beep)
    // when no page holds it.
    bool find(const QString &text);
    // The page and the index of the item on it found last; -1 when none.
    int foundPage() const { return m_foundPage; }
    int foundItem() const { return m_foundItem; }

    QAction *action(const QString &objectName) const;

    // The edit button ("actionEdit") runs this: it opens the template in the designer and
    // afterwards hands the pages prepared again to setReport. Without it the button is disabled.
    void setEditHandler(std::function<void()> handler);
    // Shows other pages (the template was changed), from the first page.
    void setReport(const PreparedReport &report);

    // The page set-up button ("actionPageSetup") shows the dialog preset with `current`; what the
    // user accepts goes to `apply`, which prepares the report again and hands the pages to
    // setReport. Without it the button is disabled.
    void setPageSetupHandler(const PageSetup &current, std::function<void(const PageSetup &)> apply);
    // Saves the pages shown into a prepared-report file ("actionSave"), and shows the pages of
    // such a file instead ("actionOpen"). A file that cannot be read is named in an error box and
    // the pages shown stay. Pages opened from a file are no preparation of the report: page
    // set-up is disabled for them and printing them does not raise printed().
    void saveToFile(const QString &fileName);
    bool openFile(const QString &fileName);
    bool showsFile() const { return m_fromFile; }

public Q_SLOTS:
    void print();

Q_SIGNALS:
    // The user accepted the print dialog and pages went to the printer.
    void printed();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString proposedFile(const QString &suffix) const { return m_documentName + QLatin1Char('.') + suffix; }
    enum class Export { Pdf, Xlsx, Rtf, Text, Jpeg, Tiff };
    QAction *addAction(const QString &name, const QString &text, const QString &toolTip,
                       const std::function<void()> &slot);
    void exportTo(Export kind);
    void save();
    void open();
    void pageSetup();
    void findNext();
    void updateView();
    void updateActions();
    double fitZoom() const;

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    ZoomMode m_zoomMode = ZoomMode::Percent;
    int m_copies = 1;
    QString m_documentName = QStringLiteral("Звіт");
    std::function<void()> m_edit;
    std::function<void(const PageSetup &)> m_applyPageSetup;
    PageSetup m_pageSetup;
    bool m_fromFile = false;
    QString m_foundText;
    int m_foundPage = -1;
    int m_foundItem = -1;

    QScrollArea *m_scroll = nullptr;
    PreviewPage *m_view = nullptr;
    QSpinBox *m_pageBox = nullptr;
    QLabel *m_pageTotal = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_status = nullptr;
};

}  // namespace report
