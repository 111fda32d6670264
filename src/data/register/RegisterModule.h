#pragma once

#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "dataset/DataSet.h"

class TAbout;
class TDM2;

// TDM1, the register module.
// The business data module: the invoice register with its agreements, payment orders, tax
// invoices and their links, the agreement details, persons, firms with staff and accounts, banks,
// decisions, document-set and work-schedule templates, and the data sets that report templates
// reach by name. Its data sets' events keep numbering, bar codes, time stamps, payment effects,
// cascades and the change log true whichever window edits.
class TDM1 : public QObject {
    Q_OBJECT
public:
    // Creation runs the module's start-up steps (rules, rights, tables in their order with
    // progress reports). Needs DM2() created and connected. `about` may be null.
    explicit TDM1(TDM2 &dm2, TAbout *about = nullptr, QObject *parent = nullptr);
    ~TDM1() override;

    TDM2 &dm2() const { return m_dm2; }

    // Eight flags, one per access rule 70..77 of the logged-in user's group.
    std::array<bool, 8> Rights{};
    bool Right(int rule) const { return rule >= 70 && rule <= 77 && Rights[std::size_t(rule - 70)]; }

    // --- data sets (names as the windows and report scripts use them) ---------------------
    ds::DataSet *QbAgreement = nullptr, *TsAgreement = nullptr;
    ds::DataSet *TbAgrObject = nullptr, *TsAgrObject = nullptr, *TbAgrUser = nullptr, *TbAgrService = nullptr,
                *TbAgrVisit = nullptr, *TbAgrDoc = nullptr;
    ds::DataSet *QbPayment = nullptr, *TsPayment = nullptr, *TtPayment = nullptr, *TbPaymentLnk = nullptr;
    ds::DataSet *QbTaxBlank = nullptr, *TbTaxBlankLnk = nullptr, *TtPaymentLnk = nullptr, *TtWorking = nullptr;
    ds::DataSet *QbPeople = nullptr, *QsPeople = nullptr, *QbFirm = nullptr, *QsFirm = nullptr;
    ds::DataSet *TbWorking = nullptr, *TbBankScore = nullptr, *TrWorking = nullptr, *TcWorking = nullptr,
                *TrBankScore = nullptr, *TcBankScore = nullptr, *TpBankscore = nullptr;
    ds::DataSet *QbBank = nullptr, *QsBank = nullptr, *QbDecision = nullptr;
    ds::DataSet *QbListDoc = nullptr, *TbListDocLnk = nullptr, *QbListWork = nullptr, *TbListWorkLnk = nullptr;
    ds::DataSet *QbSelect = nullptr, *QbObjUser = nullptr, *QbAdo = nullptr, *QuerySQL = nullptr, *Query = nullptr,
                *QpQuery = nullptr;

    // Creation helpers shared with the other modules' creation.
    void ExecSqlFile(const QString &path);
    void ExecSql(const QString &sql);
    bool TableExists(const QString &tableName);

    // --- finding or adding persons and firms (imports) ----------------------------------------
    // The key of the person the texts describe, looked for by tax number (exactly 10
    // characters), passport series and number, name with KOATUU code, name alone; a new person
    // is appended through QbPeople when nothing matches and a name is given. Afterwards the
    // person is QbPeople's current row. 0 when nobody was found or added. A failing post
    // throws and leaves QbPeople inserting.
    // Many posts in a row (an import): the re-reads of whole data sets after each post wait until
    // EndBulkPosting, which re-reads each of them once. Each post still reads its own row back, so
    // the sets hold what was stored meanwhile. The invoice numbering options are read once, when
    // the outermost call begins. Calls nest.
    void BeginBulkPosting();
    void EndBulkPosting();
    int FindOrAddPeople(const QString &TaxCode, const QString &Kuatu, const QString &Family,
                        const QString &Address, const QString &PasSerial, const QString &PasNumber,
                        const QString &PasTake, const QString &Phone);
    // As FindOrAddPeople for firms: registration code (8 to 10 characters), name or short name
    // with KOATUU code, name, short name; appended through QbFirm. `newFirmValues` (column ->
    // value) go into the insert of a new firm only; a firm found is left as it is.
    int FindOrAddFirm(const QString &Code, const QString &Kuatu, const QString &Name,
                      const QString &Address, const QString &Phone, const QVariantMap &newFirmValues = {});

