#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <utility>

#include "report/Report.h"

class TAbout;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStatusBar;
class QUrl;
namespace ds {
class DataSetView;
}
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

    // The place text of an address from a KOATUU code (the data module composes it).
    static QString GetKuatuPlace(const QString &code);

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
    // The control bar's print and report buttons; each runs its command's item below.
    QToolButton *sbPrintAll = nullptr, *sbPrintScore = nullptr, *sbPrintCost = nullptr, *sbPrintAgreement = nullptr,
                *sbPrintAkt = nullptr, *sbPrintListObjects = nullptr, *sbPrintTaxBlank = nullptr,
                *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;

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

    // --- menus (built in FMainMenus.cpp) --------------------------------------------------
    // The main menu, top to bottom.
    QMenu *mScore = nullptr, *mPayment = nullptr, *mTaxBlank = nullptr, *mSeek = nullptr, *mPrint = nullptr,
          *mData = nullptr, *mImport = nullptr, *mExport = nullptr, *mService = nullptr, *mHelp = nullptr;
    QAction *mSelect = nullptr;   // "Відбір": an item of the menu bar itself
    QAction *mScoreNew = nullptr, *mScoreEdit = nullptr, *mScoreDel = nullptr;
    QAction *mPaymentNew = nullptr, *mPaymentEdit = nullptr, *mPaymentDel = nullptr;
    QAction *mTaxBlankNew = nullptr, *mTaxBlankEdit = nullptr, *mTaxBlankDel = nullptr;
    QAction *mFind = nullptr, *mFindNext = nullptr;
    // "Друк"
    QAction *mPrintAll = nullptr, *mPrintScore = nullptr, *mPrintCost = nullptr, *mPrintAgreement = nullptr,
            *mPrintAkt = nullptr, *mPrintListObjects = nullptr, *mPrintTaxBlank = nullptr, *N34 = nullptr,
            *N15 = nullptr, *mScoreStat = nullptr, *N16 = nullptr, *mOpenReport = nullptr, *N32 = nullptr,
            *N33 = nullptr;
    // "Списки"
    QAction *N41 = nullptr, *N47 = nullptr, *N1 = nullptr, *N2 = nullptr, *N5 = nullptr, *N13 = nullptr,
            *N21 = nullptr, *N22 = nullptr, *N14 = nullptr, *N3 = nullptr, *N7 = nullptr, *N23 = nullptr,
            *N24 = nullptr, *N10 = nullptr, *N45 = nullptr, *N38 = nullptr, *N40 = nullptr, *N12 = nullptr,
            *N26 = nullptr, *N27 = nullptr, *N8 = nullptr, *N9 = nullptr, *N39 = nullptr, *N25 = nullptr,
            *N29 = nullptr;
    // "Імпорт", "Експорт"
    QAction *MSExcel1 = nullptr, *TAVO11 = nullptr, *N44 = nullptr;
    QMenu *mExportObjects = nullptr;   // "Загального переліку объєктів"
    QAction *N54 = nullptr, *N55 = nullptr, *N56 = nullptr, *N48 = nullptr, *ZOV521 = nullptr;
    // "Сервіс", "?"
    QAction *N59 = nullptr, *N4 = nullptr, *N19 = nullptr, *N20 = nullptr;
    // The pop-up menus of the three grids.
    QMenu *PopupAgreement = nullptr, *PopupPayment = nullptr, *PopupTaxBlank = nullptr;
    QAction *nScoreNew = nullptr, *nScoreEdit = nullptr, *nScoreDel = nullptr, *N36 = nullptr, *N37 = nullptr,
            *nCreatePayment = nullptr;
    QAction *nPaymentNew = nullptr, *nPaymentEdit = nullptr, *nPaymentDel = nullptr, *nCreateTaxblank = nullptr;
    QAction *nTaxBlankNew = nullptr, *nTaxBlankEdit = nullptr, *nTaxBlankDel = nullptr;

    // Gives a menu item, pop-up item or button its command. An item without one stays disabled:
    // its window is built by a later change, which wires it here (in FMainMenus.cpp). The item
    // is then enabled by the access rule it was declared with, if any.
    void wireCommand(QAction *item, std::function<void()> command);
    // Whether an item has its command (tests, and items other windows look at).
    bool isWired(const QAction *item) const { return m_wired.contains(item); }

    // --- register commands (FMainCommands.cpp) ---------------------------------------------
    void mScoreNewClick();
    void mScoreEditClick();
    void mPaymentNewClick();
    void mPaymentEditClick();
    void mTaxBlankNewClick();
    void mTaxBlankEditClick();
    void nCreateTaxblankClick();
    void mScoreDelClick();
    void nPaymentDelClick();
    void nTaxBlankDelClick();
    void DBGridAgreementDblClick();
    void DBGrid2DblClick();
    void DBGrid3DblClick();
    void nCreatePaymentClick();
    void N36Click();
    void N37Click();
    void N59Click();
    // The colour "Маркировка" asks for; tests replace it (default: the colour dialog). An
    // invalid colour is a cancelled dialog.
    std::function<QColor(const QColor &initial)> chooseColor;
    // The firms list the Excel import asks for a performer from, leaving TDM1.QbFirm on the
    // firm chosen; tests replace it (default: the firms list).
    std::function<bool(QWidget *owner)> choosePerformer;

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
    // A click at `x` along the status bar's panels (0 is the left edge of the first panel).
    void StatusBar1MouseUp(int x);

    // The drawing of an invoice-register cell: the row of the grid, the grid column (0 is the
    // first data column), whether the cell is selected or focused, and the time to compare due
    // dates with.
    InvoiceCellPaint invoiceCellPaint(int viewRow, int column, bool selected, const QDateTime &now) const;

    // --- printing (FMainPrint.cpp) ---------------------------------------------------------
    void mPrintScoreClick();
    void mPrintAgreementClick();
    void mPrintCostClick();
    void mPrintListObjectsClick();
    void mPrintAktClick();
    void mPrintAllClick();
    void mPrintTaxBlankClick();
    // The two period reports: invoices and the tax-invoice register.
    void SpeedButton1Click();
    void SpeedButton2Click();
    void mOpenReportClick();
    void N32Click();
    void N33Click();
    // After a real print from the preview: the printed mark and its change-log row.
    void frxReportAfterPrintReport();
    // The first day of the month of the current tax invoice's DatePrint (December 1899 for an
    // empty register) and the last day of that month.
    std::pair<QDate, QDate> periodPreset() const;

    // --- imports and exports (FMainExchange.cpp) ------------------------------------------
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
    // The print and report buttons of the control bar (FMainPrint.cpp).
    QWidget *buildPrintPanel();
    QWidget *buildRegister(Register &reg);
    void bindRegisters();
    // Enables every command by the user's rights (and whether it has its command yet).
    void applyRights();
    // Declares a menu item: its access rule (0: none) and, when it has one, its command.
    QAction *menuItem(QMenu *menu, const QString &caption, int rule, std::function<void()> command = {});
    void gate(QAction *item, int rule);
    void applyMemoRights();
    // Marks the invoices or the current invoice with a colour, or clears the mark (invalid colour).
    void markInvoices(const QColor &colour);
    ds::DataSetView *registerView(int tab) const;
    bool registerHasRows(int tab) const;
    void layoutSortStrip(Register &reg);
    void refreshRegister(Register &reg);
    // The quick search of a register grid, as a typed character starts it. False when the
    // character does not start one and belongs to the grid.
    bool quickSearch(Register &reg, QChar key);
    // Posts what the registers hold unposted; false (after the error box) when a post failed.
    bool postPendingEdits();
    void runSafely(const std::function<void()> &step);
    // Loads a template of the templates folder; throws naming the file when it is missing or
    // cannot be read.
    void loadTemplate(const QString &name);
    void printAgreementDocument(const QString &firmTemplate, const QString &personTemplate, int copies);
    // The name a printed document of the current invoice is proposed under ("Кошторис № 12/03/26").
    static QString agreementDocumentName(const QString &templateName);
    void periodReport(bool invoices);
    // The template the user picks in the templates folder; empty when cancelled.
    QString chooseTemplate();

    QList<Register *> m_registers;
    QList<QLabel *> m_statusPanels;
    QHash<const QAction *, int> m_itemRule;
    QSet<const QAction *> m_wired;
    // The period reports, in the menu "Друк" and on the control bar: one rule decides both.
    QList<QAction *> m_periodReports;
    bool m_bound = false;
    bool m_postingPending = false;
};

// The single instance (null until created).
TMain *Main();
