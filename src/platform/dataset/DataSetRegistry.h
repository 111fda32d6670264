#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

namespace ds {

class DataSet;

// The kind of component a data set stands in for; report scripts treat the kinds differently.
// `Table` and `Query` work through the first connection (the one whose tables carry the owner
// prefix); the others through the second, as ADO components did.
enum class DataSetKind { Table, Query, AdoTable, AdoQuery, AdoDataSet };

// Data sets by name, so report templates and scripts can reach them: "dm1.QbAgreement" by module
// prefix and component name, and report names such as "fbAgreement". Names compare without
// regard to case.
class DataSetRegistry {
public:
    struct Entry {
        QString module;        // "dm1", "dm2", "dm4"
        QString name;          // "QbAgreement"
        DataSetKind kind = DataSetKind::Table;
        QPointer<DataSet> dataSet;
    };

    static DataSetRegistry &instance();

    void add(const QString &module, const QString &name, DataSetKind kind, DataSet *dataSet);
    void addReportName(const QString &reportName, DataSet *dataSet);
    void removeModule(const QString &module);
    void clear();

    // "dm1.QbAgreement" (module prefix and name); nullptr when nothing has that name.
    const Entry *find(const QString &qualifiedName) const;
    const Entry *find(const QString &module, const QString &name) const;
    DataSet *findReport(const QString &reportName) const;
    QStringList reportNames() const;
    QList<Entry> entries(const QString &module = {}) const;

private:
    QHash<QString, Entry> m_entries;                 // "dm1.qbagreement"
    QHash<QString, QPointer<DataSet>> m_reports;     // "fbagreement"
    QHash<QString, QString> m_reportSpelling;
};

}  // namespace ds
