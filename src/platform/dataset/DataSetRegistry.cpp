/*
 * Keeps one shared table of data sets under lower-cased names so that lookups ignore case. Entries
 * are keyed "module.name". Report names map separately to a data set and to the spelling they were
 * given. add and addReportName fill the tables, find and findReport read them, and removeModule
 * drops a module's entries together with the report names that point at the same data sets. Data
 * sets are held through QPointer, so a destroyed one reads as null; find, reportNames and entries
 * then skip it.
 */
#include "DataSetRegistry.h"

#include "dataset/DataSet.h"

namespace ds {

DataSetRegistry &DataSetRegistry::instance()
{
    // A function-local static is built on the first call and shared by every later one; C++ makes
    // its construction thread-safe.
    static DataSetRegistry registry;
    return registry;
}

void DataSetRegistry::add(const QString &module, const QString &name, DataSetKind kind, DataSet *dataSet)
{
    // insert replaces any entry under the same lower-cased key, so "DM1.QbAgreement" added after
    // "dm1.qbagreement" overwrites it, and the Entry keeps the newer spelling.
    m_entries.insert(module.toLower() + QLatin1Char('.') + name.toLower(), Entry{module, name, kind, dataSet});
}

void DataSetRegistry::addReportName(const QString &reportName, DataSet *dataSet)
{
    m_reports.insert(reportName.toLower(), dataSet);
    // The spelling is kept apart from the pointer so that reportNames can list a name as it was
    // last given, not lower-cased.
    m_reportSpelling.insert(reportName.toLower(), reportName);
}

void DataSetRegistry::removeModule(const QString &module)
{
    // The trailing dot keeps module "dm1" from also removing keys such as "dm10.x".
    const QString prefix = module.toLower() + QLatin1Char('.');
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it.key().startsWith(prefix)) {
            // A data set already destroyed reads as null here, and then no report names are
            // removed for it.
            DataSet *ds = it->dataSet;
            for (auto r = m_reports.begin(); r != m_reports.end();)
                r = (ds && r.value() == ds) ? m_reports.erase(r) : std::next(r);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

void DataSetRegistry::clear()
{
    m_entries.clear();
    m_reports.clear();
    m_reportSpelling.clear();
}

const DataSetRegistry::Entry *DataSetRegistry::find(const QString &qualifiedName) const
{
    const auto it = m_entries.constFind(qualifiedName.toLower());
    // A key that exists but whose data set was destroyed counts as not found.
    if (it == m_entries.constEnd() || !it->dataSet)
        return nullptr;
    return &*it;
}

const DataSetRegistry::Entry *DataSetRegistry::find(const QString &module, const QString &name) const
{
    // Lower-casing happens in the single-string overload, so module and name may come in any case.
    return find(module + QLatin1Char('.') + name);
}

DataSet *DataSetRegistry::findReport(const QString &reportName) const
{
    // Null both for an unknown name and for a data set that has been destroyed.
    return m_reports.value(reportName.toLower());
}

QStringList DataSetRegistry::reportNames() const
{
    QStringList out;
    // Report names whose data set is gone are left out; the rest are sorted without regard to
    // case.
    for (auto it = m_reports.begin(); it != m_reports.end(); ++it)
        if (it.value())
            out << m_reportSpelling.value(it.key());
    out.sort(Qt::CaseInsensitive);
    return out;
}

QList<DataSetRegistry::Entry> DataSetRegistry::entries(const QString &module) const
{
    QList<Entry> out;
    // An empty module returns the entries of every module; the order follows the hash, not
    // insertion.
    for (const Entry &e : m_entries)
        if (e.dataSet && (module.isEmpty() || e.module.compare(module, Qt::CaseInsensitive) == 0))
            out << e;
    return out;
}

}  // namespace ds
