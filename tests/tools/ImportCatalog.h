#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "excel/Workbook.h"

// For the programs around the Excel import that run outside the test executables (the worker
// the crash test kills, the benchmark): the business modules on an embedded catalog file, and
// invoice sheets in the import's layout.
namespace importtools {

// TDM2 and TDM1 as start-up leaves them, logged in as "sa" with every right, on the catalog
// file (created with every table on first use). The settings live in a temporary folder with
// the usual numbering options.
class ImportCatalog {
public:
    ImportCatalog(const QString &catalogFile, const QString &sourceDir);
    ~ImportCatalog();

    TDM2 &dm2() { return *m_dm2; }
    TDM1 &dm1() { return *m_dm1; }

private:
    QTemporaryDir m_work;
    std::unique_ptr<TDM2> m_dm2;
    std::unique_ptr<TDM1> m_dm1;
};

// `rows` data rows after a header, invoice numbers "K-<first>", "K-<first+1>", ...: every third
// row a firm customer with its representative, the others persons; every customer new.
excel::Sheet invoiceSheet(int rows, int first = 1);

}  // namespace importtools