    // --- one rule for every door that finds or adds a person or firm (FindOrAddCustomers.cpp) --
    // A name is shared by many people and firms; a code of full length names one holder: a
    // person's tax number of 10 characters, a firm's registration code of 8 to 10.
    static bool IsFullLengthCode(bool firm, const QString &code);
    // Moves QbFirm (a firm) or QbPeople to the first row whose `fields` equal `values` (any case,
    // whole values) and whose code does not name another holder than `code`: where both are of
    // full length they are the same. False, and no move, when there is no such row.
    bool LocateNamesake(bool firm, const QStringList &fields, const QVariantList &values, const QString &code);
    // What an editor's boxes say of a person or firm (its code, name and further columns), as
    // typed; `ownKey` is the row the record names already (picked from a list or stored before),
    // none when 0 or null.
    struct TypedCustomer {
        QVariant ownKey;
        QString code;
        QString name;
        QList<QPair<QString, QString>> others;   // column, box text
    };
    enum class CustomerFound { OwnRow, ByCode, ByName, Added };
    // Finds the person (or firm) that an editor's boxes name and posts the boxes into it, through
    // QbPeople (QbFirm), which is left on that row: the record's own row, else the row of that
    // code (more than five characters), else a namesake by LocateNamesake, else a new row. A new
    // row takes the boxes as they are; a stored one keeps what a blank box would erase, and a
    // namesake keeps its code of full length. A failing post throws and leaves the set editing.
    CustomerFound PostTypedCustomer(bool firm, const TypedCustomer &typed);
    // One line of a completion list of names: the row's key and what tells namesakes apart.
    struct NamedCustomer {
        int key = 0;
        QString name;
        QString code;
        QString address;
    };
    // Persons (or firms) whose name begins with the typed text, ignoring case, in name order, each
    // with its key, code and address: the completion lists of the customer boxes. The text is a
    // value, never SQL; "%" and "_" are matched as themselves.
    std::vector<NamedCustomer> CustomersStartingWith(bool firms, const QString &prefix);

    // --- searching decisions (SearchesAndBankRules.cpp) ---------------------------------------
    // Fills `hits` with the decisions (ID_Decision and the searched column) whose number begins
    // with `text`, whose name or blank number contains it, ordered by that column. The text is
    // bound, never pasted into the statement.
    enum class DecisionSeek { Number, Name, Blank };
    void SeekDecisions(ds::DataSet &hits, DecisionSeek by, const QString &text);
    // The persons (ID_People, Family) whose name or address contains `text` or whose tax number
    // begins with it, and the firms (ID_Firm, Name_Who) likewise by name, address or
    // registration code; by name, any case, the text bound.
    enum class PeopleSeek { Name, Address, TaxCode };
    void SeekPeople(ds::DataSet &hits, PeopleSeek by, const QString &text);
    enum class FirmSeek { Name, Address, Code };
    void SeekFirms(ds::DataSet &hits, FirmSeek by, const QString &text);

    // --- rules of banks and accounts (SearchesAndBankRules.cpp) ---------------------------------
    // Why the bank being edited in `bank` (QbBank) may not be stored: a МФО another bank has, or
    // a changed МФО that accounts or payment orders still name. Empty when it may be stored.
    QString BankKeyProblem(const ds::DataSet &bank);
    // Why the account being edited may not be stored: its МФО names no bank. Empty otherwise.
    QString AccountBankProblem(const ds::DataSet &account);

    // --- record events ------------------------------------------------------------------------
    // (declared by their own change)

