#pragma once

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;

namespace ds {
class BinderGroup;
class CheckDateEdit;
class DataSet;
class FieldBinder;
}  // namespace ds

namespace ui {
class UnsavedChanges;
}  // namespace ui

// The invoice editor: one invoice with its agreement and acceptance act, its customer (a person,
// or a firm with its representative and account), and the details of the agreement (parcels,
// subjects of right, estimate, work progress, documents, visits). It edits the current record of
// TDM1.QbAgreement, which the caller has appended or put into edit state before writing the mode
// ("New" or "Edit") into hint() and calling exec().
class TNewAgreement : public QDialog {
    Q_OBJECT
public:
    explicit TNewAgreement(QWidget *parent = nullptr);
    ~TNewAgreement() override;

    QString hint() const { return m_hint; }
    void setHint(const QString &text) { m_hint = text; }

    // Stores the agreement with its customer (Зберегти and every add command of a new one).
    // False when a required field is missing (its message shown; nothing written). A database
    // error throws, and leaves the database and the record as they were before the call.
    bool SaveAgreement();

    // What every add command of a detail tab does first: an agreement not opened for editing is
    // stored first (again on every add in mode "New"); false when that save was refused.
    bool SaveFirst();

    // Fill the customer tab from the record.
    void ShowCustomer(bool withCode);
    void ShowCustRepresentative();
    void ShowCustBank();

    // --- commands ---------------------------------------------------------------------------
    void SpeedButton1Click();   // "Зберегти" (Ctrl+Enter)
    void SpeedButton2Click();   // "Відмінити"
    void SpeedButton3Click();   // agreement number
    void SpeedButton6Click();   // act number
    void abListEventClick();    // change history
    void DBLookupComboBox7Click();   // customer kind chosen
    void SpeedButton60Click();
    void SpeedButton61Click();
    void SpeedButton5Click();
    void SpeedButton9Click();
    void sbListUsersClick();     // customer from the persons or the firms list
    void sbListWorkingClick();   // representative from the persons list
    void sbListBankClick();      // bank from the banks list
    void SpeedButton4Click();    // performer from the firms list
    void lbUserNameClick(const QListWidgetItem *line);
    void MenuItem3Click();       // delete parcel
    void nUserDelClick();
    void nServiceDelClick();
    void nDeleteListDocClick();
    void nDeleteVisitClick();
    // Detail editors (EdAgreementDetails.cpp): adding stores a new agreement first.
    void MenuItem1Click();       // parcels "Створити"
    void MenuItem2Click();       // parcels "Змінити"
    void nUserAddClick();
    void nUserEditClick();
    void nServiceAddClick();
    void nServiceEditClick();
    void nAppendListDocClick();
    void nEditListDocClick();
    void nAppendVisitClick();
    void nEditVisitClick();
    void N2Click();              // work schedule from a template
    void N3Click();              // document set from a template
    void N5Click();              // "Подставить дату"
    void MenuItem8Click();       // "Просмотр документа"

    // Where "Просмотр документа" hands an existing file; tests replace it (default: the
    // desktop's handler for the file's type).
    std::function<void(const QUrl &)> openDocument;

    // --- controls (names as the window's handlers use them) -------------------------------
    QTabWidget *PageControl1 = nullptr;
    QWidget *tsScore = nullptr, *tsCustomer = nullptr, *tsObjects = nullptr, *tsUsers = nullptr, *tsCost = nullptr,
            *tsService = nullptr, *tsDoc = nullptr, *tsVisit = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QToolButton *abListEvent = nullptr;

    // "Рахунок"
    ds::CheckDateEdit *pScore_date = nullptr, *pAgreement_date = nullptr, *pAkt_Date = nullptr, *pDate_Start = nullptr,
                      *pTermin_Date = nullptr, *pPayment_Date = nullptr, *pDate_Expert = nullptr,
                      *pDate_Registr = nullptr, *pDate_Finish = nullptr;
    QLineEdit *edScoreNum = nullptr, *edAgreementNum = nullptr, *edAktNum = nullptr, *edNumber = nullptr;
    QToolButton *SpeedButton3 = nullptr, *SpeedButton6 = nullptr, *SpeedButton4 = nullptr;
    QComboBox *cbRegFirm = nullptr, *cbRegBankScore = nullptr, *cbRegPeople = nullptr, *cbRegWriteing = nullptr;
    QComboBox *cbTypeAgreement = nullptr, *cbTypeAgrState = nullptr;
    QLineEdit *edSumFull = nullptr, *edSumReal = nullptr, *edSumPDV = nullptr, *edTermin = nullptr,
              *edPaymentSum = nullptr, *edSumOther = nullptr;
    QToolButton *tbPrinted = nullptr;
    QCheckBox *cbComplite = nullptr, *cbPay = nullptr, *cbTake = nullptr, *cbAutoCalc = nullptr;
    QRadioButton *rbAreaMeters = nullptr, *rbAreaHectares = nullptr;
    QPlainTextEdit *mNote = nullptr;

