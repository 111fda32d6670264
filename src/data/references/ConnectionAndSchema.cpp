// TDM2: the connection and login, the log-in record, and the schema routines with the upgrade
// and the opening sequence of the reference tables.
#include "data/references/ReferenceModule.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <exception>
#include <initializer_list>
#include <utility>

#include "core/FAbout.h"
#include "core/FPassword.h"
#include "core/StoredPassword.h"
#include "core/ZovFunctions.h"
#include "db/DbError.h"
#include "db/dialect/LoginStore.h"
#include "db/dialect/SqlDialect.h"
#include "platform/registry/Registry.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SystemInfo.h"

namespace {

const QString kOdbcKey = QStringLiteral("\\Software\\ODBC\\ODBC.INI\\TAVO");
const QString kSettingsKey = QStringLiteral("\\SOFTWARE\\Tavo2");

// Defaults of the connection settings.
const QString kDefaultUser = QStringLiteral("sa");
const QString kDefaultServer = QStringLiteral("(local)");
const QString kDefaultPassword = QStringLiteral("pwmoq");
const QString kLoginPromptDefault = QStringLiteral("0");
// "Version" of a catalog that has not yet been confirmed by a run of this program.
const QString kVersionDefault = QStringLiteral("2.0.0.0");
// The program's version (as the start window shows it); the upgrade test compares against it.
const QString kProgramVersion = QStringLiteral("2.0.1.2");

// A missing marker column means the catalog predates that upgrade script.
struct UpgradeMarker {
    const char *table;
    const char *column;
    const char *script;
};
constexpr UpgradeMarker kUpgradeMarkers[] = {
    {"Agreement", "Area_Show", "Update2004.Sql"},
    {"Agreement", "Sum_Other", "Update2006.Sql"},
    {"AgrObject", "ObjectCount", "Update2007.Sql"},
    {"Agreement", "Date_Start", "Update2009.Sql"},
};

TDM2 *g_dm2 = nullptr;

// Names pasted into DDL: plain identifiers only.
void requireIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!identifier.match(name).hasMatch())
        throw db::DbError(QStringLiteral("Неприпустиме ім'я \"%1\"").arg(name));
}