    // ==== added by the record events (RegisterEvents.cpp) ======================================
    // The invoice numbering options as the settings form holds them at this moment; without the
    // form (tests, tools), the registry values the form would load.
    struct NumberingSettings {
        bool CalcNum = true;       // "VariantNumber": numbers from the record key
        bool FormatScore = true;   // "FormatScore": number/month/department
        bool NumScore = true;      // "SplitNumber": one number for invoice, agreement and act
        QString UniqueCode = QStringLiteral("00");   // "UniqueCode": department code
        static NumberingSettings Current();
    };
    // The numbers of a new invoice: as typed on the way in, as they are to be stored on the way out.
    struct InvoiceNumbers {
        QString Score_Num, Agreement_Num, Akt_Num, Barcode;
        int Number = 0;
        // The number the new record showed as the first of an empty catalog: kept when the
        // catalog is still empty under the numbering lock; a number still equal to it is given
        // anew when another invoice was stored meanwhile.
        QString FirstPreset;
        // The greatest invoice key the numbering read under the lock (0: none).
        qint64 LastId = 0;
        // The invoice the same transaction stored last, given while it is provably the last one
        // (TDM1::ProvablyLastInvoice): whatever of the table's maxima it answers needs no read.
        struct StoredLast {
            qint64 Id = 0;
            QString Score_Num, Barcode;
            // Its running number, given only when it is at least every running number its own
            // numbering saw: then no delete can lower the greatest one below it.
            std::optional<int> Number;
        };
        std::optional<StoredLast> Last;
        // The greatest running number of the table under the lock, as read or as known.
        int GreatestNumber = 0;
    };
    // A bank account number: an IBAN has up to 34 characters (a Ukrainian one 29).
    static constexpr int AccountNumberLength = 34;
    // The bar-code range of performers without a usable firm code.
    static constexpr qint64 DefaultBarcodeBase = 4820000000000LL;
    // The next document number after `previous` by the numbering options (the agreement with the
    // greatest key is `lastId`; `dateText` is the document date as shown). A blank previous number
    // starts the format at 1. Throws EConvertError where the previous number cannot be incremented.
    static QString NextDocumentNumber(const QString &previous, const QString &dateText, qint64 lastId,
                                      const NumberingSettings &settings);
    // The base of a performer's bar-code range: (department code + 10) and the last five digits of
    // the firm code, times 1000000; the default base when the code does not end in five digits.
    static qint64 BarcodeBase(const QString &firmCode, const QString &uniqueCode);
    // Gives a new invoice its invoice, agreement and act numbers, running number and bar code, as
    // its first post does. Must run inside the transaction that stores the row: it takes the
    // agreement numbering lock, which that transaction holds until it ends. Throws db::DbError for
    // a failing statement, ds::DataSetError when the bar-code range is full.
    static void NumberNewInvoice(db::Connection &connection, const NumberingSettings &settings,
                                 const QString &dateText, const QVariant &regFirm, InvoiceNumbers &numbers);

    // One change-log row for the current record of the register of `kind` ("agreement", "agrpay",
    // "agrtax"); type 2 only when the record changed since its snapshot.
    void WriteEvent(const QString &kind, int type);

    // Field texts of the register row as its edit began, for the change log.
    QStringList AgreementSnapshot, PaymentSnapshot, TaxBlankSnapshot;
    // The state (insert or edit) of each register at its last before-post event.
    ds::State AgreementPostState = ds::State::Browse, PaymentPostState = ds::State::Browse,
              TaxBlankPostState = ds::State::Browse;
    // The person for the next work-progress row, from its before-insert to its new-record event.
    QVariant ServicePerson;
    // ==== end of the record events' additions ================================================

    // ==== added by the agreement editor ===================================================
    // The next agreement or act number (`numberField` "Agreement_Num" or "Akt_Num") after the
    // newest stored agreement's, by the numbering options. Must run inside a transaction: it takes
    // the agreement numbering lock, so it waits while another workstation stores an invoice.
    static QString NextAgreementNumber(db::Connection &connection, const QString &numberField,
                                       const QString &dateText, const NumberingSettings &settings);
    // True when an agreement other than `ownId` (0 or null: none) is stored with `number` in
    // `numberField` ("Agreement_Num" or "Akt_Num").
    static bool AgreementNumberTaken(db::Connection &connection, const QString &numberField, const QString &number,
                                     const QVariant &ownId);
    // The printed mark of an invoice's Flag: the character 252 of the Windows Cyrillic code
    // page, as stored files carry it.
    static QString PrintedFlag();
    // ==== end of the agreement editor's additions =============================================