    // "Замовник"
    QComboBox *DBLookupComboBox7 = nullptr;
    QLineEdit *edUserCode = nullptr, *cbUserName = nullptr, *edFamily2 = nullptr, *edFamily3 = nullptr,
              *edUserAddress = nullptr, *edUserPhone = nullptr;
    QToolButton *sbListUsers = nullptr, *SpeedButton60 = nullptr, *SpeedButton61 = nullptr;
    QWidget *panelFirm = nullptr;
    QLineEdit *edPeopleCode = nullptr, *edPeopleFamily = nullptr, *edPeopleFamily2 = nullptr,
              *edPeopleFamily3 = nullptr, *edWorkingName3 = nullptr, *edBankScore = nullptr, *edBankMfo = nullptr,
              *edBankName = nullptr;
    QToolButton *sbListWorking = nullptr, *SpeedButton5 = nullptr, *SpeedButton9 = nullptr, *sbListBank = nullptr;
    QComboBox *cbWorkingName = nullptr;
    QWidget *PanelListUsers = nullptr;
    QListWidget *lbUserName = nullptr;
    // The name box whose typing last filled the autocomplete list (cbUserName or edPeopleFamily).
    QLineEdit *LookupControl = nullptr;

    // Detail grids and their pop-up commands.
    QTableView *DBGridObject = nullptr, *DBGridUser = nullptr, *DBGridService = nullptr, *DBGridDoc = nullptr,
               *DBGridVisit = nullptr;
    QAction *MenuItem1 = nullptr, *MenuItem2 = nullptr, *MenuItem3 = nullptr;
    QAction *nUserAdd = nullptr, *nUserEdit = nullptr, *nUserDel = nullptr;
    QAction *N2 = nullptr, *nServiceAdd = nullptr, *nServiceEdit = nullptr, *nServiceDel = nullptr;
    QAction *N3 = nullptr, *N5 = nullptr, *nAppendListDoc = nullptr, *nEditListDoc = nullptr,
            *nDeleteListDoc = nullptr, *MenuItem8 = nullptr;
    QAction *nAppendVisit = nullptr, *nEditVisit = nullptr, *nDeleteVisit = nullptr;

    // --- the estimate tab (EdAgreementCost.cpp) ------------------------------------------
    QTableView *DBGridCostLnk = nullptr, *DBGridCostParam = nullptr, *DBGridCostValue = nullptr;
    QAction *nEditParam = nullptr, *MenuItem4 = nullptr, *MenuItem5 = nullptr, *N6 = nullptr, *N8 = nullptr,
            *N9 = nullptr, *N11 = nullptr, *N10 = nullptr, *N14 = nullptr;
    void nEditParamClick();   // "Змінити параметри"
    void MenuItem4Click();    // "Створити з шаблону"
    void MenuItem5Click();    // "Додати розділ"
    void N6Click();           // "Видалити розділ"
    void N8Click();           // "Розрахувати кошторис"
    void N9Click();           // "Перегляд кошторису"
    void N11Click();          // "Видкрити шаблон"
    void N10Click();          // "Змінити шаблон"
    void N14Click();          // "Збірники цін"
    void FillCostParams();
    void UpdateObjectTotals();
    void CalcCostValues();
    void AddSectionsFromTemplate();
    void AddCostSection(const QString &name, const QVariant &idServiceList, const QVariant &idServiceType);

    // The main window's report component as the estimate uses it, set by the main window:
    // its templates folder, a template file chosen by the user (empty: none), and a template
    // previewed or opened in the designer. Without them the report commands are disabled.
    struct EstimateReports {
        std::function<QString()> folder;
        std::function<QString(QWidget *parent)> chooseTemplate;
        std::function<void(const QString &path, QWidget *parent)> preview;
        std::function<void(const QString &path, QWidget *parent)> design;
    };
    static EstimateReports estimateReports;