// The width of a text column limited to a number of characters; 0 for any other column.
int textWidth(const QSqlField &field, const QString &declaredType)
{
    if (!declaredType.isEmpty()) {
        static const QRegularExpression sized(
            QStringLiteral("^\\s*(?:n?var)?char(?:acter)?(?:\\s+varying)?\\s*\\(\\s*(\\d+)\\s*\\)"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = sized.match(declaredType);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    }
    if (field.metaType().id() == QMetaType::QString && field.length() > 0)
        return field.length();
    return 0;
}

// A table's present columns with their types, read from an empty result.
struct TableColumns {
    QSqlRecord record;
    QStringList declared;
    int indexOf(const QString &column) const
    {
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(column, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

TableColumns probeColumns(db::Connection &connection, const QString &tableName)
{
    requireIdentifier(tableName);
    QSqlQuery probe = connection.exec(QStringLiteral("SELECT * FROM ") + tableName + QStringLiteral(" WHERE 1 = 0"));
    TableColumns columns{probe.record(), connection.dialect().resultDeclaredTypes(probe)};
    probe.finish();
    return columns;
}

// Text columns widened after catalogs were made with the narrower width. Checked at every start,
// not only when the program's version changes: a catalog shared by workstations of different
// versions, or restored from an old copy, must not cut what a user types.
struct WidthMarker {
    const char *table;
    const char *column;
    int width;
    const char *script;
};
constexpr WidthMarker kWidthMarkers[] = {
    {"BankScore", "CountNumber", 34, "UpdateAccountNumber.Sql"},
    {"AgrPay", "ID_BankScore", 34, "UpdateAccountNumber.Sql"},
};

QString tableOf(const ds::DataSet &dataSet)
{
    return dataSet.tableName().isEmpty() ? dataSet.updateTable() : dataSet.tableName();
}

}  // namespace

// --- connection objects ---------------------------------------------------------------------

void TConnectionObject::Open()
{
    // A server would take an empty name for the workstation's own account; a login always names
    // its user.
    if (Params.user.trimmed().isEmpty())
        throw db::DbError(db::LoginStore::refusedText(Params.user));
    if (!m_shared.isOpen())
        m_shared.open(Params);
    m_connected = true;
}

// --- the single instance --------------------------------------------------------------------

TDM2 *DM2()
{
    return g_dm2;
}

void setDM2(TDM2 *module)
{
    g_dm2 = module;
}

// --- creation and destruction ---------------------------------------------------------------

TDM2::TDM2(TAbout *about, QObject *parent)
    : QObject(parent),
      m_connection(std::make_unique<db::Connection>()),
      Database(*m_connection),
      ADOConnection(*m_connection),
      m_about(about)
{
    WorkDir = QDir::currentPath();
    try {
        CreateDataSets();
        DataModuleCreate();
    } catch (...) {
        ui::showCurrentException();
    }
}

TDM2::TDM2(NoStartup, QObject *parent)
    : QObject(parent),
      m_connection(std::make_unique<db::Connection>()),
      Database(*m_connection),
      ADOConnection(*m_connection)
{
    WorkDir = QDir::currentPath();
    CreateDataSets();
}

TDM2::~TDM2()
{
    DataModuleDestroy();
    if (g_dm2 == this)
        g_dm2 = nullptr;
}

void TDM2::Report(const QString &name)
{
    if (m_about)
        m_about->ShowProgress(name);
}

void TDM2::DataModuleCreate()
{
    Report(QStringLiteral("Связь MS SQL 2000 базой ZOV"));

    UserName = RegReadString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), kDefaultUser);
    // Once the first run has written its login, the settings key exists without a server: that
    // is the embedded catalog, which the dialog names as it did at the first start.
    const QString server = RegReadString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("Server"), kDefaultServer);
    ServerName = db::SqlDialect::isEmbeddedServer(server) ? kDefaultServer : server;
    // The stored password belongs to the login it was stored for, and is offered only with it;
    // one kept before the login was kept with it belongs to the login it was offered with.
    QString storedPassword, storedFor;
    const bool anyStored = ReadStoredPassword(&storedPassword, &storedFor);
    const bool storedWithoutLogin = anyStored && storedFor.isEmpty();
    if (storedWithoutLogin)
        storedFor = UserName;
    const bool passwordStored = anyStored && TPasswordDlg::SameLogin(storedFor, UserName);
    if (passwordStored)
        UserPassword = storedPassword;
    else
        // As a registry value would read: the default only where the settings key is missing.
        UserPassword = platform::Registry::keyExists(HKEY_LOCAL_MACHINE, kSettingsKey) ? QString()
                                                                                       : kDefaultPassword;
    const QString loginPrompt =
        RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), kLoginPromptDefault);
    StoredVersion = RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), kVersionDefault);

    // Without a stored password an unattended login could only fail (and reset the settings):
    // ask instead.
    if (loginPrompt == QLatin1String("0") || !passwordStored) {
        TPasswordDlg *dialog = CreatePasswordDlg();
        dialog->edServerName->setText(ServerName);
        dialog->edUserName->setText(UserName);
        // The stored password goes with its own login only, also when another name is typed
        // into the dialog and its own typed back.
        if (anyStored)
            dialog->OfferStoredPassword(storedFor, storedPassword);
        if (!passwordStored)
            dialog->edPassword->setText(UserPassword);
        if (dialog->ShowModal() != QDialog::Accepted)
            return;
        ServerName = dialog->edServerName->text();
        UserName = dialog->edUserName->text();
        UserPassword = dialog->edPassword->text();
    }

    // Both connection objects reach the same catalog as the same user; the password travels as
    // a driver option only.
    db::ConnectParams params;
    params.server = ServerName;
    params.user = UserName;
    params.password = UserPassword;
    if (db::SqlDialect::isEmbeddedServer(ServerName))
        // A catalog file registered by the attach tool; otherwise the default one.
        params.catalogFile = RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("CatalogFile"), QString());
    if (AdjustConnectParams)
        AdjustConnectParams(params);
    Database.Params = params;
    ADOConnection.Params = params;

    std::exception_ptr failure;
    try {
        if (!Database.Connected())
            Database.Open();
        if (!ADOConnection.Connected())
            ADOConnection.Open();
        m_loggedIn = true;
        UpgradeAndOpenTables();
    } catch (...) {
        failure = std::current_exception();
    }

    RegWriteString(HKEY_CURRENT_USER, kOdbcKey, QStringLiteral("LastUser"), UserName);
    const bool connected = Database.Connected() && ADOConnection.Connected();
    if (storedWithoutLogin && !TPasswordDlg::SameLogin(storedFor, UserName))
        // Another login was tried: the stored password keeps the name of the one it belongs to,
        // which "LastUser" no longer gives.
        WriteStoredPassword(storedPassword, storedFor);
    if (!connected) {
        // A refused login forgets only its own stored password.
        if (anyStored && TPasswordDlg::SameLogin(storedFor, UserName))
            WriteStoredPassword(QString());
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("LoginPrompt"), QStringLiteral("0"));
        RegWriteString(HKEY_LOCAL_MACHINE, kSettingsKey, QStringLiteral("Version"), kVersionDefault);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TDM2::QbEventUserAfterOpen(ds::DataSet &set)
{
    // One log-in record per run, and only for a run that logged in.
    if (!m_loggedIn || SessionId != 0)
        return;

    set.append();
    set.fieldByName(QStringLiteral("OS")).setValue(platform::systemLine());
    const QString computer = platform::computerName();
    set.fieldByName(QStringLiteral("Computer")).setValue(computer.isEmpty() ? QStringLiteral("?") : computer);
    set.fieldByName(QStringLiteral("Screen")).setValue(platform::screenText());
    set.fieldByName(QStringLiteral("Login")).setValue(UserName);
    if (TbAccess && TbAccess->isActive()
        && TbAccess->locate(QStringLiteral("Login"), UserName, ds::CaseInsensitive)) {
        set.fieldByName(QStringLiteral("ID_Access")).setValue(TbAccess->fieldByName(QStringLiteral("ID_Access")).value());
        set.fieldByName(QStringLiteral("Name")).setValue(TbAccess->fieldByName(QStringLiteral("Name")).value());
    }
    set.fieldByName(QStringLiteral("DateIn")).setValue(QDateTime::currentDateTime());
    set.post();
    SessionId = set.fieldByName(QStringLiteral("ID_EventUser")).asInteger();
}

