// TDM2: the administration of accounts together with the engine's logins.
#include "data/references/ReferenceModule.h"

#include <initializer_list>
#include <optional>

#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"

using ds::DataSet;

namespace {

// Rule value in RoleLnk.ID_TypeRole that marks a group holding the access-administration right;
// IsActiveAdministrator and both count queries test for it.
constexpr int kAdministrationRule = 60;
// Members of this group keep the accounts and the logins on the engine.
constexpr int kAdministratorsGroup = 1;

const QString kLogin = QStringLiteral("Login");
const QString kStatus = QStringLiteral("ID_Status");
const QString kRole = QStringLiteral("ID_Role");
const QString kAccessKey = QStringLiteral("ID_Access");

// Only group 1 maps to the engine's administrators; any other group, for example 5, maps to its
// users.
db::SqlDialect::LoginGroup loginGroup(int role)
{
    return role == kAdministratorsGroup ? db::SqlDialect::LoginGroup::Administrators
                                        : db::SqlDialect::LoginGroup::Users;
}

QString lastAdministratorText()
{
    return QStringLiteral("Це останній активний користувач з правом \"Адміністрування доступу користувачів\": "
                          "його не можна зробити пасивним або видалити.");
}

}  // namespace

// Returns false on a blank login, a closed TbAccess, a status other than 1 or a role not found;
// each locate moves the current row of TbAccess, TbRole or TbRoleLnk.
bool TDM2::IsActiveAdministrator(const QString &login)
{
    if (login.trimmed().isEmpty() || !TbAccess->isActive()
        || !TbAccess->locate(kLogin, login.trimmed(), ds::CaseInsensitive))
        return false;
    if (TbAccess->fieldByName(kStatus).asInteger() != 1)
        return false;
    if (!TbRole->locate(kRole, TbAccess->fieldByName(kRole).value()))
        return false;
    return TbRoleLnk->locate(QStringLiteral("ID_TypeRole"), kAdministrationRule);
}

void TDM2::PointAccountTables(db::Connection &target)
{
    // Details close before and open after their masters.
    for (DataSet *set : {TbRoleLnk, TbRole, TbAccess, TbTypeRole}) {
        // An unsaved edit is cancelled, not posted, so switching connections drops pending
        // changes.
        if (set->isEditing())
            set->cancel();
        set->close();
        set->setConnection(&target);
    }
    for (DataSet *set : {TbTypeRole, TbAccess, TbRole, TbRoleLnk})
        set->open();
}

void TDM2::BeginAdministration(const QString &login, const QString &password)
{
    if (m_admin)
        EndAdministration();
    // The administration connection reuses every parameter of the main one except user and
    // password.
    db::ConnectParams params = connection().params();
    params.user = login.trimmed();
    params.password = password;
    if (params.user.isEmpty())
        throw db::DbError(QStringLiteral("Помилка входу користувача \"%1\"").arg(login));
    auto admin = std::make_unique<db::Connection>();
    admin->open(params);
    // m_admin is set only after the open succeeds; if pointing the tables then fails,
    // EndAdministration moves them back to the main connection and drops the new one before
    // rethrowing.
    m_admin = std::move(admin);
    try {
        PointAccountTables(*m_admin);
    } catch (...) {
        EndAdministration();
        throw;
    }
}

void TDM2::EndAdministration()
{
    if (!m_admin)
        return;
    // The tables move back before the connection is destroyed, so none keeps pointing at it.
    PointAccountTables(connection());
    m_admin.reset();
}

bool TDM2::GroupHoldsAdministration(int role)
{
    // Uses m_admin without checking it; SaveAccount and DeleteAccount reach here only after
    // refusing a missing administration.
    return m_admin->scalar(QStringLiteral("SELECT count(*) FROM RoleLnk WHERE ID_Role = :role AND ID_TypeRole = :rule"),
                           {{QStringLiteral("role"), role}, {QStringLiteral("rule"), kAdministrationRule}})
               .toInt()
           > 0;
}

bool TDM2::OtherActiveAdministratorExists(int exceptAccess)
{
    // Falls back to the main connection outside administration. For example, with two active
    // accounts in rule-holding groups, excluding one of them counts 1 and returns true, while
    // excluding the only one counts 0.
    db::Connection &c = m_admin ? *m_admin : connection();
    return c.scalar(QStringLiteral("SELECT count(*) FROM Access A WHERE A.ID_Status = 1 AND A.ID_Access <> :id "
                                   "AND EXISTS (SELECT 1 FROM RoleLnk L WHERE L.ID_Role = A.ID_Role "
                                   "AND L.ID_TypeRole = :rule)"),
                    {{QStringLiteral("id"), exceptAccess}, {QStringLiteral("rule"), kAdministrationRule}})
               .toInt()
           > 0;
}

