// The cost estimate of an agreement (TAVO_NEEDS_PGSQL for the calculation's rows): parameters
// from the price catalog, parcel totals, the chosen price rows and notes; the estimate tab of a
// new agreement; and the parameter editor, which stores only what the user changed.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/Data1.h"
#include "data/Data2.h"
#include "data/Data4.h"
#include "dataset/DataSet.h"
#include "documents/CostEstimate.h"
#include "documents/EdAgreement.h"
#include "documents/EdParam.h"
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
        m.dm1.Rights.fill(true);
        const qint64 performer = m.connection()
                                     .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Виконавець")},
                                                                      {QStringLiteral("Name_Small"), QStringLiteral("Виконавець")}},
                                             QStringLiteral("ID_Firm"))
                                     .toLongLong();
        for (DataSet *set : {m.dm1.QbFirm, m.dm1.QsFirm, m.dm1.QbAgreement})
            set->requery();
        TNewAgreement::catalogWindows.pickSections = [](QWidget *, const TNewAgreement::AddSection &add) {
            add(QStringLiteral("Розділ 11"), 11, 0);
            add(QStringLiteral("Розділ 12"), 12, 0);
        };
        m.dm1.QbAgreement->append();
        m.dm1.QbAgreement->fieldByName(QStringLiteral("Cust_TypeUser")).setValue(1);
        m.dm1.QbAgreement->fieldByName(QStringLiteral("Reg_Firm")).setValue(performer);
        TNewAgreement *w = NewAgreement();
        w->setHint(QStringLiteral("New"));
        w->show();
        w->cbUserName->setText(QStringLiteral("Шевченко Тарас Григорович"));
        w->edUserCode->setText(QStringLiteral("1234567890"));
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
        QTimer::singleShot(0, [] {
            if (auto *editor = qobject_cast<TEditParam *>(QApplication::activeModalWidget()))
                editor->reject();
        });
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
        QTimer::singleShot(0, [] {
            if (auto *editor = qobject_cast<TEditParam *>(QApplication::activeModalWidget()))
                editor->reject();
        });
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
        list->item(3, 1)->setText(QStringLiteral("1:500"));
        list->item(2, 1)->setText(QStringLiteral("2,5"));   // a count of 2.5 parcels is no count
        ui::MessageBoxScript boxes;
        editor.accept();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("Кількість ділянок")), qPrintable(boxes.texts().first()));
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
};

TAVO_TEST(CostEstimateTest)
#include "CostEstimateTest.moc"