void TDM2::DataModuleDestroy()
{
    if (SessionId == 0 || !QbEventUser || !QbEventUser->isActive())
        return;
    try {
        const QString key = QStringLiteral("ID_EventUser");
        if (QbEventUser->isEmpty() || QbEventUser->fieldByName(key).asInteger() != SessionId) {
            if (!QbEventUser->locate(key, SessionId))
                return;
        }
        QbEventUser->edit();
        QbEventUser->fieldByName(QStringLiteral("DateOut")).setValue(QDateTime::currentDateTime());
        QbEventUser->post();
    } catch (...) {
        ui::showCurrentException();
    }
}

// --- schema ---------------------------------------------------------------------------------

bool TDM2::TableExists(const QString &tableName)
{
    return m_connection->tableExists(tableName);
}

bool TDM2::ColumnExists(const QString &tableName, const QString &columnName)
{
    return m_connection->columnExists(tableName, columnName);
}

QString TDM2::SqlFolder() const
{
    return WorkDir + QStringLiteral("/Sql/") + m_connection->dialect().scriptFolder();
}

void TDM2::ExecSqlFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw db::DbError(QStringLiteral("Не можливо прочитати файл %1").arg(QDir::toNativeSeparators(path)));
    QString script = QString::fromUtf8(file.readAll());
    file.close();
    if (script.startsWith(QChar(0xFEFF)))
        script.remove(0, 1);
    m_connection->execScript(script);
}