void TDM2::SaveAccount(const AccountSave &save)
{
    if (!m_admin)
        throw db::DbError(QStringLiteral("Адміністрування не відкрито"));
    DataSet &account = *TbAccess;
    if (!account.isEditing())
        return;

    // Refused input changes nothing, before any statement runs.
    const QString login = account.fieldByName(kLogin).asString().trimmed().toLower();
    QString password;
    if (save.isNew) {
        if (save.password.isEmpty())
            throw db::DbError(QStringLiteral("Перед збереженням необхідно ввести пароль нового користувача !"));
        password = save.password;
    } else if (save.newPassword != save.confirmation) {
        throw db::DbError(QStringLiteral("Новий пароль і підтвердження не збігаються: пароль не змінено, "
                                         "користувача не збережено."));
    } else {
        // Empty boxes keep the password.
        password = save.newPassword;
    }
    account.fieldByName(kLogin).setValue(login);
    const int id = account.fieldByName(kAccessKey).asInteger();
    const int status = account.fieldByName(kStatus).asInteger();
    const int role = account.fieldByName(kRole).asInteger();

    db::Connection &c = *m_admin;
    const db::SqlDialect &dialect = c.dialect();
    db::Transaction transaction(c);
    // Two administrators saving at once see each other's accounts.
    c.lockForNumbering(QStringLiteral("Access"));

    // One account per login, so that a login's changes never reach another account's.
    const bool sameLogin = !save.isNew && login == save.oldLogin.toLower();
    if (!sameLogin
        && c.scalar(QStringLiteral("SELECT count(*) FROM Access WHERE %1 AND ID_Access <> :id")
                             .arg(dialect.equalsInsensitive(QStringLiteral("Login"), QStringLiteral(":login"))),
                    {{QStringLiteral("login"), login}, {QStringLiteral("id"), save.isNew ? -1 : id}})
                   .toInt()
               > 0)
        throw db::DbError(QStringLiteral("Користувач \"%1\" вже існує").arg(login));

    // Only an active account turning passive is tested, and against its old group, the one the
    // administration right would leave.
    if (!save.isNew && save.oldStatus == 1 && status != 1 && GroupHoldsAdministration(save.oldRole)
        && !OtherActiveAdministratorExists(id))
        throw db::DbError(lastAdministratorText());

    const auto group = loginGroup(role);
    // A login the engine does not know yet gets the account's password, group and state.
    auto createLogin = [&] {
        dialect.createLogin(c, login, password);
        dialect.setLoginGroup(c, login, std::nullopt, group);
        if (status != 1)
            dialect.setLoginActive(c, login, false);
    };
    if (save.isNew) {
        if (dialect.loginExists(c, login)) {
            // A login made outside the register becomes this account's.
            dialect.setLoginPassword(c, login, password);
            dialect.setLoginGroup(c, login, std::nullopt, group);
            // The active flag is set either way, so the found login takes the account's state
            // whatever it had.
            dialect.setLoginActive(c, login, status == 1);
        } else {
            createLogin();
        }
    } else {
        const QString oldLogin = save.oldLogin.toLower();
        if (dialect.loginExists(c, oldLogin)) {
            // Renaming first lets the following calls address the login by its new name.
            if (login != oldLogin)
                dialect.renameLogin(c, oldLogin, login);
            if (!password.isEmpty())
                dialect.setLoginPassword(c, login, password);
            if (role != save.oldRole)
                dialect.setLoginGroup(c, login, loginGroup(save.oldRole), group);
            // Touched only when the status crosses 1; a change from status 2 to 3 leaves the
            // engine login as it is.
            if ((status == 1) != (save.oldStatus == 1))
                dialect.setLoginActive(c, login, status == 1);
        } else if (!password.isEmpty()) {
            createLogin();
        }
    }

    // The optional hook runs inside the transaction, after the login changes and before the row is
    // posted.
    if (AfterLoginStatements)
        AfterLoginStatements();
    account.post();
    transaction.commit();
}

void TDM2::DeleteAccount()
{
    if (!m_admin)
        throw db::DbError(QStringLiteral("Адміністрування не відкрито"));
    DataSet &account = *TbAccess;
    if (!account.isActive() || account.isEmpty())
        return;
    const QString login = account.fieldByName(kLogin).asString().trimmed().toLower();
    const int id = account.fieldByName(kAccessKey).asInteger();

    db::Connection &c = *m_admin;
    const db::SqlDialect &dialect = c.dialect();
    db::Transaction transaction(c);
    c.lockForNumbering(QStringLiteral("Access"));
    // Tested against the row's current status and role, where SaveAccount uses the old ones.
    if (account.fieldByName(kStatus).asInteger() == 1 && GroupHoldsAdministration(account.fieldByName(kRole).asInteger())
        && !OtherActiveAdministratorExists(id))
        throw db::DbError(lastAdministratorText());
    // An account with no matching engine login is still removed from the register.
    if (!login.isEmpty() && dialect.loginExists(c, login))
        dialect.dropLogin(c, login);
    if (AfterLoginStatements)
        AfterLoginStatements();
    account.remove();
    transaction.commit();
}
