// The selection by criteria on both engines (TAVO_NEEDS_PGSQL): which invoice rows each criterion
// finds in a small catalog, typed texts that must stay data, the statement the user gets on the
// clipboard, and the criteria and result windows as a user drives them.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "documents/FSelect.h"
#include "documents/LstSelect.h"
#include "ui/MessageBoxes.h"

namespace {

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

using Criteria = TDM1::SelectionCriteria;

// The catalog: five invoices with parcels and subjects of right, one without parcels, one without
// subjects. The rows a selection lists are invoice x parcel x subject.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
        // number, customer, full sum, contract price, invoice / agreement / act / payment / due dates
        invoice("1", "Іваненко Петро", 1000, 0, day(2024, 5, 1), day(2024, 5, 2), day(2024, 6, 1), day(2024, 5, 20),
                day(2024, 7, 1));
        parcel("1", "3221010100:01:001:0001", "м. Київ, вул. Хрещатик, 1", 500);
        subject("1", "Іваненко Петро");

        invoice("2", "ТОВ \"Дем'ян\"", 2500.5, 0, day(2024, 5, 31), day(2024, 6, 1), {}, {}, day(2024, 8, 1));
        parcel("2", "3221010100:02:002:0002", "с. Петрівка, вул. Садова, 3", 1200);
        parcel("2", "3221080500:03:003:0003", "с. Петрівка, вул. Польова, 9", 3000);
        subject("2", "Дем'яненко Олег");
        subject("2", "Петренко Ірина");

        // The contract price, not the estimate, is the invoice's sum.
        invoice("3", "петро іваненко", 1500, 700, day(2025, 1, 10), day(2025, 1, 10), day(2025, 2, 1), day(2025, 1, 15),
                day(2025, 3, 1));
        parcel("3", "4610136300:01:001:0100", "м. Львів, пл. Ринок, 1", 250.5);
        subject("3", "ФОП Ковальчук");

        invoice("4", {}, 50, 0, day(2024, 4, 30), day(2024, 4, 30), {}, {}, {});
        parcel("4", "5110100000:01:001:0001", "м. Одеса", 80);
        subject("4", "Без замовника");

        invoice("5", "Сидоренко", 100000, 0, day(2024, 12, 31), day(2024, 12, 31), {}, {}, {});
        parcel("5", "3221010100:05:005:0005", "с. Петрівка", 10000);
        subject("5", "Сидоренко Анна");

        invoice("6", "Без ділянок", 10, 0, day(2024, 5, 10), day(2024, 5, 10), {}, {}, {});
        subject("6", "Без ділянок");

        invoice("7", "Без суб'єктів", 20, 0, day(2024, 5, 11), day(2024, 5, 11), {}, {}, {});
        parcel("7", "3221010100:07:007:0007", "с. Петрівка", 700);

