// Exports the catalog's price book into a folder of Paradox tables, for the crash test that
// kills it.
//   pricebook_worker CATALOG_FILE FOLDER GENERATION SECTIONS
// Fills the catalog with a price book of SECTIONS sections whose every table names GENERATION
// ("g<GENERATION>" in its texts, the number in ServiceTbl.A), prints "started" and exports it;
// prints "exported" at the end.
#include <QApplication>

#include <cstdio>

#include "ImportCatalog.h"
#include "data/catalog/CatalogModule.h"
#include "data/pricebook/PriceBookTables.h"
#include "dataset/DataSet.h"
#include "journal/PriceBookExchange.h"
#include "platform/AppLocale.h"

namespace {

// Fills the price book tables in one transaction, committed at the end.
void fillCatalog(db::Connection &c, int generation, int sections)
{
    const QString g = QStringLiteral("g%1").arg(generation);
    c.begin();
    // Linked rows are deleted before the rows they refer to: ListServiceLnk before ListService,
    // and the section's tables before ServiceList and Service.
    for (const char *table : {"ListServiceLnk", "ListService", "ServiceNote", "ServiceTbl", "ServiceParam", "ServiceCat",
                              "ServiceList", "Service"})
        c.exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // Type 900 is rewritten on every run, so its name carries the current generation.
    c.exec(QStringLiteral("DELETE FROM TypeParameter WHERE ID_TypeParameter = 900"));
    c.exec(QStringLiteral("INSERT INTO TypeParameter (ID_TypeParameter, Name, ID_TypeValue) VALUES (900, :n, 1)"),
           {{QStringLiteral("n"), QStringLiteral("Вид %1").arg(g)}});
    c.exec(QStringLiteral("INSERT INTO Service (ID_Service, Name) VALUES (1, :a), (2, :b)"),
           {{QStringLiteral("a"), QStringLiteral("Збірник %1 перший").arg(g)},
            {QStringLiteral("b"), QStringLiteral("Збірник %1 другий").arg(g)}});
    // The note is eight copies of the sentence. It is used both for the section notes and for the
    // ServiceNote names.
    const QString note = QStringLiteral("Примітка %1 до розділу, що не вміщається у поле. ").arg(g).repeated(8);
    QList<QVariantList> lists, cats, params, tbls, notes;
    for (int i = 1; i <= sections; ++i) {
        // Sections alternate between the two services: 1 + i % 2 puts odd sections in service 2
        // and even sections in service 1.
        lists << QVariantList{i, 1 + i % 2, 0, i, QStringLiteral("Розділ %1 %2").arg(g).arg(i), note};
        cats << QVariantList{i, i, 1, QStringLiteral("Категорія %1").arg(g)};
        params << QVariantList{i, i, 900, 1, 1, QStringLiteral("Параметр %1").arg(g)};
        // Column A holds the generation number itself, while the texts carry "g<GENERATION>".
        tbls << QVariantList{i, i, 1, 0, generation, 1};
        // Each note links to type 900 with coefficient 0.5.
        notes << QVariantList{i, i, 1, note, 900, 0.5};
    }
    c.execRows(QStringLiteral("INSERT INTO ServiceList (ID_ServiceList, ID_Service, ID_ServiceLnk, Number, Name, Note) "
                              "VALUES (?, ?, ?, ?, ?, ?)"), lists);
    c.execRows(QStringLiteral("INSERT INTO ServiceCat (ID_ServiceCat, ID_ServiceList, Number, Name) VALUES (?, ?, ?, ?)"), cats);
    c.execRows(QStringLiteral("INSERT INTO ServiceParam (ID_ServiceParam, ID_ServiceList, ID_TypeParameter, ID_TypeValue, "
                              "Number, Name) VALUES (?, ?, ?, ?, ?, ?)"), params);
    c.execRows(QStringLiteral("INSERT INTO ServiceTbl (ID_ServiceTbl, ID_ServiceList, Number, ID_Category, A, B) "
                              "VALUES (?, ?, ?, ?, ?, ?)"), tbls);
    c.execRows(QStringLiteral("INSERT INTO ServiceNote (ID_ServiceNote, ID_ServiceList, Number, Name, ID_TypeParameter, Kof) "
                              "VALUES (?, ?, ?, ?, ?, ?)"), notes);
    c.exec(QStringLiteral("INSERT INTO ListService (ID_ListService, Name, Note) VALUES (1, :n, '')"),
           {{QStringLiteral("n"), QStringLiteral("Шаблон %1").arg(g)}});
    // Two template lines, both of service 1, pointing at sections 1 and 2.
    c.exec(QStringLiteral("INSERT INTO ListServiceLnk (ID_ListServiceLnk, ID_ListService, Number, ID_Service, ID_ServiceList, "
                          "Name) VALUES (1, 1, 1, 1, 1, :n), (2, 1, 2, 1, 2, :n)"),
           {{QStringLiteral("n"), QStringLiteral("Рядок %1").arg(g)}});
    c.commit();
}

}  // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::applyUkrainianLocale();
    // Needs exactly four arguments. A non-numeric GENERATION or SECTIONS reads as 0 through toInt.
    if (argc != 5) {
        std::fprintf(stderr, "usage: pricebook_worker CATALOG_FILE FOLDER GENERATION SECTIONS\n");
        return 2;
    }
    try {
        importtools::ImportCatalog catalog(QString::fromLocal8Bit(argv[1]), QStringLiteral(TAVO_SOURCE_DIR));
        // Built without start-up on the same TDM2. DataModuleCreate creates its data sets.
        TDM4 dm4(catalog.dm2(), TDM4::NoStartup{});
        dm4.DataModuleCreate();
        fillCatalog(catalog.dm2().connection(), QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
        // The data sets are closed and reopened after the fill, so the export reads the rows just
        // written rather than those from before.
        for (ds::DataSet *set : {dm4.TbService, dm4.TsServiceLst, dm4.TbListService, catalog.dm2().TbTypeParameter}) {
            set->close();
            set->open();
        }
        TDM5 dm5;
        // Flushed so that the parent sees "started" before the export begins and can kill the
        // process during it.
        std::printf("started\n");
        std::fflush(stdout);
        TPriceBookExchange(catalog.dm2(), dm4, dm5).Export(QString::fromLocal8Bit(argv[2]), nullptr);
        std::printf("exported\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
