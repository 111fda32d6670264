#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace db {
class Connection;
}
namespace ds {
class DataSet;
}

// Which column of which table holds a value of a reference table. A reference row still used
// this way cannot be deleted: it would leave the users' records pointing at nothing. Detail rows
// that the data modules delete with their master (the links of a land-use kind, the rules of a
// group, the staff and accounts of a firm) are not listed: their masters delete them.
struct RowReference {
    const char *table;              // the table that uses the row
    const char *column;             // its column holding the value
    const char *referencedTable;    // the reference table
    const char *referencedColumn;   // the value's column there (mostly its key)
    const char *usedBy;             // what uses it, as the message names it
    bool keyOnly = false;           // only a change of the referenced value is refused, not a delete
};

const std::vector<RowReference> &RowReferences();

// The register's own records that other rows of the register name by their key: an invoice by
// its parcels, subjects of right, work progress, visits, documents, estimate sections and
// payment links, a payment order by its links, a tax invoice by its links, an estimate section
// by its parameters and values, a parcel by the work progress and subjects of right on it. The
// program never changes such a key, and its deletes take the naming rows away first (the
// cascades of the register's events), so the program itself never meets these references: only
// the server counts them, refusing a key change while rows name the row, and a delete from
// outside the program that would leave them naming nothing. A row that the program's delete of
// the record leaves as it is (work progress naming a deleted parcel) only keeps the key from
// changing (keyOnly).
const std::vector<RowReference> &RegisterRowReferences();

// Writes both lists above into the catalog's table zov_reference, from which the server's own
// refusal of such deletes and key changes counts the same references (for engines whose
// catalogs hold rights; run by the catalog's owner before the rights script).
void StoreReferencesInCatalog(db::Connection &connection);

// Throws ds::DataSetError naming what uses the current row of `set` when anything does.
void RefuseDeleteOfUsedRow(db::Connection &connection, const ds::DataSet &set);

// Locks, until the transaction ends, every person, firm, bank and decision that the current
// record of `set` newly links to (the values of its reference columns set or changed), so that no other workstation can delete
// it meanwhile; throws ds::DataSetError when another workstation is deleting such a row. The delete side locks the row
// before it counts its uses, so the check and the delete are one unit against a linking post.
void KeepLinkedRows(db::Connection &connection, const ds::DataSet &set);

// The four levels of the territorial directory. A level's row is in use while a row of the level
// below names it, or while a KOATUU code (of a person, firm, street or decision) begins with the
// digits that name it: deleting it would leave those codes naming nothing.
enum class TerritoryLevel { Area, Region, Advice, Place };

// The digits with which every KOATUU code inside the current row of `set` (a row of Area,
// Region, Advice or Place) begins: "05", "05123", "05123456" (a council), "0512345601".
QString TerritoryCodePrefix(TerritoryLevel level, const ds::DataSet &set);

// Throws ds::DataSetError naming the lower levels and the records whose codes still use the
// current row of `set`.
void RefuseDeleteOfUsedTerritory(db::Connection &connection, TerritoryLevel level, const ds::DataSet &set);

// Puts the refusal in front of the own before-delete event of every data set of a module that
// stands on a reference table, and KeepLinkedRows after the own before-post event of every data
// set that stands on a table linking to one; call once the module's events are attached.
void GuardReferencedRows(db::Connection &connection, const std::vector<std::unique_ptr<ds::DataSet>> &dataSets);
