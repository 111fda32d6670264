#pragma once

#include <QObject>
#include <QString>
#include <QHash>
#include <QSet>
#include <QVariant>

#include <memory>
#include <vector>

#include "dataset/DataSet.h"

class TAbout;
class TDM1;
class TDM2;

// TDM4, the price catalog and estimate module.
// The catalog and estimate data module: the price catalog (collections, sections and their
// categories, parameter definitions, price rows and coefficient notes), the estimate templates,
// and the cost estimate of the current agreement. Its events give catalog rows their keys and
// line numbers, fill defaults of new rows and delete dependent rows.
class TDM4 : public QObject {
    Q_OBJECT
public:
    // Creation makes the data sets and runs the creation steps (tables in their order with
    // progress reports, missing tables created from their scripts); a failing step is shown in
    // the default error box and the later steps are skipped. Needs DM2() created and connected.
    // The estimate follows the current agreement of `dm1`'s QbAgreement; `dm1` and `about` may be
    // null.
    TDM4(TDM2 &dm2, TDM1 *dm1, TAbout *about = nullptr, QObject *parent = nullptr);
    ~TDM4() override;

    TDM2 &dm2() const { return m_dm2; }

    // --- data sets (names as the windows and report scripts use them) ---------------------
    // Price collections and sections
    ds::DataSet *TbService = nullptr, *TbServiceLst = nullptr, *TsServiceLst = nullptr, *TbServiceLnk = nullptr,
                *TbServiceList = nullptr;
    // Categories, parameter definitions, price rows and notes of the sub-section in TbServiceLnk
    ds::DataSet *TbSrvCat = nullptr, *TbSrvParam = nullptr, *TbSrvTable = nullptr, *TbSrvNote = nullptr;
    // The same four of the section in TsServiceLst
    ds::DataSet *TsSrvCat = nullptr, *TsSrvParam = nullptr, *TsSrvTable = nullptr, *TsSrvNote = nullptr;
    // Estimate templates
    ds::DataSet *TbListService = nullptr, *TbListServiceLnk = nullptr;
    // The cost estimate of the current agreement
    ds::DataSet *TbCostLnk = nullptr, *TbCostParam = nullptr, *TbCostValue = nullptr;

    // Carries a value from a before-insert event to the new-record event that follows it.
    QVariant PendingValue;

    // The agreement data set the estimate follows (on ID_Agreement). Set by the constructor from
    // TDM1; tests without TDM1 set a data set of their own. Null: no master.
    void setAgreementMaster(ds::DataSet *agreements);

    // TbServiceLnk normally shows the sub-sections of the section in its parameter; the estimate
    // points it at one section by key, so that the catalog details follow that section, and
    // puts the saved statement back when done.
    struct CatalogStatement {
        QString sql;
        QVariant param;
    };
    CatalogStatement SaveCatalogStatement() const;
    void PointCatalogAt(const QVariant &idServiceList);
    void RestoreCatalogStatement(const CatalogStatement &saved);
    // The sub-sections of a section by its key (the list's normal statement), reopened.
    void ShowSubSections(const QVariant &idServiceList);
    // Whether the section has sub-sections.
    bool HasSubSections(const QVariant &idServiceList);
    // The pick list of the parameter editor: the two texts of each catalog row that holds the
    // values of a section parameter of the role (1 to 3), or of the section's notes of a kind.
    QList<QPair<QString, QString>> ParamRangeValues(const QVariant &idServiceList, int role);
    QList<QPair<QString, QString>> NoteRangeValues(const QVariant &idServiceList, const QVariant &idTypeParameter);

