// The cost estimate of an agreement (TAVO_NEEDS_PGSQL for the calculation's rows): parameters
// from the price catalog, parcel totals, the chosen price rows and notes; the estimate tab of a
// new agreement; and the parameter editor, which stores only what the user changed.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <memory>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/catalog/CatalogModule.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "documents/CostEstimate.h"
#include "documents/EdAgreement.h"
#include "documents/EdParam.h"
#include "journal/frxZovLib.h"
#include "report/Report.h"
#include "report/ReportExport.h"
#include "WorkDirs.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// The business and catalog modules on a fresh database, with a small catalog:
// collection 1; top section 10 with sub-sections 11 (a price table chosen by category and an
// area range, two notes) and 12 (a single price row). Kinds: 101 category, 102 area in ha,
// 103 scale, 104 parcel count, 105 money.
struct Estimate : testsupport::BusinessModules {
    explicit Estimate(const QString &engine) : BusinessModules(engine), dm4(fixture.dm2(), &dm1)
    {
        setDM4(&dm4);
        db::Connection &c = connection();
        const auto kind = [&](int id, const QString &name, int code) {
            c.insert(QStringLiteral("TypeParameter"),
                     {{QStringLiteral("ID_TypeParameter"), id}, {QStringLiteral("Name"), name}, {QStringLiteral("ID_TypeValue"), code}});
        };
        kind(101, QStringLiteral("Категорія складності"), 4);
        kind(102, QStringLiteral("Площа, га"), 9);
        kind(103, QStringLiteral("Масштаб"), 5);
        kind(104, QStringLiteral("Кількість ділянок"), 14);
        kind(105, QStringLiteral("Вартість"), 3);
        c.insert(QStringLiteral("Service"), {{QStringLiteral("ID_Service"), 1}, {QStringLiteral("Name"), QStringLiteral("Збірник")}});
        const auto section = [&](int id, const QVariant &parent, const QString &table) {
            c.insert(QStringLiteral("ServiceList"), {{QStringLiteral("ID_ServiceList"), id},
                                                     {QStringLiteral("ID_Service"), 1},
                                                     {QStringLiteral("ID_ServiceLnk"), parent},
                                                     {QStringLiteral("ID_ServiceType"), 0},
                                                     {QStringLiteral("Number"), id},
                                                     {QStringLiteral("Table"), table},
                                                     {QStringLiteral("Name"), QStringLiteral("Розділ %1").arg(id)}});
        };
        section(10, QVariant(), QString());
        section(11, 10, QStringLiteral("Таблиця 11"));
        section(12, 10, QStringLiteral("Таблиця 12"));
        int key = 0;
        const auto param = [&](int kindId, int role, int number) {
            c.insert(QStringLiteral("ServiceParam"), {{QStringLiteral("ID_ServiceParam"), ++key},
                                                      {QStringLiteral("ID_ServiceList"), 11},
                                                      {QStringLiteral("ID_TypeParameter"), kindId},
                                                      {QStringLiteral("ID_TypeValue"), role},
                                                      {QStringLiteral("Number"), number},
                                                      {QStringLiteral("Name"), QStringLiteral("П%1").arg(kindId)}});
        };
        param(101, 0, 1);
        param(102, 2, 2);
        param(105, 4, 3);
        const auto price = [&](int section, int number, int category, double from, double to, double a) {
            c.insert(QStringLiteral("ServiceTbl"), {{QStringLiteral("ID_ServiceTbl"), ++key},
                                                    {QStringLiteral("ID_ServiceList"), section},
                                                    {QStringLiteral("Number"), number},
                                                    {QStringLiteral("ID_Category"), category},
                                                    {QStringLiteral("Parameter2"), 0.0},
                                                    {QStringLiteral("Parameter3"), from},
                                                    {QStringLiteral("Parameter4"), to},
                                                    {QStringLiteral("A"), a},
                                                    {QStringLiteral("B"), a / 2},
                                                    {QStringLiteral("DaysA"), 1.0},
                                                    {QStringLiteral("DaysB"), 2.0}});
        };
        price(11, 1, 1, 0, 10, 100);
        price(11, 2, 2, 0, 10, 200);
        // Typed as decimals: 12.3456 is stored as binary, and the area arrives computed.
        price(11, 3, 1, 10, 12.3456, 300);
        price(12, 1, 5, 90, 99, 700);
        const auto note = [&](int number, int kindId, int comparison, const QVariant &from, double kof, const QString &formula,
                              int calc, double def) {
            c.insert(QStringLiteral("ServiceNote"), {{QStringLiteral("ID_ServiceNote"), ++key},
                                                     {QStringLiteral("ID_ServiceList"), 11},
                                                     {QStringLiteral("Number"), number},
                                                     {QStringLiteral("ID_TypeParameter"), kindId},
                                                     {QStringLiteral("NameParameter"), QStringLiteral("Н%1").arg(kindId)},
                                                     {QStringLiteral("ID_TypeValue"), comparison},
                                                     {QStringLiteral("ValueFrom"), from},
                                                     {QStringLiteral("Kof"), kof},
                                                     {QStringLiteral("Formula"), formula},
                                                     {QStringLiteral("ID_TypeCalc"), calc},
                                                     {QStringLiteral("Default"), def},
                                                     {QStringLiteral("Name"), QStringLiteral("Примітка %1").arg(number)}});
        };
        note(1, 104, 2, 1.0, 1.2, QStringLiteral("1+0,1*(n-1)"), 1, 0);
        note(2, 103, 0, QVariant(), 1.5, QString(), 0, 2000);
        for (DataSet *set : {DM2()->TbTypeParameter, dm4.TbService, dm4.TsServiceLst})
            set->requery();
    }
    ~Estimate() { setDM4(nullptr); }

