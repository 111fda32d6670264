#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "dataset/DataSet.h"

namespace px {
class ParadoxBackend;
}

// TDM5, the price book's tables.
// The nine Paradox tables of a price book: a folder of files through which the price catalog,
// the parameter kinds and the estimate templates travel between installations. The tables
// declare no fields: their columns are whatever the files hold. The program creates no price
// book; the nine files must exist in the folder.
class TDM5 : public QObject {
    Q_OBJECT
public:
    explicit TDM5(QObject *parent = nullptr);
    ~TDM5() override;

    ds::DataSet *TbService = nullptr, *TbServiceList = nullptr, *TbSrvCat = nullptr, *TbSrvParam = nullptr,
                *TbSrvTable = nullptr, *TbSrvNote = nullptr, *TbTypeParameter = nullptr, *TbListService = nullptr,
                *TbListServiceLnk = nullptr;

    // Empties the nine tables in their order, each under exclusive use; a table that is missing
    // or held by another program stops it with a message naming the table (the tables before
    // it stay empty). The tables stay closed.
    void EmptyPriceBook(const QString &folder);
    // Opens the nine tables in their order after checking that each holds the columns the
    // exchange searches by; a missing table or column fails with a message naming it.
    void OpenPriceBook(const QString &folder);
    void ClosePriceBook();
    // Checks the tables and their key columns without opening them.
    void CheckPriceBook(const QString &folder);

    px::ParadoxBackend &backend() const { return *m_backend; }
    // The file each data set reads, in the exchange's order.
    QList<ds::DataSet *> tables() const;

private:
    ds::DataSet *make(const QString &name, const QString &file, const QString &order, const QStringList &keys);
    void pointAt(const QString &folder);

    std::shared_ptr<px::ParadoxBackend> m_backend;
    std::vector<std::unique_ptr<ds::DataSet>> m_sets;
    std::vector<QStringList> m_required;   // per table: the columns the exchange searches by
};

// The single instance, created on first use.
TDM5 *DM5();
