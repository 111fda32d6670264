/*
 * Sets up the business modules on an embedded catalog file for tools that run outside the test
 * executables. The constructor points the registry at a temporary folder and writes the numbering
 * settings there. It links "Sql" to the repository's scripts, builds TDM2 without its start-up and
 * opens the catalog, and publishes TDM2 through setDM2 before upgrading the tables. Only then does
 * it build TDM1 on TDM2 and publish it. The destructor clears and frees both in the reverse order.
 * invoiceSheet produces sheets in the Excel import's column layout.
 */
#include "ImportCatalog.h"

#include <QFile>

#include "core/ZovFunctions.h"
#include "platform/registry/Registry.h"

namespace importtools {

ImportCatalog::ImportCatalog(const QString &catalogFile, const QString &sourceDir)
{
    // Set first, so the RegWriteString calls below land in the temporary folder rather than the
    // real settings.
    platform::Registry::setBaseDir(m_work.path());
    const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
    for (const char *name : {"VariantNumber", "FormatScore", "SplitNumber"})
        RegWriteString(HKEY_LOCAL_MACHINE, key, QLatin1String(name), QStringLiteral("1"));
    RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("UniqueCode"), QStringLiteral("00"));
    // The working folder's "Sql" is the repository's scripts.
    QFile::link(sourceDir + QStringLiteral("/sql"), m_work.filePath(QStringLiteral("Sql")));

    m_dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
    m_dm2->WorkDir = m_work.path();
    m_dm2->UserName = QStringLiteral("sa");
    db::ConnectParams params;
    params.catalogFile = catalogFile;
    m_dm2->connection().open(params);
    m_dm2->StoredVersion = QStringLiteral("2.0.1.2");
    // Published before the upgrade and before TDM1 is constructed on top of TDM2.
    setDM2(m_dm2.get());
    m_dm2->UpgradeAndOpenTables();
    m_dm1 = std::make_unique<TDM1>(*m_dm2, TDM1::NoStartup{});
    m_dm1->DataModuleCreate();
    // Grants every right, as if logged in as "sa".
    m_dm1->Rights.fill(true);
    setDM1(m_dm1.get());
}

ImportCatalog::~ImportCatalog()
{
    // Each global is cleared before its module is freed, and TDM1 goes before the TDM2 it was
    // built on.
    setDM1(nullptr);
    m_dm1.reset();
    setDM2(nullptr);
    m_dm2.reset();
    platform::Registry::setBaseDir(QString());
}

excel::Sheet invoiceSheet(int rows, int first)
{
    using excel::Cell;
    using excel::CellType;
    const auto text = [](const QString &t) { return Cell{CellType::Text, t}; };
    const auto number = [](double n) { return Cell{CellType::Number, n}; };
    excel::Sheet sheet;
    QList<Cell> header;
    // A header of 17 cells, "Колонка 1" to "Колонка 17", matching the 17 cells of every data row.
    for (int c = 1; c <= 17; ++c)
        header.append(text(QStringLiteral("Колонка %1").arg(c)));
    sheet.appendRow(header);
    for (int i = first; i < first + rows; ++i) {
        // Only every third number is a firm. With first 1 and rows 3, row 3 is a firm and rows 1
        // and 2 leave the four firm cells empty.
        const bool firm = i % 3 == 0;
        const QString n = QString::number(i);
        // The day runs 1 + i % 28, so i = 28 gives day 1. The last text pads i to four digits, so
        // i = 7 ends in ":0007".
        sheet.appendRow({text(QStringLiteral("K-") + n), text(QStringLiteral("%1 березня 2009").arg(1 + i % 28)),
                           firm ? text(QStringLiteral("ТОВ Ділянка ") + n) : Cell{},
                           firm ? text(QString::number(30000000 + i)) : Cell{},
                           firm ? text(QString::number(100000000000LL + i)) : Cell{},
                           firm ? text(QStringLiteral("Директор")) : Cell{},
                           text(QStringLiteral("Замовник Номер ") + n), text(QString::number(2000000000LL + i)),
                           text(QStringLiteral("м. Житомир, вул. Київська, ") + n), text(QStringLiteral("0412 ") + n),
                           number(1000 + i), number(200), text(QStringLiteral("1822080000:01:001:%1").arg(i, 4, 10, QLatin1Char('0'))),
                           text(QStringLiteral("с. Вереси, ділянка ") + n), number(0.25), number(200.5), number(6)});
    }
    return sheet;
}

}  // namespace importtools