    // An agreement with two parcels (123 456 m², perimeter 1 500 m, no counts given).
    QVariant agreementWithParcels(bool autoCalc)
    {
        db::Connection &c = connection();
        const QVariant id = c.insert(QStringLiteral("Agreement"),
                                     {{QStringLiteral("Cust_Name"), QStringLiteral("A")}, {QStringLiteral("fAutoCalc"), autoCalc}},
                                     QStringLiteral("ID_Agreement"));
        for (const auto &[area, perimeter, points] : {std::tuple{50000.0, 1000.0, QVariant(6)}, std::tuple{73456.0, 500.0, QVariant()}})
            c.insert(QStringLiteral("AgrObject"), {{QStringLiteral("ID_Agreement"), id},
                                                   {QStringLiteral("Area"), area},
                                                   {QStringLiteral("Perimeter"), perimeter},
                                                   {QStringLiteral("PointsCount"), points}});
        dm1.QbAgreement->requery();
        dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id);
        return id;
    }

    void addSection(int serviceList)
    {
        DataSet &s = *dm4.TbCostLnk;
        s.append();
        s.fieldByName(QStringLiteral("ID_Agreement")).setValue(dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).value());
        s.fieldByName(QStringLiteral("ID_Service")).setValue(1);
        s.fieldByName(QStringLiteral("ID_ServiceList")).setValue(serviceList);
        s.fieldByName(QStringLiteral("ID_ServiceType")).setValue(0);
        s.fieldByName(QStringLiteral("Name")).setValue(QStringLiteral("Розділ %1").arg(serviceList));
        s.post();
    }

    // "kind=value" of each parameter of the current section, in Number order.
    QStringList params()
    {
        QStringList out;
        DataSet &p = *dm4.TbCostParam;
        for (p.first(); !p.eof(); p.next())
            out << QStringLiteral("%1:%2=%3")
                       .arg(p.fieldByName(QStringLiteral("Number")).asInteger())
                       .arg(p.fieldByName(QStringLiteral("ID_TypeParameter")).asInteger())
                       .arg(QString::number(p.fieldByName(QStringLiteral("PValue")).asFloat(), 'g', 10));
        return out;
    }
    // One text per value row of the current section.
    QStringList values()
    {
        QStringList out;
        DataSet &v = *dm4.TbCostValue;
        for (v.first(); !v.eof(); v.next())
            out << QStringLiteral("%1|%2|calc%3|A%4|pA%5|%6|k%7")
                       .arg(v.fieldByName(QStringLiteral("ID_TypeValue")).asInteger())
                       .arg(v.fieldByName(QStringLiteral("Name")).asString())
                       .arg(v.fieldByName(QStringLiteral("ID_TypeCalc")).asInteger())
                       .arg(v.fieldByName(QStringLiteral("A")).asFloat())
                       .arg(v.fieldByName(QStringLiteral("ParamA")).asFloat())
                       .arg(v.fieldByName(QStringLiteral("Formula")).asString())
                       .arg(v.fieldByName(QStringLiteral("Kof")).asFloat());
        out.sort();
        return out;
    }
    void setParam(int kindId, double value)
    {
        DataSet &p = *dm4.TbCostParam;
        QVERIFY(p.locate(QStringLiteral("ID_TypeParameter"), kindId));
        p.edit();
        p.fieldByName(QStringLiteral("PValue")).setValue(value);
        p.post();
    }
    int rows(const QString &table)
    {
        return connection().scalar(QStringLiteral("Select Count(*) From ") + table).toInt();
    }

    // The editor of a new agreement of a person, with a performer firm of its own, whose "Додати
    // розділ" picks the catalog sections 11 and 12.
    TNewAgreement *newAgreementPickingSections()
    {
        dm1.Rights.fill(true);
        const qint64 performer = connection()
                                     .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Виконавець")},
                                                                      {QStringLiteral("Name_Small"), QStringLiteral("Виконавець")}},
                                             QStringLiteral("ID_Firm"))
                                     .toLongLong();
        for (DataSet *set : {dm1.QbFirm, dm1.QsFirm, dm1.QbAgreement})
            set->requery();
        TNewAgreement::catalogWindows.pickSections = [](QWidget *, const TNewAgreement::AddSection &add) {
            add(QStringLiteral("Розділ 11"), 11, 0);
            add(QStringLiteral("Розділ 12"), 12, 0);
        };
        dm1.QbAgreement->append();
        dm1.QbAgreement->fieldByName(QStringLiteral("Cust_TypeUser")).setValue(1);
        dm1.QbAgreement->fieldByName(QStringLiteral("Reg_Firm")).setValue(performer);
        TNewAgreement *w = NewAgreement();
        w->setHint(QStringLiteral("New"));
        w->show();
        w->cbUserName->setText(QStringLiteral("Шевченко Тарас Григорович"));
        w->edUserCode->setText(QStringLiteral("1234567890"));
        return w;
    }

    TDM4 dm4;
};

