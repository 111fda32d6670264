/*
 * Keeps two fixed lists of column references, each naming a column, the table and column it points
 * to, and a label for messages, and uses the first list to guard rows. GuardReferencedRows wraps
 * the beforePost handler of data sets on a linking table with KeepLinkedRows, and the beforeDelete
 * handler of sets on a referenced table with RefuseDeleteOfUsedRow, which locks the row, counts
 * its uses and refuses the delete when any exist. RefuseDeleteOfUsedTerritory does the same for
 * areas, districts, councils and settlements by matching code prefixes. StoreReferencesInCatalog
 * writes both lists into the zov_reference table in one transaction.
 */
#include "data/references/RowReferences.h"

#include <QSqlQuery>
#include <QStringList>

#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/dialect/SqlDialect.h"

namespace {

// The table a data set writes, without the owner prefix some of them carry ("dbo.Region").
QString tableOf(const ds::DataSet &set)
{
    // Falls back to the update table for SQL sets; for example "dbo.Region" gives "Region", and
    // "EventUser" stays as it is.
    QString table = set.tableName().isEmpty() ? set.updateTable() : set.tableName();
    const int dot = table.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? table.mid(dot + 1) : table;
}

bool isReferenced(const QString &table)
{
    // Case-insensitive linear scan of the list for a table that other rows point to.
    for (const RowReference &r : RowReferences())
        if (table.compare(QLatin1String(r.referencedTable), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Same scan on the other side: a table holding a column that points elsewhere.
bool isLinking(const QString &table)
{
    for (const RowReference &r : RowReferences())
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

const std::vector<RowReference> &RowReferences()
{
    // Built once on the first call. Each entry is table, column, referenced table, referenced
    // column and message label. Labels repeat across entries of one table so that counts can be
    // summed under one label. The two TypePlace entries point at NameSmall, so a use is counted by
    // the short name, not by a key.
    static const std::vector<RowReference> references{
        {"People", "ID_TypeDoc", "TypeDoc", "ID_TypeDoc", "особи"},
        {"Firm", "ID_TypeDoc", "TypeDoc", "ID_TypeDoc", "організації"},
        {"People", "ID_Country", "Country", "ID_Country", "особи"},
        {"Working", "ID_TypeWorking", "TypeWorking", "ID_TypeWorking", "співробітники організацій"},
        {"Working", "ID_TypeActivity", "TypeActivity", "ID_TypeActivity", "співробітники організацій"},
        {"Firm", "ID_TypeFirm", "TypeFirm", "ID_TypeFirm", "організації"},
        {"TypeDec", "ID_TypeOrg", "TypeOrg", "ID_TypeOrg", "види підстав набуття права"},
        {"Decision", "ID_Typeorgan", "TypeDec", "ID_TypeDec", "правовстановлюючі рішення"},
        {"AgrUser", "ID_TypePerson", "TypePerson", "ID_TypePerson", "суб'єкти права угод"},
        {"AgrUser", "ID_TypeOwner", "TypeOwner", "ID_TypeOwner", "суб'єкти права угод"},
        {"AgrDoc", "ID_TypeBlank", "TypeBlank", "ID_TypeBlank", "документи угод"},
        {"ListDocLnk", "ID_TypeBlank", "TypeBlank", "ID_TypeBlank", "шаблони комплектів документів"},
        {"Street", "ID_TypeStreet", "TypeStreet", "ID_TypeStreet", "вулиці"},
        {"Advice", "ID_TypePlace", "TypePlace", "NameSmall", "сільські (селищні, міські) ради"},
        {"Place", "ID_TypePlace", "TypePlace", "NameSmall", "населені пункти"},
        {"Agreement", "ID_TypeAgrState", "TypeAgrState", "ID_TypeAgrState", "рахунки та угоди"},
        {"AgrService", "ID_TypeWork", "TypeWork", "ID_TypeWork", "хід робіт угод"},
        {"ListWorkLnk", "ID_TypeWork", "TypeWork", "ID_TypeWork", "шаблони графіків робіт"},
        {"Agreement", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement", "рахунки та угоди"},
        {"ListDoc", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement", "шаблони комплектів документів"},
        {"ListWork", "ID_TypeAgreement", "TypeAgreement", "ID_TypeAgreement", "шаблони графіків робіт"},
        {"AgrVisit", "ID_TypeVisit", "TypeVisit", "ID_TypeVisit", "візити угод"},
        {"AgrUser", "ID_Decision", "Decision", "ID_Decision", "суб'єкти права угод"},
        {"Region", "ID_Area", "Area", "ID_Area", "райони"},
        {"Place", "ID_Advice", "Advice", "ID_Code", "населені пункти"},
        {"Ksp", "ID_Advice", "Advice", "ID_Code", "КСП"},
        {"AgrObject", "ID_Uses", "Uses", "ID_Uses", "ділянки угод"},
        {"UsesLnk", "ID_TypeUses", "TypeUses", "ID_TypeUses", "види використання земель"},
        {"People", "ID_Street", "Street", "ID_Street", "особи"},
        {"Firm", "ID_Street", "Street", "ID_Street", "організації"},
        {"Access", "ID_Role", "Role", "ID_Role", "користувачі"},
        {"Access", "ID_Status", "TypeStatus", "ID_TypeStatus", "користувачі"},
        {"AgrPay", "ID_Bank", "Bank", "ID_Bank", "платіжні доручення"},
        {"BankScore", "ID_Bank", "Bank", "ID_Bank", "банківські рахунки"},
        // Persons and firms; a firm's own staff and accounts go with it and are not listed.
        {"Agreement", "Cust_People", "People", "ID_People", "рахунки та угоди"},
        {"Agreement", "Reg_People", "People", "ID_People", "рахунки та угоди"},
        {"Agreement", "Reg_Writeing", "People", "ID_People", "рахунки та угоди"},
        {"AgrUser", "ID_People", "People", "ID_People", "суб'єкти права угод"},
        {"AgrService", "ID_People", "People", "ID_People", "хід робіт угод"},
        {"AgrVisit", "Reg_People", "People", "ID_People", "візити угод"},
        {"AgrVisit", "Cust_People", "People", "ID_People", "візити угод"},
        {"AgrTax", "Reg_People", "People", "ID_People", "податкові накладні"},
        {"AgrTax", "Cust_People", "People", "ID_People", "податкові накладні"},
        {"AgrPay", "ID_People", "People", "ID_People", "платіжні доручення"},
        {"Decision", "ID_People", "People", "ID_People", "правовстановлюючі рішення"},
        {"Working", "ID_People", "People", "ID_People", "співробітники організацій"},
        {"Ksp", "People", "People", "ID_People", "КСП"},
        {"Ksp", "PeopleOut", "People", "ID_People", "КСП"},
        {"Area", "Rda_People", "People", "ID_People", "області"},
        {"Area", "Lnd_People", "People", "ID_People", "області"},
        {"Region", "Rda_People", "People", "ID_People", "райони"},
        {"Region", "Lnd_People", "People", "ID_People", "райони"},
        {"Region", "Cad_People", "People", "ID_People", "райони"},
        {"Region", "Med_People", "People", "ID_People", "райони"},
        {"Region", "Nat_People", "People", "ID_People", "райони"},
        {"Region", "Cul_People", "People", "ID_People", "райони"},
        {"Region", "Fin_People", "People", "ID_People", "райони"},
        {"Advice", "Rda_People", "People", "ID_People", "сільські (селищні, міські) ради"},
        {"Place", "Rda_People", "People", "ID_People", "населені пункти"},
        {"Agreement", "Reg_Firm", "Firm", "ID_Firm", "рахунки та угоди"},
        {"Agreement", "Cust_Firm", "Firm", "ID_Firm", "рахунки та угоди"},
        {"AgrUser", "ID_Firm", "Firm", "ID_Firm", "суб'єкти права угод"},
        {"AgrTax", "Reg_Firm", "Firm", "ID_Firm", "податкові накладні"},
        {"AgrTax", "Cust_Firm", "Firm", "ID_Firm", "податкові накладні"},
        {"AgrPay", "ID_Firm", "Firm", "ID_Firm", "платіжні доручення"},
        {"Decision", "ID_Firm", "Firm", "ID_Firm", "правовстановлюючі рішення"},
        {"Ksp", "ID_Firm", "Firm", "ID_Firm", "КСП"},
        {"Area", "Rda_Firm", "Firm", "ID_Firm", "області"},
        {"Area", "Lnd_Firm", "Firm", "ID_Firm", "області"},
        {"Region", "Rda_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Lnd_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Cad_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Med_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Nat_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Cul_Firm", "Firm", "ID_Firm", "райони"},
        {"Region", "Fin_Firm", "Firm", "ID_Firm", "райони"},
        {"Advice", "Rda_Firm", "Firm", "ID_Firm", "сільські (селищні, міські) ради"},
        {"Place", "Rda_Firm", "Firm", "ID_Firm", "населені пункти"},
    };
    return references;
}

const std::vector<RowReference> &RegisterRowReferences()
{
    // Same layout for the links among agreement records; in this file it is read only by
    // StoreReferencesInCatalog. The last two entries carry a keyOnly flag of true.
    static const std::vector<RowReference> references{
        {"AgrObject", "ID_Agreement", "Agreement", "ID_Agreement", "земельні ділянки"},
        {"AgrUser", "ID_Agreement", "Agreement", "ID_Agreement", "суб'єкти права"},
        {"AgrService", "ID_Agreement", "Agreement", "ID_Agreement", "хід виконання робіт"},
        {"AgrVisit", "ID_Agreement", "Agreement", "ID_Agreement", "візити"},
        {"AgrDoc", "ID_Agreement", "Agreement", "ID_Agreement", "документи"},
        {"CostLnk", "ID_Agreement", "Agreement", "ID_Agreement", "розділи кошторису"},
        {"AgrPayLnk", "ID_Agreement", "Agreement", "ID_Agreement", "оплати платіжними дорученнями"},
        {"AgrPayLnk", "ID_AgrPay", "AgrPay", "ID_AgrPay", "оплачені рахунки"},
        {"AgrTaxLnk", "ID_AgrPay", "AgrPay", "ID_AgrPay", "податкові накладні"},
        {"AgrTaxLnk", "ID_AgrTax", "AgrTax", "ID_AgrTax", "платіжні доручення податкової накладної"},
        {"CostParam", "ID_CostLnk", "CostLnk", "ID_CostLnk", "параметри кошторису"},
        {"CostValue", "ID_CostLnk", "CostLnk", "ID_CostLnk", "розрахунок кошторису"},
        {"AgrUser", "ID_AgrObject", "AgrObject", "ID_AgrObject", "суб'єкти права", true},
        {"AgrService", "ID_AgrObject", "AgrObject", "ID_AgrObject", "хід виконання робіт", true},
    };
    return references;
}

void StoreReferencesInCatalog(db::Connection &connection)
{
    // The lock, the schema change, the delete and every insert belong to this one transaction.
    connection.begin();
    try {
        // Two starts of the owner at once (two workstations) write the list one after the other.
        connection.lockForNumbering(QStringLiteral("zov_reference"));
        // Created only when missing: the owner of the tables need not own the schema, where
        // CREATE TABLE IF NOT EXISTS would ask for the right to create even when the table is there.
        if (!connection.tableExists(QStringLiteral("zov_reference")))
            connection.exec(QStringLiteral("CREATE TABLE zov_reference (ord INTEGER, tab TEXT, col TEXT, reftab TEXT, "
                                           "refcol TEXT, usedby TEXT, keyonly BOOLEAN)"));
        else if (!connection.columnExists(QStringLiteral("zov_reference"), QStringLiteral("keyonly")))
            connection.exec(QStringLiteral("ALTER TABLE zov_reference ADD keyonly BOOLEAN"));
        // The catalog is rewritten whole on each call, so it matches the two lists exactly; ord
        // runs 1, 2, 3 and so on over RowReferences first and then continues across
        // RegisterRowReferences.
        connection.exec(QStringLiteral("DELETE FROM zov_reference"));
        int ord = 0;
        for (const std::vector<RowReference> *list : {&RowReferences(), &RegisterRowReferences()})
            for (const RowReference &r : *list)
                connection.exec(QStringLiteral("INSERT INTO zov_reference (ord, tab, col, reftab, refcol, usedby, keyonly) "
                                               "VALUES (:ord, :tab, :col, :reftab, :refcol, :usedby, :keyonly)"),
                                {{QStringLiteral("ord"), ++ord},
                                 {QStringLiteral("tab"), QString::fromLatin1(r.table)},
                                 {QStringLiteral("col"), QString::fromLatin1(r.column)},
                                 {QStringLiteral("reftab"), QString::fromLatin1(r.referencedTable)},
                                 {QStringLiteral("refcol"), QString::fromLatin1(r.referencedColumn)},
                                 {QStringLiteral("usedby"), QString::fromUtf8(r.usedBy)},
                                 {QStringLiteral("keyonly"), r.keyOnly}});
        connection.commit();
    } catch (...) {
        // Any failure undoes the whole rewrite, and the exception passes on to the caller.
        connection.rollback();
        throw;
    }
}

namespace {

// Throws a DataSetError listing every use, joined with ", "; it never returns.
[[noreturn]] void refuseDelete(const QStringList &uses)
{
    throw ds::DataSetError(QStringLiteral("Запис не можна видалити: його використовують %1.\n"
                                          "Спочатку змініть або видаліть ці записи.")
                               .arg(uses.join(QStringLiteral(", "))));
}

// Formats one use as its label followed by its count in parentheses.
QString use(const char *usedBy, qlonglong count)
{
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(usedBy)).arg(count);
}

// Zero-pads an integer field, for example 5 at width 2 gives "05" and 7 at width 3 gives "007".
QString padded(const ds::DataSet &set, const char *field, int width)
{
    return QStringLiteral("%1").arg(set.fieldByName(QLatin1String(field)).asInteger(), width, 10, QLatin1Char('0'));
}

// The records that keep a KOATUU code, and what the message calls them.
struct CodeUser {
    const char *table;
    const char *usedBy;
};
// Each table named here must have an ID_Kuatu column, because the count query uses it.
const CodeUser kCodeUsers[] = {
    {"People", "особи"},
    {"Firm", "організації"},
    {"Street", "вулиці"},
    {"Decision", "правовстановлюючі рішення"},
};

}  // namespace

// With area 5, district 12 and council 34500, Area gives "05", Region "05012", Advice "05012345",
// and for settlement 34512, Place gives "0501234512".
QString TerritoryCodePrefix(TerritoryLevel level, const ds::DataSet &set)
{
    QString prefix = padded(set, "ID_Area", 2);
    if (level == TerritoryLevel::Area)
        return prefix;
    prefix += padded(set, "ID_Region", 3);
    switch (level) {
    case TerritoryLevel::Area:
    case TerritoryLevel::Region:
        return prefix;
    case TerritoryLevel::Advice:
        // A council's number ends in "00"; its settlements share its first three digits.
        return prefix + padded(set, "ID_Advice", 5).left(3);
    case TerritoryLevel::Place:
        return prefix + padded(set, "ID_Place", 5);
    }
    return prefix;
}

void RefuseDeleteOfUsedTerritory(db::Connection &connection, TerritoryLevel level, const ds::DataSet &set)
{
    // An inactive set or one without rows has no current row to check.
    if (!set.isActive() || set.isEmpty())
        return;
    QStringList uses;
    // Councils are found by area and district together, which the one-column list cannot say.
    if (level == TerritoryLevel::Region && connection.tableExists(QStringLiteral("Advice"))) {
        const qlonglong councils =
            connection
                .scalar(QStringLiteral("Select Count(*) From Advice Where ID_Area = :Area And ID_Region = :Region"),
                        {{QStringLiteral("Area"), set.fieldByName(QStringLiteral("ID_Area")).value()},
                         {QStringLiteral("Region"), set.fieldByName(QStringLiteral("ID_Region")).value()}})
                .toLongLong();
        if (councils > 0)
            uses << use("сільські (селищні, міські) ради", councils);
    }
    // A trailing % turns the prefix into a LIKE pattern, so "05012%" matches every code within
    // district 12 of area 5.
    const QString pattern = TerritoryCodePrefix(level, set) + QLatin1Char('%');
    for (const CodeUser &u : kCodeUsers) {
        // A table missing from this database is skipped rather than counted.
        if (!connection.tableExists(QLatin1String(u.table)))
            continue;
        const qlonglong count = connection
                                    .scalar(QStringLiteral("Select Count(*) From %1 Where ID_Kuatu Like :Code")
                                                .arg(QLatin1String(u.table)),
                                            {{QStringLiteral("Code"), pattern}})
                                    .toLongLong();
        if (count > 0)
            uses << use(u.usedBy, count);
    }
    // The message lists the councils first, then the code tables in the order of kCodeUsers.
    if (!uses.isEmpty())
        refuseDelete(uses);
}

namespace {

// A value that names a row: empty texts and keys of 0 or below name none.
bool namesARow(const QVariant &value)
{
    // Null and invalid values name no row; for example 0, -3 and "  " give false, while 7 and "ab"
    // give true.
    if (value.isNull() || !value.isValid())
        return false;
    bool number = false;
    const qlonglong n = value.toLongLong(&number);
    return number ? n > 0 : !value.toString().trimmed().isEmpty();
}

// Locks the rows of `table` whose `column` equals `value` for the rest of the transaction;
// answers whether there is one. Names come from the list of references, never from outside.
bool lockRows(db::Connection &connection, const QString &table, const QString &column, const QVariant &value,
              db::SqlDialect::RowLock lock)
{
    // Builds SELECT 1 on quoted names, adds the dialect's row-lock clause and binds the value as a
    // parameter; it answers true when a row comes back.
    const db::SqlDialect &d = connection.dialect();
    return !connection
                .firstRowValues(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :Value")
                                    .arg(d.quoteIdentifier(table), d.quoteIdentifier(column))
                                    + d.rowLockClause(lock),
                                {{QStringLiteral("Value"), value}})
                .isEmpty();
}

}  // namespace

// Runs before a row is saved and locks each row it newly points to in People, Firm, Bank or
// Decision, so a concurrent delete cannot remove that row before the save commits.
void KeepLinkedRows(db::Connection &connection, const ds::DataSet &set)
{
    // Where the engine serialises writers, the deleting side holds the writer lock while it
    // checks and deletes, and nothing can link in between.
    if (connection.dialect().rowLockClause(db::SqlDialect::RowLock::KeepFromDelete).isEmpty())
        return;
    // The records users pick from their lists and delete from them; the kinds and codes of the
    // reference lists are also named by values no list row stands for (a status, a kind of 0).
    static const QStringList records = {QStringLiteral("People"), QStringLiteral("Firm"), QStringLiteral("Bank"),
                                        QStringLiteral("Decision")};
    // Matched against the table column of each entry, case-insensitively and without an owner
    // prefix.
    const QString table = tableOf(set);
    for (const RowReference &r : RowReferences()) {
        if (table.compare(QLatin1String(r.table), Qt::CaseInsensitive) != 0
            || !records.contains(QLatin1String(r.referencedTable), Qt::CaseInsensitive))
            continue;
        const ds::Field *f = set.findField(QLatin1String(r.column));
        // Calculated and other non-data fields, and values that name no row, need no lock.
        if (!f || f->kind() != ds::FieldKind::Data || !namesARow(f->value()))
            continue;
        // On an edit an unchanged link was checked when it was set; an inserted row checks every
        // link it has.
        if (set.state() == ds::State::Edit && f->oldValue() == f->value())
            continue;
        if (!connection.tableExists(QLatin1String(r.referencedTable)))
            continue;
        // A row that another workstation is deleting (it holds the row while it counts the
        // uses) is not waited for: the link is refused. A row that is simply not there (links
        // kept from earlier versions) is not this check's business.
        // A row this transaction inserted or has already kept is nobody else's to delete (an
        // import links each new customer two or three times).
        if (connection.holdsRow(QLatin1String(r.referencedTable), QLatin1String(r.referencedColumn), f->value()))
            continue;
        try {
            // The row is noted as held only when it was found, so a missing row is looked up again
            // on the next save.
            if (lockRows(connection, QLatin1String(r.referencedTable), QLatin1String(r.referencedColumn), f->value(),
                         db::SqlDialect::RowLock::KeepFromDelete))
                connection.noteRowHeld(QLatin1String(r.referencedTable), QLatin1String(r.referencedColumn),
                                       f->value());
        } catch (const db::DbError &e) {
            // Any other failure (a lost connection, a refused right) keeps its own message.
            if (e.violation().kind != db::Violation::RowLocked)
                throw;
            // A lock conflict becomes a message naming the field by its display label and asking
            // the user to pick the value again.
            throw ds::DataSetError(QStringLiteral("Запис не можна зберегти: значення поля \"%1\" саме видаляє або "
                                                  "змінює інший користувач.\n"
                                                  "Виберіть значення знову.")
                                       .arg(f->displayLabel()));
        }
    }
}

// Runs before a row is deleted: it locks the row under every key the references point at, counts
// the uses in each linking table, and throws when any exist.
void RefuseDeleteOfUsedRow(db::Connection &connection, const ds::DataSet &set)
{
    if (!set.isActive() || set.isEmpty())
        return;
    const QString table = tableOf(set);
    // The row is locked before anything is counted: a workstation that links to it meanwhile
    // either has committed (and is counted) or waits until the row is gone (and is refused).
    QStringList locked;
    // One lock per distinct key column: People is named by many entries but only through
    // ID_People, so it is locked once.
    for (const RowReference &r : RowReferences()) {
        if (table.compare(QLatin1String(r.referencedTable), Qt::CaseInsensitive) != 0
            || locked.contains(QLatin1String(r.referencedColumn), Qt::CaseInsensitive))
            continue;
        const ds::Field *key = set.findField(QLatin1String(r.referencedColumn));
        if (!key || key->isNull())
            continue;
        // The result is not needed here; only the lock matters.
        lockRows(connection, table, QLatin1String(r.referencedColumn), key->value(),
                 db::SqlDialect::RowLock::ForDelete);
        locked << QLatin1String(r.referencedColumn);
    }
    std::vector<std::pair<const char *, qlonglong>> counts;
    // Second pass over the same entries: each use is counted, and the linking tables this database
    // lacks are skipped.
    for (const RowReference &r : RowReferences()) {
        if (table.compare(QLatin1String(r.referencedTable), Qt::CaseInsensitive) != 0)
            continue;
        const ds::Field *key = set.findField(QLatin1String(r.referencedColumn));
        if (!key || key->isNull() || !connection.tableExists(QLatin1String(r.table)))
            continue;
        // Table and column names come from the list above, never from outside.
        const qlonglong count = connection
                                    .scalar(QStringLiteral("Select Count(*) From %1 Where %2 = :Value")
                                                .arg(QLatin1String(r.table), QLatin1String(r.column)),
                                            {{QStringLiteral("Value"), key->value()}})
                                    .toLongLong();
        // Only entries with at least one use get a place in counts.
        if (count > 0)
            counts.emplace_back(r.usedBy, count);
    }
    // Several columns of one table (the customer and the performer of an agreement) count once.
    QStringList uses;
    // With Cust_People at 2 and Reg_People at 1, both under the agreements label, the message
    // shows that label once with 3; later duplicates are marked by a null label and skipped.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (!counts[i].first)
            continue;
        qlonglong total = counts[i].second;
        for (std::size_t j = i + 1; j < counts.size(); ++j)
            if (counts[j].first && qstrcmp(counts[j].first, counts[i].first) == 0) {
                total += counts[j].second;
                counts[j].first = nullptr;
            }
        uses << use(counts[i].first, total);
    }
    if (!uses.isEmpty())
        refuseDelete(uses);
}

// Each call wraps the handlers as they stand, so a second call would add a second layer. The
// handlers keep connection by reference, so it must outlive these data sets.
void GuardReferencedRows(db::Connection &connection, const std::vector<std::unique_ptr<ds::DataSet>> &dataSets)
{
    for (const auto &set : dataSets) {
        if (isLinking(tableOf(*set))) {
            ds::DataSet::Event own = set->beforePost;
            // The set's own handler runs first, so values it sets are the ones checked.
            set->beforePost = [&connection, own](ds::DataSet &s) {
                if (own)
                    own(s);
                KeepLinkedRows(connection, s);
            };
        }
        // A set on both sides of a link, such as People, gets both wrappers.
        if (!isReferenced(tableOf(*set)))
            continue;
        ds::DataSet::Event own = set->beforeDelete;
        // The check runs before the set's own handler, so that handler is reached only when the
        // row has no uses.
        set->beforeDelete = [&connection, own](ds::DataSet &s) {
            RefuseDeleteOfUsedRow(connection, s);
            if (own)
                own(s);
        };
    }
}
