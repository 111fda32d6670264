/*
 * Builds the nine read-only data sets that read a price book's Paradox files through one shared
 * backend. It keeps them in a single instance that DM5 creates on first use, under the application
 * object. The constructor registers each set with its file, its order and the columns the exchange
 * searches by, and links the detail tables to their masters. Every folder operation first closes
 * all sets and then repoints the backend at the folder. Opening checks the columns of all nine
 * tables before any set opens, so a missing table or column leaves every set closed.
 */
#include "data/pricebook/PriceBookTables.h"

#include <QCoreApplication>

#include "dataset/DataSetError.h"
#include "paradox/ParadoxBackend.h"

using ds::DataSet;

namespace {

// Cleared by the destructor, so after the instance is destroyed the next DM5 call builds a new
// one.
TDM5 *g_dm5 = nullptr;

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

}  // namespace

TDM5 *DM5()
{
    if (!g_dm5)
        g_dm5 = new TDM5(qApp);
    return g_dm5;
}

DataSet *TDM5::make(const QString &name, const QString &file, const QString &order, const QStringList &keys)
{
    auto set = std::make_unique<DataSet>(name, this);
    set->setBackend(m_backend);
    set->setTable(file, order);
    set->setReadOnly(true);   // an export writes whole tables through the backend
    DataSet *raw = set.get();
    // m_sets and m_required grow together, so index i of one always matches index i of the other,
    // which CheckPriceBook relies on. The returned raw pointer stays valid while this object owns
    // the set.
    m_sets.push_back(std::move(set));
    m_required.push_back(keys);
    return raw;
}

TDM5::TDM5(QObject *parent) : QObject(parent), m_backend(std::make_shared<px::ParadoxBackend>())
{
    const QString section = s("ID_ServiceList");
    TbService = make(s("TbService"), s("Service.db"), s("Date"), {s("ID_Service")});
    TbServiceList = make(s("TbServiceList"), s("ServiceList.db"), section, {section, s("Note")});
    TbSrvCat = make(s("TbSrvCat"), s("ServiceCat.db"), s("ID_ServiceList;Number"), {s("ID_ServiceCat"), section});
    TbSrvCat->setMaster(TbServiceList, section);
    TbSrvParam = make(s("TbSrvParam"), s("ServiceParam.DB"), section, {s("ID_ServiceParam"), section});
    TbSrvParam->setMaster(TbServiceList, section);
    TbSrvTable = make(s("TbSrvTable"), s("ServiceTbl.db"), s("ID_ServiceList;Number"), {s("ID_ServiceTbl"), section});
    TbSrvTable->setMaster(TbServiceList, section);
    TbSrvNote = make(s("TbSrvNote"), s("ServiceNote.DB"), s("ID_ServiceList;Number"), {s("ID_ServiceNote"), section});
    TbSrvNote->setMaster(TbServiceList, section);
    TbTypeParameter = make(s("TbTypeParameter"), s("TypeParameter.db"), s("Name"), {s("ID_TypeParameter"), s("Name")});
    // The template's key travels in a column spelt "ID_ListServive"; its items carry it in their
    // ID_ListService.
    TbListService = make(s("TbListService"), s("ListService.DB"), QString(), {s("Name"), s("ID_ListServive")});
    TbListServiceLnk = make(s("TbListServiceLnk"), s("ListServiceLnk.db"), s("ID_ListService;Number"),
                            {s("ID_ListService"), section});
    TbListServiceLnk->setMaster(TbListService, {{s("ID_ListService"), s("ID_ListServive")}});
}

TDM5::~TDM5()
{
    if (g_dm5 == this)
        g_dm5 = nullptr;
}

QList<DataSet *> TDM5::tables() const
{
    QList<DataSet *> out;
    for (const auto &set : m_sets)
        out << set.get();
    return out;
}

void TDM5::pointAt(const QString &folder)
{
    ClosePriceBook();
    m_backend->setFolder(folder);
}

void TDM5::CheckPriceBook(const QString &folder)
{
    pointAt(folder);
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        const QString table = m_sets[i]->tableName();
        const QStringList columns = m_backend->tableColumns(table);
        // The comparison ignores case, so a file column spelt id_service satisfies ID_Service; the
        // first missing key throws and the remaining tables go unchecked.
        for (const QString &key : m_required[i])
            if (!columns.contains(key, Qt::CaseInsensitive))
                throw ds::DataSetError(s("Таблиця \"%1\" збірника цін не має поля \"%2\"").arg(table, key));
    }
}

void TDM5::EmptyPriceBook(const QString &folder)
{
    pointAt(folder);
    for (const auto &set : m_sets)
        m_backend->emptyTable(set->tableName());
}

void TDM5::OpenPriceBook(const QString &folder)
{
    CheckPriceBook(folder);
    for (const auto &set : m_sets)
        set->open();
}

void TDM5::ClosePriceBook()
{
    for (const auto &set : m_sets)
        set->close();
}