    // ==== added by the Excel import and the parcel-list export (ExchangeLookups.cpp) ============
    // The key of an invoice numbered `scoreNum` (letter case aside) anywhere in the table,
    // whatever the register shows; invalid when there is none.
    QVariant FindAgreementByScoreNum(const QString &scoreNum);
    // The performer's firm a new invoice takes from the last invoice (see QbAgreementNewRecord);
    // invalid when there is none to take: no invoice yet, or the last one has no performer.
    QVariant PerformerToTake();
    // The performer's columns of an invoice (Reg_Firm, Reg_Name, Reg_People, Reg_BankScore) for
    // firm `firmId`, as the invoice editor fills them when a firm is chosen: its name, the first
    // of its staff and the first of its accounts. Empty when the firm is not found. Moves
    // QbFirm to that firm.
    QVariantMap PerformerColumns(const QVariant &firmId);
    // Why a code an import brings cannot be stored in `field` of `set` as it came: longer than
    // the column holds (cut, it would become another code, and two codes could become one), or,
    // for a code of digits (a tax number, a registration code), holding anything else. Empty
    // when it can be stored; a blank code can.
    static QString ImportedCodeProblem(const ds::DataSet &set, const QString &field, const QString &code,
                                       bool digits);
    // Opens QbSelect on every parcel of every invoice paired with each subject of right of the
    // same invoice, in the order of "IKN", "NameUser" or "Address" (any other column throws
    // ds::DataSetError). Its columns: Score_Num, Score_Date, Payment_Date, IKN, Address,
    // NameUser, Area, Summ (the parcel's).
    void OpenObjectList(const QString &orderColumn);
    // ==== end of the import's and export's additions ===========================================

    // ==== added by printing (PrintMarksAndPeriods.cpp) ==========================================
    // After a real print of one of the current invoice's documents: sets its printed mark
    // (unless set) and writes the "score" change-log row of type 4 whose note ends with the
    // template's file name. Nothing when the register is empty. Throws when a post fails; the
    // mark, once posted, stays.
    void MarkPrinted(const QString &templateFile);
    // Opens QbSelect on the invoices dated from `from` to `to` (both days included), in date and
    // number order.
    void OpenInvoicePeriod(const QDate &from, const QDate &to);
    // Opens QbSelect on the tax invoices printed from `from` to `to`: one row per tax invoice and
    // kind of payment with DatePrint, Number, Cust_Name, Cust_TypeUser, Cust_Firm, Cust_People,
    // ID_TypePayment and Summ, the sum of its linked payment orders, each counted once.
    void OpenTaxRegisterPeriod(const QDate &from, const QDate &to);
    // ==== end of printing's additions ==========================================================

