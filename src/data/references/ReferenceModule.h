#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

#include "core/ZovTypes.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"

class TAbout;
class TDM1;

// One of the module's two connection objects. Both share the one physical connection of the
// module, so one transaction sees every write, but each keeps its own connected state as the
// callers test it.
class TConnectionObject {
public:
    explicit TConnectionObject(db::Connection &shared) : m_shared(shared) {}
    bool Connected() const { return m_connected && m_shared.isOpen(); }
    void Open();   // opens the shared connection when needed; throws db::DbError
    void Close() { m_connected = false; }
    db::Connection &connection() const { return m_shared; }

    // --- added by the login: where and as whom Open connects (set before opening) -------------
    db::ConnectParams Params;
    // --- end of the login's additions ----------------------------------------------------------

private:
    db::Connection &m_shared;
    bool m_connected = false;
};

// TDM2, the connection and reference-table module.
// The shared data module: the connection and login, the schema upgrade, the shared SQL routines
// and KOATUU codes, and every reference table with its events.
class TDM2 : public QObject {
    Q_OBJECT
    // First, so the connection objects below can refer to it.
    std::unique_ptr<db::Connection> m_connection;

public:
    // Creation runs the whole start-up of the module (login, connections, upgrade, reference
    // tables); errors are shown in the default error box and leave the module as far as it got.
    // `about` may be null (no progress reports).
    explicit TDM2(TAbout *about, QObject *parent = nullptr);
    ~TDM2() override;

    // The working folder (the current folder at start); scripts are looked up under it.
    QString WorkDir;

    // --- connections and login --------------------------------------------------------------
    db::Connection &connection() { return *m_connection; }
    TConnectionObject Database;
    TConnectionObject ADOConnection;
    QString UserName;
    QString UserPassword;
    QString ServerName;
    int SessionId = 0;
    // The registry's "Version" as read at creation (the upgrade test compares it).
    QString StoredVersion;
    // True once this run's upgrade test passed or its upgrade scripts all ran, so that the
    // confirmed exit may store the program's version.
    bool UpgradeSucceeded = false;
    // Whether Agreement keeps its invoice numbers folded (Score_Fold) for the look-ups.
    bool ScoreFoldKept = false;
    // Decides what the start knows of the catalog's tables (ScoreFoldKept), adding the folded
    // numbers to a catalog made before them. The start asks once the reference tables are
    // upgraded and again once the business tables exist, so that nothing is decided on a table
    // not made yet.
    void DecideCatalogFeatures();

    // --- schema -----------------------------------------------------------------------------
    bool TableExists(const QString &tableName);
    bool ColumnExists(const QString &tableName, const QString &columnName);
    // The width of a text column limited to a number of characters; 0 for any other column, a
    // missing one, or where the engine keeps no widths in the result.
    int ColumnTextWidth(const QString &tableName, const QString &columnName);
    // Runs the scripts that widen text columns of catalogs made before the columns were widened,
    // where the engine enforces widths. False when a column is still narrow afterwards.
    bool WidenColumns();
    void ExecSqlFile(const QString &path);
    void RunUpdateScript(const QString &fileName);
    void UpdateTableColumns(const QString &tableName);
    TUpdateDbList UpdateDbList;
    // The engine's script folder under the working folder ("<WorkDir>/Sql/<engine>").
    QString SqlFolder() const;
    // Creates a missing table from its script, then opens the data set.
    void OpenTable(ds::DataSet &dataSet, bool report = true);

    // --- shared SQL routines and KOATUU codes ------------------------------------------------
    // Values from outside go in `params`, bound to the text's ":name" placeholders.
    void SqlToStrings(const QString &sql, QStringList &list, bool clearFirst = true, bool closeAfter = true,
                      const QVariantMap &params = {});
    QVariant GetSqlValue(const QString &sql, const QVariantMap &params = {});
    int GetNextNumber(const QString &sql, const QVariantMap &params = {});
    qint64 GetNextInt64(const QString &sql, const QVariantMap &params = {});
    QString GetStreetName(int idStreet);
    void DecodeKuatu(const QString &code, int kspId);
    QString SelectKuatu(const QString &oldCode, int stopLevel);
    // The place part of an address from a KOATUU code ("м. Name", "с. Name", "Name сільська
    // рада", the district or the area), empty when nothing is found. The main window offers it
    // as TMain::GetKuatuPlace; the person and firm editors call it here. Moves the current rows
    // of the territorial tables (PlaceText.cpp).
    QString KuatuPlaceText(const QString &code);
    std::vector<int> SqlIds;
    QString AreaName, AreaNameSmall, RegionName, AdviceName, PlaceName, KspFirmName, StreetName, StreetIndex;
    QString NewStreetKuatu;
    // The KOATUU code a filter text of TbStreet names ("ID_Kuatu = '0512345601'"): its first
    // ten digits, as a new street of a filtered list takes them.
    static QString StreetFilterKuatu(const QString &filterText);
    // Fills `hits` with the streets (ID_Street, NameStreet) whose name contains `text`, by name;
    // with the street filter on, only the filtered settlement's. Both are bound, never pasted.
    void SeekStreets(ds::DataSet &hits, const QString &text);
    // The LIKE pattern of a typed text that matches the text anywhere ("%text%") or at the
    // start ("text%"); "%" and "_" typed are matched as themselves, not as wildcards.
    QString LikePattern(const QString &text, bool anywhere);
    // The same with "%" and "_" typed kept as wildcards (SqlDialect::wildcardPattern).
    QString WildcardPattern(const QString &text, bool anywhere);
    // The case-insensitive LIKE condition of the connection's engine on a bound placeholder
    // holding a LikePattern.
    QString LikeCondition(const QString &column, const QString &placeholder);