    // One value row of an estimate section, as the calculation writes it.
    struct CostValueRow {
        int typeValue = 0, typeCalc = 0;
        QVariant serviceTbl;
        QVariant typeParameter;
        QString name;
        double a = 0, b = 0, daysA = 0, daysB = 0;
        QString formula;
        QVariant kof;
        double paramA = 0, paramB = 0;
    };
    // What the calculation reads of one agreement's estimate and the catalog sections it names,
    // in a few statements instead of one round of data sets per section.
    struct CatalogPrice {
        QVariant id;
        double category = 0, parameter2 = 0, parameter3 = 0, parameter4 = 0, a = 0, b = 0, daysA = 0, daysB = 0;
    };
    struct CatalogNote {
        int number = 0, kind = 0, comparison = 0, calc = 0;
        bool noFrom = true;
        double from = 0, to = 0;
        QVariant kof;
        QString formula;
    };
    struct CatalogSection {
        QString table;
        QList<QPair<int, int>> params;   // kind and role, in Number order
        QList<CatalogPrice> prices;      // in Number order
        QList<CatalogNote> notes;        // in Number order
    };
    struct EstimateSection {
        QVariant idCostLnk;
        QVariant idService, idServiceList;
        QList<QPair<int, double>> params;   // kind and value, in Number order
    };
    struct EstimateSnapshot {
        QList<EstimateSection> sections;         // in Number order
        QHash<qlonglong, CatalogSection> catalog;   // by ID_ServiceList
        QSet<qlonglong> collections;             // ID_Service of every collection
    };
    // Inside a transaction, holds the agreement's row until it ends (see db::Connection::lockRow):
    // what is read is replaced in the same transaction.
    EstimateSnapshot ReadEstimate(const QVariant &idAgreement);

    // Replaces the value rows of every estimate section of the agreement by the rows given per
    // section (ID_CostLnk, rows), in the caller's transaction; TbCostValue is not re-read here.
    void ReplaceCostValues(const QVariant &idAgreement, const QList<QPair<QVariant, QList<CostValueRow>>> &sections);

    // For tests: the module without its creation steps (data sets made, events attached, nothing
    // opened, no agreement master).
    struct NoStartup {};
    TDM4(TDM2 &dm2, NoStartup, QObject *parent = nullptr);
    // The creation steps: for each table in order, report it, create it when missing, open its
    // data sets. Throws on the first failure.
    void DataModuleCreate();

    // --- record events -------------------------------------------------------------------
    void TbServiceBeforePost(ds::DataSet &set);
    void TbServiceBeforeDelete(ds::DataSet &set);
    void TbServiceLstBeforePost(ds::DataSet &set);
    void TbServiceLstBeforeDelete(ds::DataSet &set);
    void TbServiceLstAfterPost(ds::DataSet &set);
    void TbServiceLnkNewRecord(ds::DataSet &set);
    void TbServiceLnkBeforePost(ds::DataSet &set);
    void TbServiceLnkBeforeDelete(ds::DataSet &set);
    void TbSrvCatBeforePost(ds::DataSet &set);
    void TbSrvCatAfterPost(ds::DataSet &set);
    void TbSrvParamBeforePost(ds::DataSet &set);
    void TbSrvParamAfterPost(ds::DataSet &set);
    void TbSrvTableBeforeInsert(ds::DataSet &set);
    void TbSrvTableNewRecord(ds::DataSet &set);
    void TbSrvTableBeforePost(ds::DataSet &set);
    void TbSrvTableAfterPost(ds::DataSet &set);
    void TbSrvNoteNewRecord(ds::DataSet &set);
    void TbSrvNoteBeforePost(ds::DataSet &set);
    void TbSrvNoteAfterPost(ds::DataSet &set);
    void TbListServiceBeforeDelete(ds::DataSet &set);
    void TbListServiceLnkBeforeInsert(ds::DataSet &set);
    void TbListServiceLnkNewRecord(ds::DataSet &set);
    void TbCostLnkBeforeInsert(ds::DataSet &set);
    void TbCostLnkNewRecord(ds::DataSet &set);
    void TbCostLnkAfterPost(ds::DataSet &set);
    void TbCostLnkBeforeDelete(ds::DataSet &set);
    void TbCostParamAfterPost(ds::DataSet &set);
    void TbCostValueAfterPost(ds::DataSet &set);

private:
    void CreateDataSets();   // every data set with its fields, links, orders and registry names
    void AttachEvents();     // the record events above
    void Report(const QString &name);
    ds::DataSet *make(const QString &name);
    // A new row's key: the table's greatest key plus one, under the numbering lock of the post's
    // transaction.
    // Refuses to delete a section that still has sub-sections or that an estimate or a template
    // names: deleting it would leave them pointing at nothing.
    void refuseUsedSection(const QVariant &idServiceList, const QString &name);
    void numberNewRow(ds::DataSet &set, const QString &table, const QString &keyColumn);

    TDM2 &m_dm2;
    TAbout *m_about = nullptr;
    std::vector<std::unique_ptr<ds::DataSet>> m_dataSets;
};

// The single instance (null until created).
TDM4 *DM4();
void setDM4(TDM4 *module);