    // ==== added by the selection by criteria (SelectionByCriteria.cpp) ==========================
    // The criteria of the selection window; an unset one does not count. Texts are matched
    // anywhere in the column, in any letter case, as typed ("%" and "_" keep their pattern
    // meaning); both bounds of a range are included.
    struct SelectionCriteria {
        std::optional<QString> customer;
        std::optional<std::pair<QDate, QDate>> scoreDate, agreementDate, aktDate, paymentDate, terminDate;
        std::optional<std::pair<double, double>> sum;
        std::optional<QString> ikn, subject, address;
        std::optional<std::pair<double, double>> area;
        // Whether one of the four parcel criteria is set.
        bool onParcels() const { return ikn || subject || address || area; }
    };
    // Opens QbSelect on the invoices that meet the criteria, one row per parcel and subject of
    // right of each (an invoice without either is not listed), in key order: one statement
    // with every value bound. Returns that statement with its values written in as quoted
    // literals, for the user to read (the clipboard); it is never run. Throws when the engine
    // refuses the statement, QbSelect then being closed.
    QString OpenSelection(const SelectionCriteria &criteria);
    // Opens QbSelect with the selection's columns and no rows: what the list and its print
    // show for the tabs that hold no criteria.
    void OpenEmptySelection();
    // The distinct customer names of the invoices, subjects of right and parcel addresses, in
    // alphabetical order: the choices of the selection window's boxes.
    QStringList SelectionCustomers();
    QStringList SelectionSubjects();
    QStringList SelectionAddresses();
    // ==== end of the selection's additions ======================================================
    // ==== added by the subject, parcel and land-object windows (LandLookups.cpp) ==============
    // Decisions of the KOATUU code `kuatu` whose number begins with `numberPrefix`, in number
    // order, as "number date" lines; DM2's SqlIds gets their keys in line order. Both texts are
    // values, never SQL.
    QStringList DecisionsNumbered(const QString &kuatu, const QString &numberPrefix);
    // Reads the parcel with the greatest key of agreement `agreement` into QbAdo; false when the
    // agreement has none.
    bool ReadLastParcel(const QVariant &agreement);
    // The land-base object's address ("0" when it is gone).
    QString LandObjectAddress(const QVariant &idObject);
    // The distinct points of the object's polygons less the number of its polygons.
    int LandObjectPointCount(const QVariant &idObject);
    // Opens QbObjUser on the land base: objects with their subjects (kinds below 3), only those
    // whose cadastral number begins with `kuatu` when it is not blank, in the order `sort`
    // (0 by key, 1 by number, 2 by address, 3 by subject).
    void OpenObjUser(const QString &kuatu, int sort);
    // One hit of the land-base search.
    struct ObjectHit {
        QVariant idObject, idUser;   // idUser invalid for an address or number search
        QString text;
    };
    // The land-base search: `kind` 0 subject name, 1 address, 2 cadastral number, each containing
    // `text` (a value, wildcards matched as themselves), in the order of the shown text.
    QList<ObjectHit> SeekObjects(int kind, const QString &text);
    // A decision's display text: Name + " № " + Dec_Num + " від " + the date's display text.
    static QString DecisionText(const ds::DataSet &decision);
    // Makes the land-base tables that are missing, empty, from their scripts.
    void EnsureLandBase();
    // ==== end of the subject, parcel and land-object windows' additions =======================

    // For tests: the module without its creation steps (data sets made, nothing opened).
    struct NoStartup {};
    TDM1(TDM2 &dm2, NoStartup, QObject *parent = nullptr);
    // The creation steps (rules, rights, read-only states, opening in order).
    void DataModuleCreate();

private:
    void CreateDataSets();   // every data set with fields, links, orders, calculated fields
    void AttachEvents();     // the record events (numbering, stamps, payment effect, cascades, change log)
    void Report(const QString &name);
    ds::DataSet *make(const QString &name);

    TDM2 &m_dm2;
    bool m_landBaseChecked = false;   // the land-base tables were found or made once
    TAbout *m_about = nullptr;
    std::vector<std::unique_ptr<ds::DataSet>> m_dataSets;