    // --- added by the reference tables: the list windows that SelectKuatu walks -------------
    enum class KuatuList { Area, Region, Advice, Place };
    enum class KuatuAnswer { Ok, Selected, Cancel };
    // Shows the list of one level modally for choosing and returns how it was closed; the chosen
    // entry is then the current row of TbArea, TbRegion, TbAdvice or TbPlace. The territorial
    // directory installs it; while none is installed, SelectKuatu behaves as if the area list
    // had been cancelled.
    std::function<KuatuAnswer(KuatuList)> KuatuChooser;
    // --- end of the reference tables' additions ------------------------------------------------

    // --- data sets ----------------------------------------------------------------------------
    // Territorial tables and streets
    ds::DataSet *TbArea = nullptr, *TbRegion = nullptr, *TbAdvice = nullptr, *TsAdvice = nullptr,
                *TbPlace = nullptr, *TbKsp = nullptr, *TsKSP = nullptr, *TbStreet = nullptr;
    // Users, groups, rules
    ds::DataSet *TbAccess = nullptr, *TbRole = nullptr, *TbRoleLnk = nullptr, *TbTypeRole = nullptr;
    // Change log
    ds::DataSet *QbEventUser = nullptr, *TbEventEdit = nullptr, *QbEvent = nullptr;
    // Tables with events of their own
    ds::DataSet *TbCountry = nullptr, *TbTypeStatus = nullptr, *TsTypeStatus = nullptr,
                *TbTypeAgrState = nullptr, *TbTypeWork = nullptr, *TbTypeParameter = nullptr,
                *TbTypeOwner = nullptr, *TbTypePerson = nullptr, *TbUses = nullptr, *TbUsesLnk = nullptr;
    // Plain lookup tables
    ds::DataSet *TbTypeAkt = nullptr, *TbTypeRight = nullptr, *TbTypeUser = nullptr, *TbTypeWorking = nullptr,
                *TbTypePlace = nullptr, *TbTypeStreet = nullptr, *TbTypeReg = nullptr, *TbTypeFirm = nullptr,
                *TbTypeCost = nullptr, *TbTypeLegal = nullptr, *TbTypeLitera = nullptr, *TbTypePoint = nullptr,
                *TbTypeMat = nullptr, *TbTypeEng = nullptr, *TbTypeRoom = nullptr, *TbTypeOrg = nullptr,
                *TbTypeDec = nullptr, *TbTypeDoc = nullptr, *TbTypeLand = nullptr, *TbTypeLimit = nullptr,
                *TbTypeTake = nullptr, *TbTypeServ = nullptr, *TbTypeTech = nullptr, *TbTypeUses = nullptr,
                *TsTypeUses = nullptr, *TbTypeBlank = nullptr, *TbTypeVisit = nullptr,
                *TbTypeActivity = nullptr, *TbTypeAgreement = nullptr;
    // Free-SQL data sets
    ds::DataSet *Query = nullptr, *ADOQuery = nullptr, *ADOSQL = nullptr, *ADOAny = nullptr;

    // The firm list that the KSP step of DecodeKuatu looks in (TDM1's firms once it exists).
    ds::DataSet *KspFirms = nullptr;

    // --- added by the login ---------------------------------------------------------------------
    // For tests: adjusts the connection parameters just before the login connects (a test
    // catalog or database in place of the installed one).
    static inline std::function<void(db::ConnectParams &)> AdjustConnectParams;
    // --- end of the login's additions ----------------------------------------------------------

