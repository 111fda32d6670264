#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>

#include "report/Report.h"

class TAbout;
class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolButton;

// How one cell of the invoice register is drawn; unset members keep the grid's own drawing.
struct InvoiceCellPaint {
    bool bold = false;
    bool italic = false;
    QColor text;
    QColor brush;
};

// The main window: the journal of the three registers of the business data module (invoices
// with their agreements, payment orders, tax invoices), their sorting, filters, painting and
// quick search, and the members other windows read.
class TMain : public QMainWindow {
    Q_OBJECT
public:
    // Version and edition are copied from the start window.
    explicit TMain(const TAbout &about, QWidget *parent = nullptr);
    ~TMain() override;

    QString WorkDir;
    // The report-templates folder, without a trailing separator.
    QString PathReports;
    QString Version;
    QString Edition;
    // Set by the agreement-document print commands and read after printing.
    bool PrintMark = false;
    // The one report component every print command and report script uses.
    report::Report frxReport;

    // The printed mark of an invoice: the character 252 of the Windows Cyrillic code page, as
    // stored files carry it.
    static QString printedFlag();
    // The maker's links of the status bar.
    static const char *const kWebAddress;
    static const char *const kSupportMail;

    // --- filter panel ---------------------------------------------------------------------
    QToolButton *sbFilterAll = nullptr;     // "усі угоди"
    QToolButton *sbFilterDebt = nullptr;    // "прострочені"
    QToolButton *sbFilterState = nullptr;   // "за станом"
    QComboBox *cbTypeState = nullptr;

    // --- registers ------------------------------------------------------------------------
    QTabWidget *PageControl1 = nullptr;
    QTableView *DBGridAgreement = nullptr;
    QTableView *DBGrid2 = nullptr;
    QTableView *DBGrid3 = nullptr;
    QToolButton *sbSortID = nullptr, *sbSortCode = nullptr, *sbSortScore = nullptr, *sbSortAgreement = nullptr,
                *sbSortTermin = nullptr, *sbSortCustomer = nullptr, *sbSortSumm = nullptr, *sbSortPayment = nullptr;
    QToolButton *sbSortCode2 = nullptr, *sbSortDate2 = nullptr, *sbSortNumber2 = nullptr, *sbSortUser2 = nullptr,
                *sbSortSumm2 = nullptr;
    QToolButton *sbSortCode3 = nullptr, *sbSortDate3 = nullptr, *sbSortNumber3 = nullptr, *sbSortUser3 = nullptr,
                *sbSortSumm3 = nullptr;
    // The comment memos of the invoice and payment-order detail panels.
    QPlainTextEdit *DBMemoAgreement = nullptr;
    QPlainTextEdit *DBMemoPayment = nullptr;
    QStatusBar *StatusBar1 = nullptr;

    // --- menus ----------------------------------------------------------------------------
    QMenu *mSeek = nullptr, *mData = nullptr, *mHelp = nullptr;
    QAction *mFind = nullptr, *mFindNext = nullptr;
    QAction *N1 = nullptr, *N26 = nullptr, *N27 = nullptr, *N8 = nullptr, *N9 = nullptr, *N39 = nullptr,
            *N25 = nullptr, *N29 = nullptr;
    QAction *N19 = nullptr, *N20 = nullptr;

    // Rebuilds the register of the active tab with its sort and filter, keeping its current row.
    // Throws when the query fails; the register is then closed.
    void RefreshGrid();
    void sbSortCodeClick();
    void sbFilterAllClick();
    void sbFilterDebtClick();
    void cbTypeStateClick();
    void FormActivate();
    void mFindClick();
    void mFindNextClick();
    void StatusBar1MouseUp(int x);

    // The drawing of an invoice-register cell: the row of the grid, the grid column (0 is the
    // first data column), whether the cell is selected or focused, and the time to compare due
    // dates with.
    InvoiceCellPaint invoiceCellPaint(int viewRow, int column, bool selected, const QDateTime &now) const;

    // --- imports and exports (FMainExchange.cpp) ------------------------------------------
    QAction *MSExcel1 = nullptr;                       // "Імпорт" -> "Рахунків та угод з MS Excel"
    QAction *N54 = nullptr, *N55 = nullptr, *N56 = nullptr;   // "Експорт" -> parcel list by number, name, address
    void MSExcel1Click();
    void N54Click();
    void N55Click();
    void N56Click();
    void ExportObjectList(const QString &fileName, const QString &orderColumn);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Register;

    void FormCreate(const TAbout &about);
    void FormShow();
    void FormClose(QCloseEvent *event);
    QString caption() const;
    void buildWindow();
    void buildMenus();
    QWidget *buildFilterPanel();
    QWidget *buildRegister(Register &reg);
    void bindRegisters();
    void applyRights();
    // Hangs the import and export items into the menus "Імпорт" and "Експорт" (made when the
    // menu bar has none yet) and gates them by the import and export rights.
    void addExchangeItems();
    void applyExchangeRights();
    QMenu *topMenu(const QString &title);
    void layoutSortStrip(Register &reg);
    void refreshRegister(Register &reg);
    // The quick search of a register grid, as a typed character starts it. False when the
    // character does not start one and belongs to the grid.
    bool quickSearch(Register &reg, QChar key);
    // Posts what the registers hold unposted; false (after the error box) when a post failed.
    bool postPendingEdits();
    void runSafely(const std::function<void()> &step);

    QList<Register *> m_registers;
    bool m_bound = false;
    bool m_postingPending = false;
};

// The single instance (null until created).
TMain *Main();