    // ==== added by the record events (RegisterEvents.cpp) ======================================
    // The handlers, one per data set and event.
    void QbAgreementNewRecord(ds::DataSet &set);
    void QbAgreementBeforeEdit(ds::DataSet &set);
    void QbAgreementBeforePost(ds::DataSet &set);
    // A new invoice's numbers and bar code, inside its before-post.
    void NumberAgreement(ds::DataSet &set);
    void QbAgreementAfterPost(ds::DataSet &set);
    void QbAgreementBeforeDelete(ds::DataSet &set);
    void QbPaymentNewRecord(ds::DataSet &set);
    void QbPaymentBeforeEdit(ds::DataSet &set);
    void QbPaymentBeforePost(ds::DataSet &set);
    void QbPaymentAfterPost(ds::DataSet &set);
    void QbPaymentBeforeDelete(ds::DataSet &set);
    void TbPaymentLnkNewRecord(ds::DataSet &set);
    void TbPaymentLnkBeforePost(ds::DataSet &set);
    void TbPaymentLnkAfterPost(ds::DataSet &set);
    void TbPaymentLnkBeforeDelete(ds::DataSet &set);
    void QbTaxBlankNewRecord(ds::DataSet &set);
    void QbTaxBlankBeforeEdit(ds::DataSet &set);
    void QbTaxBlankBeforePost(ds::DataSet &set);
    void QbTaxBlankAfterPost(ds::DataSet &set);
    void QbTaxBlankBeforeDelete(ds::DataSet &set);
    void TbTaxBlankLnkNewRecord(ds::DataSet &set);
    void TbTaxBlankLnkBeforePost(ds::DataSet &set);
    void TbAgrObjectNewRecord(ds::DataSet &set);
    void TbAgrObjectBeforePost(ds::DataSet &set);
    void TbAgrObjectAfterPost(ds::DataSet &set);
    void TbAgrObjectBeforeDelete(ds::DataSet &set);
    void TbAgrObjectAfterDelete(ds::DataSet &set);
    void TbAgrUserNewRecord(ds::DataSet &set);
    void TbAgrUserBeforePost(ds::DataSet &set);
    void TbAgrUserAfterPost(ds::DataSet &set);
    void TbAgrServiceBeforeInsert(ds::DataSet &set);
    void TbAgrServiceNewRecord(ds::DataSet &set);
    void TbAgrServiceBeforePost(ds::DataSet &set);
    void TbAgrServiceAfterPost(ds::DataSet &set);
    void TbAgrVisitNewRecord(ds::DataSet &set);
    void TbAgrVisitBeforePost(ds::DataSet &set);
    void TbAgrVisitAfterPost(ds::DataSet &set);
    void TbAgrDocNewRecord(ds::DataSet &set);
    void TbAgrDocBeforePost(ds::DataSet &set);
    void TbAgrDocAfterPost(ds::DataSet &set);
    void QbPeopleBeforeInsert(ds::DataSet &set);
    void QbPeopleNewRecord(ds::DataSet &set);
    void QbPeopleAfterPost(ds::DataSet &set);
    void QbFirmBeforeInsert(ds::DataSet &set);
    void QbFirmNewRecord(ds::DataSet &set);
    void QbFirmAfterPost(ds::DataSet &set);
    void QbFirmBeforeDelete(ds::DataSet &set);
    void TbWorkingNewRecord(ds::DataSet &set);
    void TbWorkingAfterPost(ds::DataSet &set);
    void TbBankScoreAfterPost(ds::DataSet &set);
    void QbListDocNewRecord(ds::DataSet &set);
    void QbListDocBeforePost(ds::DataSet &set);
    void QbListWorkNewRecord(ds::DataSet &set);
    void QbListWorkBeforePost(ds::DataSet &set);
    void QbListDocBeforeDelete(ds::DataSet &set);
    void QbListWorkBeforeDelete(ds::DataSet &set);
    void TbListDocLnkNewRecord(ds::DataSet &set);
    void TbListDocLnkBeforePost(ds::DataSet &set);
    void TbListWorkLnkNewRecord(ds::DataSet &set);
    void TbListWorkLnkBeforePost(ds::DataSet &set);