    // The catalog windows the estimate opens, set by the main window: a template chosen from the
    // template list (its items current), catalog sections picked by the drill-down (each handed
    // to `add`), and the catalog browsed. Without them their commands are disabled.
    using AddSection = std::function<void(const QString &name, const QVariant &idServiceList, const QVariant &idServiceType)>;
    struct CatalogWindows {
        std::function<bool(QWidget *parent)> chooseTemplate;
        std::function<void(QWidget *parent, const AddSection &add)> pickSections;
        std::function<void(QWidget *parent)> browse;
    };
    static CatalogWindows catalogWindows;

    ds::BinderGroup *binders() const { return m_binders; }

    // Opens the change history of the current agreement; set by the main window, which owns the
    // history viewer. Without it the history button is disabled.
    static std::function<void(QWidget *parent)> openHistory;
    // The persons, firms and banks lists in mode "Select", set by the main window, which owns
    // them: each answers whether a row was chosen, then current in TDM1.QbPeople, QbFirm or
    // QbBank. Without one the buttons that need it are disabled.
    static std::function<bool(QWidget *parent)> choosePerson, chooseFirmFromList, chooseBank;
    // The work-schedule and document-set template lists in mode "Select", set by the main window:
    // each answers whether a template was chosen, its items then the rows of TDM1.TbListWorkLnk
    // or TbListDocLnk. Without them "Створити з шаблону" of those tabs is disabled.
    static std::function<bool(QWidget *parent)> chooseWorkTemplate, chooseDocTemplate;

    // The help topic of the window (F1).

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's layout (EdAgreementLayout.cpp; the estimate tab's in EdAgreementCost.cpp).
    void buildWindow();
    QWidget *buildScoreTab();
    QWidget *buildCustomerTab();
    QWidget *buildCostTab();
    bool hasCostSections() const;
    QWidget *buildDetailTab(QTableView *&grid, ds::DataSet *set, const QList<QPair<QString, QString>> &columns);
    void bindRecord();
    void FormShow();
    void FormClose();
    void runSafely(const std::function<void()> &step);
    // A double-click on a detail grid's rows area: "Змінити" when it has rows, else "Створити".
    bool detailDoubleClick(QObject *watched);

    // Customer tab helpers (EdAgreementCustomer.cpp).
    bool isFirmCustomer() const;
    void chooseFirm();
    void edUserCodeChange();
    void cbUserNameChange();
    void edPeopleCodeChange();
    void edPeopleFamilyChange();
    void cbWorkingNameChange();
    void edBankMfoChange();
    void edBankScoreChange();
    void fillLookupList(QLineEdit *box, bool firms);
    void updateLookupPanel();
    bool IsMouseOverLookup(const QPoint &globalPos) const;
    // Whether the window is shown and the box has the focus: the look-ups act only on typing.
    bool typedInto(QWidget *box) const;
    void declineInto(QLineEdit *source, QLineEdit *target, bool dative, bool personName);

    // Detail commands.
    void deleteDetail(ds::DataSet *set, const QString &question);
    void setDatePickers();
    void fillTypeCombo(QComboBox *combo, ds::DataSet *types, const QString &idField, const QString &table);

    // Saving, numbers (EdAgreementSave.cpp).
    struct CustomerIds;
    void saveCustomer(CustomerIds &ids);
    void writeUnboundColumns();
    void writeDerivedColumns();
    void numberButton(const QString &numberField, const QString &dateField, const QString &message);
    QStringList checkGivenNumbers();
    void cancelPendingLookups();

    QString m_hint;
    // The numbers the number buttons gave ("Agreement_Num", "Akt_Num"), checked again at save.
    QHash<QString, QString> m_givenNumbers;
    ds::BinderGroup *m_binders = nullptr;
    ui::UnsavedChanges *m_unsaved = nullptr;
    bool m_bound = false;
    int m_lastKind = 0;
    QList<QPair<ds::CheckDateEdit *, QString>> m_datePickers;
};

// The single instance, created on first use and owned by the application.
TNewAgreement *NewAgreement(QWidget *parent = nullptr);
// Frees the window before the data modules it shows go.
void DestroyNewAgreement();