        dm1.QbAgreement->requery();
    }

    void invoice(const char *number, const char *customer, double full, double real, const QDateTime &score,
                 const QDateTime &agreement, const QDateTime &akt, const QDateTime &payment, const QDateTime &termin)
    {
        const auto date = [](const QDateTime &d) { return d.isValid() ? QVariant(d) : QVariant(); };
        m_keys.insert(QLatin1String(number),
                      connection()
                          .insert(QStringLiteral("Agreement"),
                                  {{QStringLiteral("Score_Num"), QLatin1String(number)},
                                   {QStringLiteral("Cust_Name"), customer ? QVariant(QString::fromUtf8(customer)) : QVariant()},
                                   {QStringLiteral("Sum_Full"), full},
                                   {QStringLiteral("Sum_Real"), real},
                                   {QStringLiteral("Score_Date"), score},
                                   {QStringLiteral("Agreement_Date"), agreement},
                                   {QStringLiteral("Akt_Date"), date(akt)},
                                   {QStringLiteral("Payment_Date"), date(payment)},
                                   {QStringLiteral("Termin_Date"), date(termin)}},
                                  QStringLiteral("ID_Agreement"))
                          .toLongLong());
    }
    void parcel(const char *number, const char *ikn, const char *address, double area)
    {
        connection().insert(QStringLiteral("AgrObject"),
                            {{QStringLiteral("ID_Agreement"), m_keys.value(QLatin1String(number))},
                             {QStringLiteral("IKN"), QLatin1String(ikn)},
                             {QStringLiteral("Address"), QString::fromUtf8(address)},
                             {QStringLiteral("Area"), area}},
                            QStringLiteral("ID_AgrObject"));
    }
    void subject(const char *number, const char *name)
    {
        connection().insert(QStringLiteral("AgrUser"),
                            {{QStringLiteral("ID_Agreement"), m_keys.value(QLatin1String(number))},
                             {QStringLiteral("NameUser"), QString::fromUtf8(name)},
                             {QStringLiteral("DateFirst"), day(2024, 1, 1)}},
                            QStringLiteral("ID_AgrUser"));
    }
    qint64 key(const char *number) const { return m_keys.value(QLatin1String(number)); }
    qint64 count(const QString &table) { return connection().scalar(QStringLiteral("select count(*) from ") + table).toLongLong(); }

    // The invoice numbers of the selection's rows, in the list's order.
    QStringList rows()
    {
        QStringList numbers;
        ds::DataSet *set = dm1.QbSelect;
        for (set->first(); !set->eof(); set->next())
            numbers << set->fieldByName(QStringLiteral("Score_Num")).asString();
        return numbers;
    }

private:
    QHash<QString, qint64> m_keys;
};

QStringList engines()
{
    return {QStringLiteral("sqlite"), QStringLiteral("pgsql")};
}

std::pair<QDate, QDate> dates(int y1, int m1, int d1, int y2, int m2, int d2)
{
    return {QDate(y1, m1, d1), QDate(y2, m2, d2)};
}

struct Case {
    const char *tag;
    std::function<void(Criteria &)> set;
    QStringList found;   // invoice numbers of the rows, in order
};