    // Helpers of the events.
    void TakeSnapshot(ds::DataSet &set, QStringList &snapshot);
    void WriteEventFor(ds::DataSet &record, const QString &kind, int type, const QStringList &snapshot);
    // Appends and posts one change-log row of this run's log-in (cancelled again when it fails).
    void AppendEventRow(const QString &kind, const QVariant &key, int type, const QString &note);
    // Reads one row into QbAdo; false when the text yields none.
    bool ReadIntoQbAdo(const QString &sql);
    // Deletes the rows of `table` whose `column` is `key`: through `detail` when it is open and
    // shows exactly those rows (its own events and read-only state apply), else by statement.
    void DeleteDetailRows(ds::DataSet *detail, ds::DataSet &master, const QString &table, const QString &column,
                          const QVariant &key);
    void DeleteEstimate(const QVariant &agreementId);
    // Sets the agreement's paid sum, payment date and hand-over date from its linked payment
    // orders (leaving out the link of `excludedPayment`, one being deleted).
    void ApplyPayments(const QVariant &agreementId, const QVariant &excludedPayment = {});
    // Stores the agreement's area, perimeter and count of parcels as its parcels now add up, and
    // shows them in the register's row (also while the agreement is being edited; while bulk
    // posting, a row not being edited is re-read at the end instead).
    void FollowParcelTotals(const QVariant &agreementId, bool storedAlready = false);
    // Locks the rows of the agreements one change is about to work out anew (a parcel or a
    // payment link moved from one to another, an order paying several), in the order of their
    // keys as every workstation locks them: two such changes at once wait for each other in
    // turn, never in a circle.
    void LockAgreements(const QList<qint64> &agreements);
    // Re-reads a data set that shows rows a statement just changed, unless it is editing; a
    // rollback of the surrounding transaction makes it re-read again.
    void RequeryShowing(ds::DataSet *set, const QString &field, const QVariant &value);
    // The re-read after a post (or of a look-up copy after an insert), put off while bulk posting.
    void RefreshAfterPost(ds::DataSet &set);
    int m_bulkPosting = 0;
    std::optional<NumberingSettings> m_bulkNumbering;   // read once while bulk posting
    QString m_firstNumberPreset;   // see InvoiceNumbers::FirstPreset; of the last new record
    std::vector<ds::DataSet *> m_refreshAfterBulk;
    // The sets whose windows are told nothing while bulk posting, and once at its end.
    QList<QPointer<ds::DataSet>> m_quietAfterBulk;

    // The agreement row the payment effect writes: the register may not show it (filter) and must
    // not move.
    std::unique_ptr<ds::DataSet> m_payAgreement;
    QStringList m_payAgreementSnapshot;
    // The agreement a payment link named before its edit.
    QVariant m_linkOldAgreement;
    // The agreement of a parcel being deleted, and of one moved to another agreement by its edit.
    QVariant m_parcelAgreement;
    // An agreement being deleted takes its parcels along: their totals are not kept.
    QVariant m_deletingAgreement;
    // Whether the parcel being posted is a new one.
    bool m_parcelInserted = false;
    // The invoice a bulk posting has just inserted, with the totals it was stored with, until
    // its first parcel is posted: it has no parcel yet, so a first parcel that gives exactly
    // those totals needs no statement to work them out. Only the first: a sum of several could
    // round otherwise than the server's.
    struct NewInvoiceTotals {
        qint64 agreement = 0;
        QVariant area, perimeter, objects;
    };
    std::optional<NewInvoiceTotals> m_newInvoiceTotals;
    // The greatest invoice key the numbering of the invoice being posted read, under the lock.
    qint64 m_numberedAfter = 0;
    // The invoice this transaction inserted last, with the columns a new invoice takes from the
    // last one, as stored: while the transaction still holds it under the numbering lock, has
    // written nothing to the invoices since, and its key was above every key the numbering
    // read, it is the last invoice, and a new one takes them from here (an import adds
    // thousands).
    struct LastInvoice {
        qint64 agreement = 0;
        QVariantList inherited;
        InvoiceNumbers::StoredLast numbers;   // what the next invoice's numbering may take from it
    };
    std::optional<LastInvoice> m_lastInvoice;
    // The greatest running number the numbering of the invoice being posted read or knew, and
    // the bar code it gave.
    int m_numberedGreatest = 0;
    QString m_numberedBarcode;
    // m_lastInvoice while it is the invoice the table's "last invoice" would find; else null.
    const LastInvoice *ProvablyLastInvoice() const;
    // ==== end of the record events' additions ================================================
};

// The single instance (null until created).
TDM1 *DM1();
void setDM1(TDM1 *module);