void TDM2::RunUpdateScript(const QString &fileName)
{
    const QString inWorkDir = WorkDir + QLatin1Char('/') + fileName;
    const QString inSql = SqlFolder() + QLatin1Char('/') + fileName;
    if (QFileInfo(inWorkDir).isFile())
        ExecSqlFile(inWorkDir);
    else if (QFileInfo(inSql).isFile())
        ExecSqlFile(inSql);
    else
        ExecSqlFile(SqlFolder() + QStringLiteral("/Table/") + fileName);
}

void TDM2::UpdateTableColumns(const QString &tableName)
{
    const db::SqlDialect &dialect = m_connection->dialect();
    const TableColumns columns = probeColumns(*m_connection, tableName);
    const QSqlRecord &record = columns.record;
    const QStringList &declared = columns.declared;

    for (const TUpdateDb &entry : std::as_const(UpdateDbList)) {
        requireIdentifier(entry.Name);
        const int index = columns.indexOf(entry.Name);
        const QString type = dialect.columnType(entry.SqlType);
        if (index < 0) {
            Report(QStringLiteral("Создание поля ") + entry.Name + QStringLiteral(" для базы ") + tableName);
            m_connection->exec(QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tableName, entry.Name, type));
            continue;
        }
        const int width = textWidth(record.field(index), declared.value(index));
        if (width <= 0)
            continue;
        const int wanted = static_cast<int>(std::lround(TxtToFloat(entry.SqlType, 0)));
        if (wanted > 0 && wanted != width) {
            // The embedded engine keeps no widths: nothing to change there, nothing to report.
            const QString alter = dialect.alterColumnTypeSql(tableName, entry.Name, type);
            if (alter.isEmpty())
                continue;
            Report(QStringLiteral("Изменение поля ") + entry.Name + QStringLiteral(" для базы ") + tableName);
            m_connection->exec(alter);
        }
    }
}

void TDM2::OpenTable(ds::DataSet &dataSet, bool report)
{
    const QString table = tableOf(dataSet);
    if (!table.isEmpty() && !TableExists(table)) {
        const QString script = SqlFolder() + QLatin1Char('/') + table + QStringLiteral(".Sql");
        // Without its script the table cannot be made; say so rather than let the open fail on
        // a table the user has never heard of.
        if (!QFileInfo(script).isFile())
            throw db::DbError(QStringLiteral("Таблиці %1 немає в базі даних, а файлу сценарію для її створення "
                                             "\"%2\" не знайдено.\nПеревірте, що в робочій папці програми є папка "
                                             "\"%3\" з файлами сценаріїв.")
                                  .arg(table, QFileInfo(script).fileName(), QDir::toNativeSeparators(SqlFolder())));
        ExecSqlFile(script);
    }
    if (report)
        Report(table);
    dataSet.open();
}

int TDM2::ColumnTextWidth(const QString &tableName, const QString &columnName)
{
    const TableColumns columns = probeColumns(*m_connection, tableName);
    const int index = columns.indexOf(columnName);
    return index < 0 ? 0 : textWidth(columns.record.field(index), columns.declared.value(index));
}

bool TDM2::WidenColumns()
{
    const db::SqlDialect &dialect = m_connection->dialect();
    bool complete = true;
    for (const WidthMarker &marker : kWidthMarkers) {
        const QString table = QString::fromLatin1(marker.table);
        const QString column = QString::fromLatin1(marker.column);
        // The embedded engine keeps no widths: its declared width is a comment, nothing is cut.
        if (dialect.alterColumnTypeSql(table, column, QStringLiteral("varchar(1)")).isEmpty())
            return true;
        // A new table gets the wide column from its creation script.
        if (!TableExists(table) || ColumnTextWidth(table, column) >= marker.width)
            continue;
        Report(QStringLiteral("Изменение поля ") + column + QStringLiteral(" для базы ") + table);
        RunUpdateScript(QString::fromLatin1(marker.script));
        if (ColumnTextWidth(table, column) < marker.width)
            complete = false;
    }
    return complete;
}