// Every criterion alone, combinations, the bounds of each range (both included), and the typed
// texts that would change a pasted statement.
const QList<Case> &cases()
{
    static const QList<Case> list{
        {"none", [](Criteria &) {}, {"1", "2", "2", "2", "2", "3", "4", "5"}},
        {"customer-any-case", [](Criteria &c) { c.customer = QStringLiteral("ПЕТРО"); }, {"1", "3"}},
        {"customer-untrimmed", [](Criteria &c) { c.customer = QStringLiteral(" іваненко"); }, {"3"}},
        {"customer-quote", [](Criteria &c) { c.customer = QStringLiteral("'"); }, {"2", "2", "2", "2"}},
        {"customer-injection", [](Criteria &c) { c.customer = QStringLiteral("'; drop table Access;--"); }, {}},
        {"customer-or-true", [](Criteria &c) { c.customer = QStringLiteral("' or '1'='1"); }, {}},
        {"customer-empty-text", [](Criteria &c) { c.customer = QString(); }, {"1", "2", "2", "2", "2", "3", "5"}},
        {"score-date-bounds", [](Criteria &c) { c.scoreDate = dates(2024, 5, 1, 2024, 5, 31); }, {"1", "2", "2", "2", "2"}},
        {"score-date-one-day", [](Criteria &c) { c.scoreDate = dates(2024, 5, 31, 2024, 5, 31); }, {"2", "2", "2", "2"}},
        {"score-date-reversed", [](Criteria &c) { c.scoreDate = dates(2024, 5, 31, 2024, 5, 1); }, {}},
        {"agreement-date", [](Criteria &c) { c.agreementDate = dates(2024, 6, 1, 2025, 1, 10); }, {"2", "2", "2", "2", "3", "5"}},
        {"akt-date-skips-empty", [](Criteria &c) { c.aktDate = dates(2000, 1, 1, 2030, 1, 1); }, {"1", "3"}},
        {"payment-date", [](Criteria &c) { c.paymentDate = dates(2025, 1, 15, 2025, 1, 15); }, {"3"}},
        {"termin-date", [](Criteria &c) { c.terminDate = dates(2024, 7, 1, 2024, 8, 1); }, {"1", "2", "2", "2", "2"}},
        {"sum-contract-price", [](Criteria &c) { c.sum = std::pair{700.0, 1000.0}; }, {"1", "3"}},
        {"sum-fraction", [](Criteria &c) { c.sum = std::pair{2500.5, 2500.5}; }, {"2", "2", "2", "2"}},
        {"sum-zero-zero", [](Criteria &c) { c.sum = std::pair{0.0, 0.0}; }, {}},
        {"ikn", [](Criteria &c) { c.ikn = QStringLiteral("3221010100"); }, {"1", "2", "2", "5"}},
        {"ikn-underscore-wildcard", [](Criteria &c) { c.ikn = QStringLiteral(":0_:00"); }, {"1", "2", "2", "2", "2", "3", "4", "5"}},
        {"ikn-injection", [](Criteria &c) { c.ikn = QStringLiteral("'; drop table Access;--"); }, {}},
        {"subject", [](Criteria &c) { c.subject = QStringLiteral("дем'ян"); }, {"2", "2"}},
        {"subject-injection", [](Criteria &c) { c.subject = QStringLiteral("'); delete from AgrUser;--"); }, {}},
        {"address", [](Criteria &c) { c.address = QStringLiteral("Петрівка"); }, {"2", "2", "2", "2", "5"}},
        {"address-injection", [](Criteria &c) { c.address = QStringLiteral("'; drop table Access;--"); }, {}},
        {"area", [](Criteria &c) { c.area = std::pair{250.5, 1200.0}; }, {"1", "2", "2", "3"}},
        {"parcel-and-subject", [](Criteria &c) {
             c.address = QStringLiteral("Садова");
             c.subject = QStringLiteral("Петренко");
         }, {"2"}},
        {"all-criteria", [](Criteria &c) {
             c.customer = QStringLiteral("Дем");
             c.scoreDate = dates(2024, 5, 31, 2024, 5, 31);
             c.agreementDate = dates(2024, 6, 1, 2024, 6, 1);
             c.terminDate = dates(2024, 8, 1, 2024, 8, 1);
             c.sum = std::pair{2500.0, 2501.0};
             c.ikn = QStringLiteral(":03:");
             c.subject = QStringLiteral("Олег");
             c.address = QStringLiteral("Польова");
             c.area = std::pair{3000.0, 3000.0};
         }, {"2"}},
    };
    return list;
}

}  // namespace

class SelectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;
    std::unique_ptr<Modules> m_shared;
    QString m_sharedEngine;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = std::make_unique<testsupport::TempSettings>();
        QVERIFY(m_settings->isValid());
    }
    void cleanupTestCase()
    {
        m_shared.reset();
        m_settings.reset();
    }

    // Each criterion against the catalog: the rows found, in key order. The statement the user
    // is given, run as it stands, finds the same rows; no typed text changes a table.
    void criteria_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("index");
        for (const QString &engine : engines())
            for (int i = 0; i < cases().size(); ++i)
                QTest::addRow("%s-%s", qPrintable(engine), cases().at(i).tag) << engine << i;
    }
    void criteria()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, index);
        const Case &c = cases().at(index);
        // One catalog per engine: the selection changes nothing, which the counts below prove.
        if (!m_shared || m_sharedEngine != engine) {
            m_shared.reset();
            m_shared = std::make_unique<Modules>(engine);
            m_sharedEngine = engine;
        }
        Modules &m = *m_shared;
        const qint64 access = m.count(QStringLiteral("Access"));
        const qint64 subjects = m.count(QStringLiteral("AgrUser"));
        QVERIFY(access > 0);

        Criteria criteria;
        c.set(criteria);
        const QString statement = m.dm1.OpenSelection(criteria);
        QCOMPARE(m.rows(), c.found);

        const qint64 again =
            m.connection().scalar(QStringLiteral("select count(*) from (") + statement + QStringLiteral(") X")).toLongLong();
        QCOMPARE(again, qint64(c.found.size()));
        QCOMPARE(m.count(QStringLiteral("Access")), access);
        QCOMPARE(m.count(QStringLiteral("AgrUser")), subjects);
        m.dm1.QbSelect->close();
        if (index == cases().size() - 1)
            m_shared.reset();
    }

    // The statement as the user reads it: the join kept, the values written in as literals with
    // their quotes doubled, never as placeholders.
    void statementText_data() { testsupport::addEngineRows(); }
    void statementText()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        Criteria c;
        c.customer = QStringLiteral("'; drop table Access;--");
        c.scoreDate = dates(2024, 5, 1, 2024, 5, 31);
        c.sum = std::pair{10.5, 2000.0};
        const QString text = m.dm1.OpenSelection(c);
        QVERIFY2(text.contains(QStringLiteral("FROM Agreement S, AgrObject O, AgrUser U\r\n"
                                              "WHERE O.ID_Agreement = S.ID_Agreement And U.ID_Agreement = S.ID_Agreement\r\n")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("'%''; drop table Access;--%'")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("And S.Score_Date >= '2024-05-01 00:00:00' And S.Score_Date <= '2024-05-31 00:00:00'")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("And S.Summ >= 10.5 And S.Summ <= 2000")), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral("\r\nORDER BY S.ID_Agreement")), qPrintable(text));
        QVERIFY2(!text.contains(QLatin1Char(':') + QStringLiteral("Customer")), qPrintable(text));
    }
    // The two windows as a user drives them: the choices of the boxes, the grid's columns by the
    // criteria checked, a comma in a bound, "Новий", empty sum boxes, a typed injection, moving
    // the register to a row, a refused statement and the tabs without criteria.
    void windows_data() { testsupport::addEngineRows(); }
    void windows()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ui::MessageBoxScript boxes;
        std::unique_ptr<TSelect> owner(EnsureSelect(nullptr));
        TSelect *w = owner.get();
        w->show();
        QCOMPARE(w->cbScoreCust->count(), 6);
        QVERIFY(w->cbObjectUser->findText(QStringLiteral("Дем'яненко Олег")) >= 0);
        QCOMPARE(w->cbObjectAddress->count(), 6);
        QVERIFY(!w->SpeedButton2->isEnabled());   // no firm list installed

        // Only the area, typed with a decimal comma: the eight parcel columns.
        w->cObjectArea->setChecked(true);
        w->edObjAreaFrom->setText(QStringLiteral("250,5"));
        w->edObjAreaTo->setText(QStringLiteral("1200"));
        TListSelect *list = EnsureListSelect(w);
        list->show();
        const auto titles = [list] {
            QStringList t;
            for (int i = 0; i < list->DBGrid->model()->columnCount(); ++i)
                t << list->DBGrid->model()->headerData(i, Qt::Horizontal).toString();
            return t;
        };
        QCOMPARE(m.rows(), (QStringList{"1", "2", "2", "3"}));
        QCOMPARE(list->DBGrid->model()->rowCount(), 4);
        QCOMPARE(titles(), (QStringList{"Рахунок №", "Дата", "Догорір №", "Дата", "Кадастровий номер", "Суб'єкт права",
                                        "Адреса земельної ділянки", "Площа"}));
        QCOMPARE(list->StatusBar1->currentMessage(), QStringLiteral("Знайдено записів: 4"));
        QVERIFY2(QApplication::clipboard()->text().contains(QStringLiteral("And O.Area >= 250.5 And O.Area <= 1200")),
                 qPrintable(QApplication::clipboard()->text()));

        // "Новий" unchecks, the typed values stay; every invoice with parcels and subjects shows.
        w->sbNew->click();
        QVERIFY(!w->cObjectArea->isChecked());
        QCOMPARE(w->edObjAreaFrom->text(), QStringLiteral("250,5"));
        list->tbOpen->trigger();
        QCOMPARE(m.rows().size(), 8);
        QCOMPARE(titles(), (QStringList{"Рахунок №", "Дата", "Догорір №", "Дата", "Термін здачі робіт", "Замовник", "Сума"}));
        QCOMPARE(list->DBGrid->model()->index(0, 6).data().toString(), QStringLiteral("1000,00"));

        // The pickers' days, both included.
        w->cScoreScore->setChecked(true);
        w->DateTimePicker3->setDate(QDate(2024, 5, 31));
        w->DateTimePicker4->setDate(QDate(2024, 5, 31));
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), (QStringList{"2", "2", "2", "2"}));
        w->cScoreScore->setChecked(false);

        // A sum with empty boxes is a sum from 0 to 0.
        w->cScoreSum->setChecked(true);
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), QStringList());
        QCOMPARE(list->StatusBar1->currentMessage(), QStringLiteral("Знайдено записів: 0"));
        w->cScoreSum->setChecked(false);

        // A typed statement is a text to look for.
        const qint64 access = m.count(QStringLiteral("Access"));
        w->cScoreCust->setChecked(true);
        w->cbScoreCust->setEditText(QStringLiteral("'; drop table Access;--"));
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), QStringList());
        QCOMPARE(m.count(QStringLiteral("Access")), access);

        // Showing the window again refills the boxes and keeps what was typed.
        w->hide();
        w->show();
        QCOMPARE(w->cbScoreCust->currentText(), QStringLiteral("'; drop table Access;--"));
        QCOMPARE(w->cbScoreCust->count(), 6);

        // The firm pick puts the chosen firm's name into the customer box, and only on "Ok".
        const qint64 firm = m.connection()
                                .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ \"Дем'ян\"")}},
                                        QStringLiteral("ID_Firm"))
                                .toLongLong();
        m.dm1.QbFirm->requery();
        bool chosen = false;
        TSelect::chooseFirm = [&](QWidget *) {
            return chosen && m.dm1.QbFirm->locate(QStringLiteral("ID_Firm"), firm);
        };
        w->hide();
        w->show();
        QVERIFY(w->SpeedButton2->isEnabled());
        w->SpeedButton2->click();
        QCOMPARE(w->cbScoreCust->currentText(), QStringLiteral("'; drop table Access;--"));
        chosen = true;
        w->SpeedButton2->click();
        TSelect::chooseFirm = {};
        QCOMPARE(w->cbScoreCust->currentText(), QStringLiteral("ТОВ \"Дем'ян\""));
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), (QStringList{"2", "2", "2", "2"}));

        // "Вибір запису" moves the register to the row's invoice; the list stays.
        w->cbScoreCust->setEditText(QStringLiteral("сидоренко"));
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), QStringList{"5"});
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), m.key("1")));
        list->ToolButton2->trigger();
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("ID_Agreement")).asLargeInt(), m.key("5"));
        QVERIFY(list->isVisible());
        QCOMPARE(boxes.texts(), QStringList());

        const QString clipboard = QApplication::clipboard()->text();
        // The other tabs hold no criteria: no criteria statement, no rows, nothing left for the
        // list's print to open again.
        w->PageControl1->setCurrentIndex(1);
        list->tbOpen->trigger();
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(m.dm1.QbSelect->isActive());
        QVERIFY(m.dm1.QbSelect->isEmpty());
        QCOMPARE(list->DBGrid->model()->rowCount(), 0);
        QCOMPARE(list->StatusBar1->currentMessage(), QStringLiteral("Знайдено записів: 0"));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        w->PageControl1->setCurrentIndex(0);
        list->tbOpen->trigger();
        QCOMPARE(m.rows(), QStringList{"5"});

        // A statement the engine refuses: its error shows, the list is empty, the status and the
        // clipboard keep what they had.
        m.connection().exec(QStringLiteral("drop table AgrUser"));
        list->tbOpen->trigger();
        QCOMPARE(boxes.texts().size(), 1);
        QVERIFY(!m.dm1.QbSelect->isActive());
        QCOMPARE(list->DBGrid->model()->rowCount(), 0);
        QCOMPARE(list->StatusBar1->currentMessage(), QStringLiteral("Знайдено записів: 1"));
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
    }
};

TAVO_TEST(SelectionTest)
#include "SelectionTest.moc"