const QStringList kSection11Values{
    QStringLiteral("0|Таблиця 11|calc0|A300|pA1||k1"),
    QStringLiteral("1|п. № 1|calc1|A0|pA0|1+0.1*(2-1)|k1.2"),
    QStringLiteral("1|п. № 2|calc0|A0|pA0||k1.5"),
};

}  // namespace

class CostEstimateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<testsupport::TempSettings>();
        m_settings->writeNumberingDefaults();
    }
    void cleanupTestCase() { m_settings.reset(); }

    // Two sections: parameters from the catalog (money left out, notes with their defaults),
    // parcel totals into the agreement and the area and count parameters, then the price row
    // matching category 1 and the area 12.3456 ha at the upper bound of its range, and both
    // notes; the section with one price row takes it whatever its values.
    void calculation_data() { testsupport::addEngineRows(); }
    void calculation()
    {
        TAVO_ENGINE_TEST(engine);
        Estimate m(engine);
        m.agreementWithParcels(true);
        m.addSection(11);
        m.addSection(12);
        TCostEstimate estimate(m.dm4, *DM2());
        estimate.FillCostParams();
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));
        QCOMPARE(m.params(), QStringList({QStringLiteral("1:101=0"), QStringLiteral("2:102=0"), QStringLiteral("11:104=0"),
                                          QStringLiteral("12:103=2000")}));
        m.setParam(101, 1);

        estimate.UpdateObjectTotals(*m.dm1.QbAgreement, *m.dm1.TbAgrObject);
        DataSet &agr = *m.dm1.QbAgreement;
        QCOMPARE(agr.fieldByName(QStringLiteral("Area")).asFloat(), 123456.0);
        QCOMPARE(agr.fieldByName(QStringLiteral("Perimeter")).asFloat(), 1500.0);
        QCOMPARE(agr.fieldByName(QStringLiteral("CountObjects")).asInteger(), 2);
        QVERIFY(agr.isEditing());   // stored with the agreement's next save
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));
        QCOMPARE(m.params(), QStringList({QStringLiteral("1:101=1"), QStringLiteral("2:102=12.3456"), QStringLiteral("11:104=2"),
                                          QStringLiteral("12:103=2000")}));

        estimate.CalcCostValues();
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));
        QCOMPARE(m.values(), kSection11Values);
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 12));
        QCOMPARE(m.values(), QStringList({QStringLiteral("0|Таблиця 12|calc0|A700|pA1||k1")}));
        // A second run rebuilds the rows, it does not add to them.
        estimate.CalcCostValues();
        QCOMPARE(m.rows(QStringLiteral("CostValue")), 4);
        QVERIFY(estimate.CheckFormulas().isEmpty());

        // A formula the template cannot evaluate is named with its section and row.
        m.connection().exec(QStringLiteral("Update CostValue Set Formula = '1+*2' Where Name = 'п. № 1'"));
        m.dm4.TbCostLnk->requery();
        const QString message = estimate.CheckFormulas();
        QVERIFY2(message.contains(QStringLiteral("Розділ 11")) && message.contains(QStringLiteral("п. № 1")), qPrintable(message));
    }

    // A value typed for one section and then the section changed in the grid is stored in the
    // section it was typed for; the other section's value stays.
    void parameterEditorKeepsValuesInTheirSection()
    {
        Estimate m(QStringLiteral("sqlite"));
        m.agreementWithParcels(false);
        m.addSection(11);
        m.addSection(12);
        TCostEstimate(m.dm4, *DM2()).FillCostParams();
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 12));
        DataSet &p = *m.dm4.TbCostParam;
        p.append();
        p.fieldByName(QStringLiteral("ID_CostLnk")).setValue(m.dm4.TbCostLnk->fieldByName(QStringLiteral("ID_CostLnk")).value());
        p.fieldByName(QStringLiteral("ID_TypeParameter")).setValue(104);
        p.fieldByName(QStringLiteral("Number")).setValue(1);
        p.fieldByName(QStringLiteral("PValue")).setValue(1.0);
        p.post();
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));

        TEditParam editor;
        editor.show();
        QTableWidget *list = editor.ListEdit;
        QCOMPARE(list->item(2, 0)->text(), QStringLiteral("Кількість ділянок"));
        list->item(2, 1)->setText(QStringLiteral("4"));
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 12));
        QCOMPARE(list->rowCount(), 1);
        ui::MessageBoxScript boxes;
        editor.accept();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const auto stored = [&m](int section) {
            return m.connection()
                .scalar(QStringLiteral("Select P.PValue From CostParam P, CostLnk L Where L.ID_CostLnk = P.ID_CostLnk "
                                       "And L.ID_ServiceList = :s And P.ID_TypeParameter = 104"),
                        {{QStringLiteral("s"), section}})
                .toDouble();
        };
        QCOMPARE(stored(11), 4.0);
        QCOMPARE(stored(12), 1.0);
    }

    // Notes of one parameter and one calculation kind share one value row: where two apply, the
    // last in the catalog's order is the one kept; a note of another calculation kind keeps its
    // own row; a note that does not apply is not written.
    void notesOfOneKindLastWins_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("both apply: the last") << 2.0 << QStringList{QStringLiteral("п. № 2|0|1.4"), QStringLiteral("п. № 3|1|1.6")};
        QTest::newRow("only the first applies") << 7.0 << QStringList{QStringLiteral("п. № 1|0|1.2"), QStringLiteral("п. № 3|1|1.6")};
        QTest::newRow("only the second applies") << 0.5 << QStringList{QStringLiteral("п. № 2|0|1.4"), QStringLiteral("п. № 3|1|1.6")};
    }
    void notesOfOneKindLastWins()
    {
        QFETCH(double, value);
        QFETCH(QStringList, rows);
        TDM4::CatalogSection section;
        const auto note = [&section](int number, int comparison, double from, int calc, double kof) {
            TDM4::CatalogNote n;
            n.number = number;
            n.kind = 104;
            n.comparison = comparison;
            n.noFrom = false;
            n.from = from;
            n.calc = calc;
            n.kof = kof;
            section.notes.append(n);
        };
        note(1, 2, 1.0, 0, 1.2);   // greater than 1
        note(2, 3, 5.0, 0, 1.4);   // less than 5
        note(3, 2, 0.0, 1, 1.6);   // greater than 0, another calculation kind
        QStringList got;
        for (const TDM4::CostValueRow &r : TCostEstimate::SectionValues(section, {{104, value}}))
            got << QStringLiteral("%1|%2|%3").arg(r.name).arg(r.typeCalc).arg(r.kof.toDouble());
        got.sort();
        QCOMPARE(got, rows);
    }

    // With auto-fill off the totals still go into the agreement but the parameters stay.
    void totalsWithoutAutoFill()
    {
        Estimate m(QStringLiteral("sqlite"));
        m.connection().exec(QStringLiteral("Delete From AgrObject"));
        m.agreementWithParcels(false);
        m.connection().exec(QStringLiteral("Delete From AgrObject"));
        m.dm1.TbAgrObject->requery();
        m.addSection(11);
        TCostEstimate estimate(m.dm4, *DM2());
        estimate.FillCostParams();
        m.setParam(102, 5);
        estimate.UpdateObjectTotals(*m.dm1.QbAgreement, *m.dm1.TbAgrObject);
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("CountObjects")).asInteger(), 1);
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("Area")).asFloat(), 0.0);
        QVERIFY(m.params().contains(QStringLiteral("2:102=5")));
    }

    // The estimate tab on a new agreement: "Додати розділ" stores the agreement first, then the
    // two chosen sections get their parameters and value rows, all tied to the stored agreement.
    void newAgreementTab()
    {
        Estimate m(QStringLiteral("sqlite"));
        TNewAgreement *w = m.newAgreementPickingSections();
        QVERIFY(w->MenuItem5->isEnabled());
        ui::MessageBoxScript boxes;
        w->MenuItem5->trigger();
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QVariant id = m.connection().scalar(QStringLiteral("Select ID_Agreement From Agreement"));
        QVERIFY(id.isValid());
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Count(*) From CostLnk Where ID_Agreement = :a"), {{QStringLiteral("a"), id}}).toInt(),
                 2);
        QCOMPARE(m.rows(QStringLiteral("CostLnk")), 2);
        QCOMPARE(w->DBGridCostLnk->model()->rowCount(), 2);
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 12));
        QCOMPARE(m.values(), QStringList({QStringLiteral("0|Таблиця 12|calc0|A700|pA1||k1")}));
        QCOMPARE(w->DBGridCostValue->model()->rowCount(), 1);
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));
        QCOMPARE(m.rows(QStringLiteral("CostParam")), 4);

        // The totals of the parcels (none yet) reach the agreement through "Змінити параметри",
        // with the parameter editor closed at once.
        testsupport::whenModalOf<TEditParam>([](TEditParam *editor) { editor->reject(); });
        w->nEditParam->trigger();
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("CountObjects")).asInteger(), 1);
        w->reject();
        TNewAgreement::catalogWindows = {};
        DestroyNewAgreement();
    }

    // "Створити з шаблону": the template's items become sections; an item whose catalog section
    // the estimate already has asks, and "Так" skips it; the parameters follow from the catalog.
    void sectionsFromTemplate()
    {
        Estimate m(QStringLiteral("sqlite"));
        m.agreementWithParcels(true);
        m.addSection(11);
        db::Connection &c = m.connection();
        const QVariant t = c.insert(QStringLiteral("ListService"), {{QStringLiteral("Name"), QStringLiteral("Зйомка")}},
                                    QStringLiteral("ID_ListService"));
        for (int section : {11, 12})
            c.insert(QStringLiteral("ListServiceLnk"), {{QStringLiteral("ID_ListService"), t},
                                                        {QStringLiteral("Number"), section - 10},
                                                        {QStringLiteral("ID_Service"), 1},
                                                        {QStringLiteral("ID_ServiceList"), section},
                                                        {QStringLiteral("ID_ServiceType"), 0},
                                                        {QStringLiteral("Name"), QStringLiteral("Пункт %1").arg(section)}});
        m.dm4.TbListService->requery();
        TNewAgreement::catalogWindows.chooseTemplate = [&m, t](QWidget *) {
            return m.dm4.TbListService->locate(QStringLiteral("ID_ListService"), t);
        };
        m.dm1.QbAgreement->edit();
        TNewAgreement *w = NewAgreement();
        w->setHint(QStringLiteral("Edit"));
        w->show();
        testsupport::whenModalOf<TEditParam>([](TEditParam *editor) { editor->reject(); });
        ui::MessageBoxScript boxes({ui::Answer::Yes});
        w->MenuItem4->trigger();
        QCOMPARE(boxes.texts(), QStringList(QStringLiteral("У кошторисі вже присутній пункт - Пункт 11, пропустити ?")));
        QCOMPARE(m.rows(QStringLiteral("CostLnk")), 2);
        QCOMPARE(c.scalar(QStringLiteral("Select Name From CostLnk Where ID_ServiceList = 12")).toString(), QStringLiteral("Пункт 12"));
        QCOMPARE(m.rows(QStringLiteral("CostParam")), 4);   // section 11's; 12 has no parameters
        // Recalculated after the editor closed: section 11's category is still 0, so no price row,
        // but both notes; section 12's single price row.
        QCOMPARE(m.rows(QStringLiteral("CostValue")), 3);
        w->reject();
        TNewAgreement::catalogWindows = {};
        DestroyNewAgreement();
    }

    // The estimate printed by Ctrl+P from what the program wrote: sections added by "Додати розділ"
    // (fill and calculation), parameters set in "Змінити параметри" (calculation again). Two
    // sections, a price row and a coefficient note each; the template works out the money.
    void printedEstimate()
    {
        Estimate m(QStringLiteral("sqlite"));
        db::Connection &c = m.connection();
        // Section 12 gets a parcel-count parameter and a note on it that applies whatever the
        // count: B x 1,2.
        c.insert(QStringLiteral("ServiceParam"), {{QStringLiteral("ID_ServiceParam"), 900}, {QStringLiteral("ID_ServiceList"), 12},
                                                  {QStringLiteral("ID_TypeParameter"), 104}, {QStringLiteral("ID_TypeValue"), 6},
                                                  {QStringLiteral("Number"), 1}, {QStringLiteral("Name"), QStringLiteral("П104")}});
        c.insert(QStringLiteral("ServiceNote"), {{QStringLiteral("ID_ServiceNote"), 901}, {QStringLiteral("ID_ServiceList"), 12},
                                                 {QStringLiteral("Number"), 3}, {QStringLiteral("ID_TypeParameter"), 104},
                                                 {QStringLiteral("ID_TypeValue"), 0}, {QStringLiteral("Kof"), 1.2},
                                                 {QStringLiteral("ID_TypeCalc"), 2}, {QStringLiteral("Name"), QStringLiteral("Примітка 3")}});
        QString printed;
        QTemporaryDir dir;
        TNewAgreement::estimateReports.folder = [] { return testsupport::sourceDir() + QStringLiteral("/reports"); };
        TNewAgreement::estimateReports.preview = [&](const QString &path, QWidget *) {
            report::Report r;
            QVERIFY(r.loadFromFile(path));
            r.prepare();
            printed = report::exportToText(r.preparedReport());
            const QString keep = qEnvironmentVariable("TAVO_SCREENSHOT_DIR");
            report::exportToPdf(r.preparedReport(), (keep.isEmpty() ? dir.path() : keep) + QStringLiteral("/estimate.pdf"));
        };
        RegisterFrxZovLib();
        TNewAgreement *w = m.newAgreementPickingSections();
        ui::MessageBoxScript boxes;
        w->MenuItem5->trigger();
        QVERIFY(m.dm4.TbCostLnk->locate(QStringLiteral("ID_ServiceList"), 11));
        // Category I and two parcels, typed in the parameter editor.
        bool edited = false;
        testsupport::whenModalOf<TEditParam>([&edited](TEditParam *editor) {
            QTableWidget *list = editor->ListEdit;
            for (int r = 0; r < list->rowCount(); ++r) {
                if (list->item(r, 0)->text() == QStringLiteral("Категорія складності"))
                    list->item(r, 1)->setText(QStringLiteral("I"));
                if (list->item(r, 0)->text() == QStringLiteral("Кількість ділянок")) {
                    list->item(r, 1)->setText(QStringLiteral("2"));
                    edited = true;
                }
            }
            editor->accept();
        });
        w->nEditParam->trigger();
        QVERIFY(edited);
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        w->N9->trigger();
        w->reject();
        TNewAgreement::catalogWindows = {};
        TNewAgreement::estimateReports = {};
        DestroyNewAgreement();

        // By hand. Section 11, category 1 and no area: price row 1, A 100, B 50, man-days 1 and 2,
        // parameters A and B 1. Note 1 (count 2 > 1) on A: 1 + 0,1 x (2 - 1) = 1,1; note 2 (the
        // scale, whatever its value) on A and B: 1,5. A x 1,65 = 165, B x 1,5 = 75: 240,00;
        // man-days 1 x 1,65 + 2 x 1,5 = 4,65.
        // Section 12, its one price row A 700, B 350, man-days 1 and 2; note 3 on B: 1,2.
        // 700 + 350 x 1,2 = 1 120,00; man-days 1 + 2 x 1,2 = 3,4.
        // Total 240 + 1 120 = 1 360,00; man-days 8,05.
        const QStringList lines = printed.split(QLatin1Char('\n'));
        const auto line = [&](const QString &part) {
            for (const QString &l : lines)
                if (l.contains(part))
                    return l.simplified();
            return QString();
        };
        QVERIFY2(!printed.isEmpty(), "Ctrl+P printed nothing");
        QCOMPARE(line(QStringLiteral("Таблиця 11")), QStringLiteral("Таблиця 11: A = 100,00 x 1; B = 50,00 x 1 3 150,00"));
        QCOMPARE(line(QStringLiteral("п. № 1")), QStringLiteral("п. № 1: коефіцієнт 1+0.1*(2-1) до А 1,1"));
        QCOMPARE(line(QStringLiteral("п. № 2")), QStringLiteral("п. № 2: коефіцієнт до А та В 1,5"));
        QCOMPARE(line(QStringLiteral("Таблиця 12")), QStringLiteral("Таблиця 12: A = 700,00 x 1; B = 350,00 x 1 3 1 050,00"));
        QCOMPARE(line(QStringLiteral("п. № 3")), QStringLiteral("п. № 3: коефіцієнт до В 1,2"));
        QStringList sections;
        for (const QString &l : lines)
            if (l.contains(QStringLiteral("Вартість розділу")))
                sections << l.simplified();
        QCOMPARE(sections, QStringList({QStringLiteral("Вартість розділу (А x 1,65; В x 1,5): 4,65 240,00"),
                                        QStringLiteral("Вартість розділу (А x 1; В x 1,2): 3,4 1 120,00")}));
        QCOMPARE(line(QStringLiteral("Разом за кошторисом")), QStringLiteral("Разом за кошторисом: 8,05 1 360,00"));
        QCOMPARE(line(QStringLiteral("Разом:")), QStringLiteral("Разом: Одна тисяча триста шістдесят гривень 00 копійок"));
    }

    // A coefficient typed into the estimate's value grid, its cell still being edited, is stored
    // when the agreement editor closes, also by "Відмінити" (estimate rows are not undone).
    void typedValueStoredWhenEditorCloses()
    {
        Estimate m(QStringLiteral("sqlite"));
        m.dm1.Rights.fill(true);
        m.agreementWithParcels(true);
        m.addSection(12);
        TCostEstimate estimate(m.dm4, *DM2());
        estimate.FillCostParams();
        estimate.CalcCostValues();
        QCOMPARE(m.rows(QStringLiteral("CostValue")), 1);
        m.dm1.QbAgreement->edit();
        TNewAgreement *w = NewAgreement();
        w->setHint(QStringLiteral("Edit"));
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->PageControl1->setCurrentWidget(w->tsCost);
        QTableView *grid = w->DBGridCostValue;
        grid->setCurrentIndex(grid->model()->index(0, 9));   // "Коефіцієнт"
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_F2);
        auto *cell = grid->viewport()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(cell);
        QTest::keyClicks(cell, QStringLiteral("3"));
        w->SpeedButton2Click();
        QVERIFY(!w->isVisible());
        QVERIFY(!m.dm4.TbCostValue->isEditing());
        QCOMPARE(m.connection().scalar(QStringLiteral("Select Kof From CostValue")).toDouble(), 3.0);
        DestroyNewAgreement();
    }

    // A double-click on a parameter's row, on its name or on its value, opens the file the value
    // names through the desktop: only an existing regular file of a known document type (after
    // following links), never a missing one, a folder, or one the desktop would run or install
    // (where Wine, a Java launcher or a package tool is there) or open with its macros.
    void parameterValueOpensItsFile_data()
    {
        QTest::addColumn<QString>("value");   // under the temporary folder
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("opened");
        const std::pair<const char *, bool> files[] = {
            {"план.pdf", true},          {"лист.txt", true},         {"посилання.pdf", true},
            {"немає.pdf", false},        {"папка.d", false},         {"виконуваний.pdf", false},
            {"запуск.desktop", false},   {"сценарій.sh", false},     {"сценарій.py", false},
            {"рядок-запуску.txt", false}, {"на-запуск.pdf", false},   {"посилання.sh", false},
            {"розірване.pdf", false},    {"знімок.png", true},        {"setup.msi", false},
            {"x.lnk", false},            {"start.jnlp", false},      {"go.bat", false},
            {"x.vbs", false},            {"x.hta", false},           {"x.reg", false},
            {"x.flatpakref", false},     {"x.deb", false},           {"x.run", false},
            {"x.docm", false},           {"x.xlsm", false}};
        for (const auto &[where, column] : {std::pair{"name", 0}, std::pair{"value", 1}})
            for (const auto &[file, opened] : files)
                QTest::addRow("%s, %s", file, where) << QString::fromUtf8(file) << column << opened;
    }
    void parameterValueOpensItsFile()
    {
        QFETCH(QString, value);
        QFETCH(int, column);
        QFETCH(bool, opened);
        Estimate m(QStringLiteral("sqlite"));
        m.agreementWithParcels(false);
        m.addSection(11);
        TCostEstimate(m.dm4, *DM2()).FillCostParams();
        QTemporaryDir dir;
        const auto put = [&](const char *name, const QByteArray &content, bool executable = false) {
            QFile file(dir.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
            QFileDevice::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
            if (executable)
                permissions |= QFile::ExeOwner;
            QVERIFY(file.setPermissions(permissions));
        };
        const auto link = [&](const char *name, const char *target) {
            QVERIFY(QFile::link(QString::fromUtf8(target), dir.filePath(QString::fromUtf8(name))));
        };
        put("план.pdf", "%PDF-1.4\n");
        put("лист.txt", "Добрий день\n");
        put("виконуваний.pdf", "%PDF-1.4\n", true);
        put("запуск.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
        put("сценарій.sh", "rm -rf ~/tmp\n");
        put("сценарій.py", "import os\n");
        put("рядок-запуску.txt", "#!/bin/sh\nrm -rf ~/tmp\n");
        put("знімок.png", QByteArray::fromHex("89504e470d0a1a0a"));
        // Launchers, installers and macro documents, each in a form its handler would take.
        put("setup.msi", QByteArray::fromHex("d0cf11e0a1b11ae1"));
        put("x.lnk", QByteArray::fromHex("4c0000000114020000000000c000000000000046"));
        put("start.jnlp", "<?xml version=\"1.0\"?><jnlp codebase=\"http://example.invalid\"/>\n");
        put("go.bat", "del /q C:\\*\r\n");
        put("x.vbs", "CreateObject(\"WScript.Shell\").Run \"cmd\"\r\n");
        put("x.hta", "<script>new ActiveXObject('WScript.Shell').Run('cmd')</script>\n");
        put("x.reg", "Windows Registry Editor Version 5.00\r\n");
        put("x.flatpakref", "[Flatpak Ref]\nName=org.example.App\n");
        put("x.deb", "!<arch>\ndebian-binary   \n");
        put("x.run", "echo installed\n");
        put("x.docm", QByteArray::fromHex("504b0304"));
        put("x.xlsm", QByteArray::fromHex("504b0304"));
        link("посилання.pdf", "план.pdf");
        link("на-запуск.pdf", "запуск.desktop");
        link("посилання.sh", "план.pdf");
        link("розірване.pdf", "немає.pdf");
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("папка.d")));

        TEditParam editor;
        QList<QUrl> handed;
        editor.openDocument = [&handed](const QUrl &url) { handed << url; };
        editor.show();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        QTableWidget *list = editor.ListEdit;
        QVERIFY(list->rowCount() > 1);
        list->item(1, 1)->setText(dir.filePath(value));
        // Where the user double-clicks: the first click makes the cell current (a value cell
        // then shows its editor), the double-click lands on whatever lies there.
        const QPoint at = list->visualRect(list->model()->index(1, column)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QWidget *target = list->viewport()->childAt(at);
        if (!target)
            target = list->viewport();
        QCOMPARE(target != list->viewport(), column == 1);
        QTest::mouseDClick(target, Qt::LeftButton, {}, target->mapFrom(list->viewport(), at));
        QCOMPARE(handed, opened ? QList<QUrl>{QUrl::fromLocalFile(dir.filePath(value))} : QList<QUrl>{});
        ui::MessageBoxScript boxes({ui::Answer::Ok});
        editor.reject();
    }

    // The parameter editor shows each value in its kind's form and stores only the rows the user
    // changed: a category 25, an area with more than 4 decimals and a yes/no 0.5 stay exactly as
    // stored; a changed scale and a changed area are stored; a text that is no value of its kind is
    // named and not stored.
    void parameterEditor()
    {
        Estimate m(QStringLiteral("sqlite"));
        m.connection().insert(QStringLiteral("TypeParameter"), {{QStringLiteral("ID_TypeParameter"), 106},
                                                                {QStringLiteral("Name"), QStringLiteral("Так/ні")},
                                                                {QStringLiteral("ID_TypeValue"), 2}});
        DM2()->TbTypeParameter->requery();
        m.agreementWithParcels(true);
        m.addSection(11);
        TCostEstimate(m.dm4, *DM2()).FillCostParams();
        m.setParam(101, 25);
        m.setParam(102, 12.34567);
        m.setParam(103, 2000);
        m.setParam(104, 3);
        DataSet &p = *m.dm4.TbCostParam;
        p.append();
        p.fieldByName(QStringLiteral("ID_CostLnk")).setValue(m.dm4.TbCostLnk->fieldByName(QStringLiteral("ID_CostLnk")).value());
        p.fieldByName(QStringLiteral("ID_TypeParameter")).setValue(106);
        p.fieldByName(QStringLiteral("Number")).setValue(20);
        p.fieldByName(QStringLiteral("PValue")).setValue(0.5);
        p.post();

        TEditParam editor;
        editor.show();
        QTableWidget *list = editor.ListEdit;
        QCOMPARE(list->rowCount(), 5);
        QStringList shown;
        for (int r = 0; r < list->rowCount(); ++r)
            shown << list->item(r, 0)->text() + QLatin1Char('=') + list->item(r, 1)->text();
        QCOMPARE(shown, QStringList({QStringLiteral("Категорія складності="), QStringLiteral("Площа, га=12,3457"),
                                     QStringLiteral("Кількість ділянок=3"), QStringLiteral("Масштаб=2000"),
                                     QStringLiteral("Так/ні=ні")}));
        // The scale offers the usual 1:N choices once its row is chosen.
        QVERIFY(editor.pickList(3).isEmpty());
        list->setCurrentCell(3, 1);
        QVERIFY(editor.pickList(3).contains(QStringLiteral("1:500")));
        // The area offers the section's price ranges, one entry per range; a note's parameter the
        // ranges of its notes, none where it has a single note.
        list->setCurrentCell(1, 1);
        QCOMPARE(editor.pickList(1), QStringList({QStringLiteral("10"), QStringLiteral("12,3456")}));
        list->setCurrentCell(2, 1);
        QVERIFY(editor.pickList(2).isEmpty());
        list->item(3, 1)->setText(QStringLiteral("1:500"));
        list->item(2, 1)->setText(QStringLiteral("2,5"));   // a count of 2.5 parcels is no count
        ui::MessageBoxScript boxes({ui::Answer::No, ui::Answer::Yes});
        editor.accept();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("Кількість ділянок")), qPrintable(boxes.texts().first()));
        // Kept open to correct it, the window still shows what was typed; closed without it, the
        // stored count stays.
        QVERIFY(editor.isVisible());
        QCOMPARE(list->item(2, 1)->text(), QStringLiteral("2,5"));
        editor.accept();
        QVERIFY(!editor.isVisible());
        QCOMPARE(boxes.texts().size(), 2);
        const auto stored = [&](int kindId) {
            return m.connection()
                .scalar(QStringLiteral("Select PValue From CostParam Where ID_TypeParameter = :k"), {{QStringLiteral("k"), kindId}})
                .toDouble();
        };
        QCOMPARE(stored(101), 25.0);
        QCOMPARE(stored(102), 12.34567);
        QCOMPARE(stored(103), 500.0);
        QCOMPARE(stored(104), 3.0);
        QCOMPARE(stored(106), 0.5);
    }

    // Esc and the close box always close the parameter window in the end: a value that cannot be
    // stored, or a store that fails (a lost connection), is named with the question whether to
    // close without it; "Ні" keeps the window and the typed value, "Так" closes it and the stored
    // value stays.
    void parameterEditorAlwaysCloses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("storeFails");
        QTest::addColumn<bool>("escape");   // else the close box
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("named");   // in the question
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("stored");
        const int yes = int(ui::Answer::Yes), no = int(ui::Answer::No);
        const QString lost = QStringLiteral("Зв'язок із сервером втрачено");
        const QString count = QStringLiteral("Кількість ділянок");
        QTest::newRow("store fails, Esc, Так closes") << "5" << true << true << yes << lost << false << 3.0;
        QTest::newRow("store fails, close box, Так closes") << "5" << true << false << yes << lost << false << 3.0;
        QTest::newRow("store fails, Ні keeps it") << "5" << true << true << no << lost << true << 3.0;
        QTest::newRow("no count, Так closes") << "2,5" << false << true << yes << count << false << 3.0;
        QTest::newRow("no count, Ні keeps it") << "2,5" << false << false << no << count << true << 3.0;
        QTest::newRow("stored, nothing asked") << "5" << false << true << yes << "" << false << 5.0;
    }
    void parameterEditorAlwaysCloses()
    {
        QFETCH(QString, typed);
        QFETCH(bool, storeFails);
        QFETCH(bool, escape);
        QFETCH(int, answer);
        QFETCH(QString, named);
        QFETCH(bool, open);
        QFETCH(double, stored);
        Estimate m(QStringLiteral("sqlite"));
        m.agreementWithParcels(true);
        m.addSection(11);
        TCostEstimate(m.dm4, *DM2()).FillCostParams();
        m.setParam(104, 3);
        DataSet &params = *m.dm4.TbCostParam;
        const DataSet::Event before = params.beforePost;
        params.beforePost = [storeFails](DataSet &) {
            if (storeFails)
                throw ds::DataSetError(QStringLiteral("Зв'язок із сервером втрачено"));
        };

        TEditParam editor;
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTableWidget *list = editor.ListEdit;
        QCOMPARE(list->item(2, 0)->text(), QStringLiteral("Кількість ділянок"));
        list->item(2, 1)->setText(typed);
        ui::MessageBoxScript boxes({ui::Answer(answer)});
        if (escape)
            QTest::keyClick(&editor, Qt::Key_Escape);
        else
            editor.close();
        const bool openAfter = editor.isVisible();
        const QString typedAfter = list->item(2, 1)->text();
        const QStringList asked = boxes.texts();
        const double storedAfter =
            m.connection().scalar(QStringLiteral("Select PValue From CostParam Where ID_TypeParameter = 104")).toDouble();
        params.beforePost = before;
        if (editor.isVisible()) {   // never left open for the next case (hidden, it stores once more)
            ui::MessageBoxScript quiet;
            editor.QDialog::done(QDialog::Rejected);
        }

        if (named.isEmpty()) {
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.first().contains(named) && asked.first().contains(QStringLiteral("Закрити вікно")),
                     qPrintable(asked.first()));
        }
        QCOMPARE(openAfter, open);
        if (open)
            QCOMPARE(typedAfter, typed);
        QCOMPARE(storedAfter, stored);
    }
};

TAVO_TEST(CostEstimateTest)
#include "CostEstimateTest.moc"