void TDM2::DecideCatalogFeatures()
{
    // A new catalog has no Agreement yet at the upgrade: the business module makes it later in
    // the same start, with the column, and asks again then. Decided from the table as it stands,
    // never kept from before it existed: a look-up that folds every stored number makes each
    // row of an import read the whole table.
    ScoreFoldKept = false;
    if (!TableExists(QStringLiteral("Agreement")))
        return;
    // Checked whatever the catalog's version: catalogs of this version were made before it.
    if (!ColumnExists(QStringLiteral("Agreement"), QStringLiteral("Score_Fold"))) {
        try {
            RunUpdateScript(QStringLiteral("UpdateScoreFold.Sql"));
        } catch (const db::DbError &) {
            // A login that does not own the table cannot add the column; the look-ups fold
            // every stored number meanwhile, only slower. The table's owner adds it later.
        }
    }
    ScoreFoldKept = ColumnExists(QStringLiteral("Agreement"), QStringLiteral("Score_Fold"));
}

void TDM2::UpgradeAndOpenTables()
{
    UpgradeSucceeded = false;
    if (StoredVersion == kProgramVersion) {
        UpgradeSucceeded = true;
    } else {
        bool complete = true;
        for (const UpgradeMarker &marker : kUpgradeMarkers) {
            const QString table = QString::fromLatin1(marker.table);
            const QString column = QString::fromLatin1(marker.column);
            // A catalog without the table gets it from its creation script, which already has
            // the newest columns.
            if (!TableExists(table) || ColumnExists(table, column))
                continue;
            RunUpdateScript(QString::fromLatin1(marker.script));
            // A missing script leaves the marker missing: the next start tries again.
            if (!ColumnExists(table, column))
                complete = false;
        }
        UpgradeSucceeded = complete;
    }
    if (!WidenColumns())
        UpgradeSucceeded = false;
    DecideCatalogFeatures();

    auto open = [this](std::initializer_list<ds::DataSet *> sets) {
        for (ds::DataSet *set : sets)
            OpenTable(*set);
    };

    Report(QStringLiteral("Открытие таблиц общего назначения:"));
    open({TbTypeWorking, TbTypePlace, TbTypeStreet, TbTypeReg, TbTypeFirm, TbTypeCost, TbTypeLegal,
          TbTypeOrg, TbTypeDec, TbTypeDoc});

    UpdateDbList = {TUpdateDb{QStringLiteral("ID_Type"), QStringLiteral("Int")}};
    // A new catalog gets TypeLand, column included, from its script when the table opens.
    if (TableExists(QStringLiteral("TypeLand")))
        UpdateTableColumns(QStringLiteral("TypeLand"));

    open({TbTypeLand, TbTypeLimit, TbTypeOwner, TbTypePerson, TbTypeTake, TbTypeServ, TbTypeTech,
          TbTypeUses});
    OpenTable(*TsTypeUses, false);
    open({TbTypeLitera, TbTypePoint, TbTypeMat, TbTypeEng, TbTypeRoom});

    OpenTable(*TbTypeStatus);
    OpenTable(*TsTypeStatus, false);

    open({TbTypeUser, TbTypeRight, TbTypeAkt, TbCountry, TbArea, TbRegion, TbAdvice, TbPlace, TbStreet,
          TbKsp});
    OpenTable(*TsKSP, false);
    open({TbUses, TbUsesLnk});

    // Opening QbEventUser writes this run's log-in record.
    open({TbTypeAgrState, TbTypeWork, TbTypeBlank, TbTypeVisit, TbTypeActivity, TbTypeAgreement,
          TbTypeParameter, TbTypeRole, TbAccess, TbRole, TbRoleLnk, QbEventUser, TbEventEdit});
}