    // --- added by the administration -----------------------------------------------------------
    // Whether `login` names an active account whose group holds rule 60 (administration of user
    // access), looked up as the administration entry does: TbAccess, TbRole and TbRoleLnk are
    // left on the account, its group and the rule.
    bool IsActiveAdministrator(const QString &login);
    // Opens the administration's own connection as `login` (the engine checks the password and
    // refuses with db::DbError) and points TbAccess, TbRole, TbRoleLnk and TbTypeRole at it, so
    // that accounts, groups, rules and logins are written with that administrator's rights.
    // EndAdministration points them back at the program's connection, re-read, and closes it.
    void BeginAdministration(const QString &login, const QString &password);
    void EndAdministration();
    bool InAdministration() const { return m_admin != nullptr; }
    db::Connection *administrationConnection() const { return m_admin.get(); }

    // What the account editor knew when it showed the record, and its three password boxes.
    struct AccountSave {
        bool isNew = false;
        QString oldLogin;
        int oldStatus = 0;
        int oldRole = 0;
        QString password;       // "Пароль": the password of a new account
        QString newPassword;    // "Новий пароль" and "Підтвердження": a changed one
        QString confirmation;
    };
    // Stores TbAccess's pending record (login in lower case) together with its login: created,
    // renamed, given its password, group and state, all in one transaction. Refused input and a
    // refused statement throw db::DbError and leave logins and rows as they were, the record
    // still pending with what was typed.
    void SaveAccount(const AccountSave &save);
    // Deletes the current account together with its login, in one transaction.
    void DeleteAccount();
    // Whether an account other than `exceptAccess` is active in a group that holds rule 60.
    bool OtherActiveAdministratorExists(int exceptAccess);
    // For tests: runs between a save's or a delete's login statements and its account row.
    static inline std::function<void()> AfterLoginStatements;
    // --- end of the administration's additions ---------------------------------------------------

    // For tests and tools: the module without the start-up (no login, no tables opened).
    struct NoStartup {};
    TDM2(NoStartup, QObject *parent = nullptr);
    // The upgrade test and the opening sequence (part of the start-up; tools and tests that
    // built the module without it run it on their own connection).
    void UpgradeAndOpenTables();

private:
    void DataModuleCreate();
    void DataModuleDestroy();
    void CreateDataSets();        // every data set with its fields, events and links
    void AttachEvents();          // the record events of the reference tables (ReferenceEvents.cpp)
    void NumberOnInsert(ds::DataSet &set, const QString &table, const QString &keyColumn);
    void TbCountryBeforePost(ds::DataSet &set);
    void TbTypeWorkingBeforePost(ds::DataSet &set);
    void TbAdviceBeforePost(ds::DataSet &set);
    void TbPlaceBeforePost(ds::DataSet &set);
    void TbPlaceNewRecord(ds::DataSet &set);
    void TbTypeStatusBeforePost(ds::DataSet &set);
    void TbTypeAgrStateBeforePost(ds::DataSet &set);
    void TbTypeWorkBeforePost(ds::DataSet &set);
    void TbTypeParameterBeforePost(ds::DataSet &set);
    void TbUsesBeforeDelete(ds::DataSet &set);
    void TbAreaBeforeDelete(ds::DataSet &set);
    void TbRegionBeforeDelete(ds::DataSet &set);
    void TbAdviceBeforeDelete(ds::DataSet &set);
    void TbPlaceBeforeDelete(ds::DataSet &set);
    void TbRoleBeforeDelete(ds::DataSet &set);
    void TbAccessNewRecord(ds::DataSet &set);
    void TbAccessBeforePost(ds::DataSet &set);
    void TbStreetBeforeInsert(ds::DataSet &set);
    void TbStreetNewRecord(ds::DataSet &set);
    void TbKspAfterPost(ds::DataSet &set);
    void TbStreetCalcFields(ds::DataSet &set);
    void TbTypeOwnerCalcFields(ds::DataSet &set);
    void TbTypePersonCalcFields(ds::DataSet &set);
    void TbUsesLnkCalcFields(ds::DataSet &set);
    void TbRoleLnkCalcFields(ds::DataSet &set);
    void QbEventCalcFields(ds::DataSet &set);
    void QbEventUserAfterOpen(ds::DataSet &);
    void Report(const QString &name);

    TAbout *m_about = nullptr;
    // Set once this run's login opened both connections (the log-in record is written only then).
    bool m_loggedIn = false;   // added by the login
    std::unique_ptr<db::Connection> m_admin;   // added by the administration
    void PointAccountTables(db::Connection &target);
    bool GroupHoldsAdministration(int role);
    std::vector<std::unique_ptr<ds::DataSet>> m_dataSets;
    ds::DataSet *make(const QString &name);
};

// The single instance (null until created).
TDM2 *DM2();
void setDM2(TDM2 *module);
