// The change-history window on both engines (TAVO_NEEDS_PGSQL): which log rows it shows for the
// register's current record, and that the record kind never becomes part of the query text.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "TestRegistry.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "journal/FListEvent.h"
#include "ui/MessageBoxes.h"

namespace {

struct Modules : testsupport::BusinessModules {
    using BusinessModules::BusinessModules;

    // A log-in row of its own; the module then writes its log rows under it.
    QVariant logIn(const QString &login, const QString &name, const QString &computer)
    {
        return connection().insert(QStringLiteral("EventUser"),
                                   {{QStringLiteral("Login"), login},
                                    {QStringLiteral("Name"), name},
                                    {QStringLiteral("Computer"), computer}},
                                   QStringLiteral("ID_EventUser"));
    }

    // A change-log row of the given kind, type and record key, under the run's log-in.
    void logRow(const QString &kind, int type, const QVariant &key)
    {
        connection().insert(QStringLiteral("EventEdit"),
                            {{QStringLiteral("ID_EventUser"), fixture.dm2().SessionId},
                             {QStringLiteral("ID_TypeEvent"), type},
                             {QStringLiteral("TableName"), kind},
                             {QStringLiteral("ID_Code"), key}},
                            QStringLiteral("ID_EventEdit"));
    }

};

ds::Field &f(ds::DataSet *set, const char *name)
{
    return set->fieldByName(QLatin1String(name));
}

QVariant newAgreement(TDM1 &dm1)
{
    dm1.QbAgreement->append();
    f(dm1.QbAgreement, "Sum_Full").setValue(100.0);
    dm1.QbAgreement->post();
    return f(dm1.QbAgreement, "ID_Agreement").value();
}

QString cell(const QTableView *grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

}  // namespace

class ListEventTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // A new invoice has one creation row, by the user of this run's log-in; rows of another
    // invoice, of its printing ("score") and of a payment order with the same number are not its.
    void newInvoiceHistory_data() { testsupport::addEngineRows(); }
    void newInvoiceHistory()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        TDM2 &dm2 = m.fixture.dm2();
        m.logIn(QStringLiteral("інший"), QStringLiteral("Інший користувач"), QStringLiteral("PC-2"));
        dm2.SessionId = m.logIn(QStringLiteral("sa"), QStringLiteral("Адміністратор"), QStringLiteral("PC-7")).toInt();
        dm2.QbEventUser->requery();

        const QVariant key = newAgreement(m.dm1);
        const QVariant other = newAgreement(m.dm1);
        QVERIFY(key != other);
        for (const QString &kind : {QStringLiteral("score"), QStringLiteral("agrpay")})
            m.logRow(kind, kind == QLatin1String("score") ? 4 : 1, key);
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), key));

        ui::MessageBoxScript boxes;
        TListEvent window;
        window.Mode = QStringLiteral("agreement");
        window.show();

        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.windowTitle(), QStringLiteral("Список змін обраного запису"));
        QCOMPARE(window.Label7->text(), QStringLiteral("рахунки/угоди/акты"));
        const QTableView *grid = window.DBGrid1;
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{QStringLiteral("Дата"), QStringLiteral("Дія"), QStringLiteral("Им'я"),
                                      QStringLiteral("Користувач"), QStringLiteral("Комп'ютер"),
                                      QStringLiteral("Інформація що до запису")}));
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(cell(grid, 0, 1), QStringLiteral("создание"));
        QCOMPARE(cell(grid, 0, 2), QStringLiteral("sa"));
        QCOMPARE(cell(grid, 0, 3), QStringLiteral("Адміністратор"));
        QCOMPARE(cell(grid, 0, 4), QStringLiteral("PC-7"));
        QCOMPARE(window.headerLabel(QStringLiteral("EventName"))->text(), QStringLiteral("создание"));
        QCOMPARE(window.headerLabel(QStringLiteral("Login"))->text(), QStringLiteral("sa"));
        QCOMPARE(window.headerLabel(QStringLiteral("Name"))->text(), QStringLiteral("Адміністратор"));

        // The kind and the key went in as values, the text is the data module's own.
        QVERIFY(dm2.QbEvent->sql().contains(QLatin1String(":TableName")));
        QVERIFY(!dm2.QbEvent->sql().contains(QLatin1String("'agreement'")));

        // The query is open only while the window is shown.
        window.close();
        QVERIFY(!dm2.QbEvent->isActive());

        // Shown again on the other invoice, it reads that one's key afresh.
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), other));
        window.show();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(dm2.QbEvent->fieldByName(QStringLiteral("ID_Code")).value().toLongLong(), other.toLongLong());
        window.close();
    }

    // A payment order's and a tax invoice's history: each mode reads the key of its own
    // register's current row and shows only the rows of its own kind.
    void paymentAndTaxInvoiceHistory_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s agrpay", engine) << QString::fromLatin1(engine) << QStringLiteral("agrpay")
                                               << QStringLiteral("платіжні доручення");
            QTest::addRow("%s agrtax", engine) << QString::fromLatin1(engine) << QStringLiteral("agrtax")
                                               << QStringLiteral("податкові накладні");
        }
    }
    void paymentAndTaxInvoiceHistory()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, mode);
        QFETCH(QString, title);
        Modules m(engine);
        TDM2 &dm2 = m.fixture.dm2();
        dm2.SessionId = m.logIn(QStringLiteral("sa"), QStringLiteral("Адміністратор"), QStringLiteral("PC-7")).toInt();
        dm2.QbEventUser->requery();

        // Two payment orders and one tax invoice, so the registers' current keys differ.
        for (const char *number : {"П-1", "П-2"}) {
            m.dm1.QbPayment->append();
            f(m.dm1.QbPayment, "Number").setValue(QString::fromUtf8(number));
            f(m.dm1.QbPayment, "Summ").setValue(10.0);
            m.dm1.QbPayment->post();
        }
        const QVariant payment = f(m.dm1.QbPayment, "ID_AgrPay").value();
        newAgreement(m.dm1);
        m.dm1.QbTaxBlank->append();
        m.dm1.QbTaxBlank->post();
        const QVariant tax = f(m.dm1.QbTaxBlank, "ID_AgrTax").value();
        QVERIFY(payment != tax);
        const bool payments = mode == QLatin1String("agrpay");
        const QVariant key = payments ? payment : tax;
        QVERIFY(m.dm1.QbPayment->locate(QStringLiteral("ID_AgrPay"), payment));
        QVERIFY(m.dm1.QbTaxBlank->locate(QStringLiteral("ID_AgrTax"), tax));
        // A row of another kind under the same key is not this record's.
        m.logRow(payments ? QStringLiteral("agrtax") : QStringLiteral("agrpay"), 2, key);

        ui::MessageBoxScript boxes;
        TListEvent window;
        window.Mode = mode;
        window.show();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.Label7->text(), title);
        QCOMPARE(window.DBGrid1->model()->rowCount(), 1);
        QCOMPARE(cell(window.DBGrid1, 0, 1), QStringLiteral("создание"));
        QCOMPARE(dm2.QbEvent->fieldByName(QStringLiteral("TableName")).asString(), mode);
        QCOMPARE(dm2.QbEvent->fieldByName(QStringLiteral("ID_Code")).value().toLongLong(), key.toLongLong());
        window.close();
    }

    // The record kind reaches the database only as a bound value: a kind carrying a quote or a
    // condition of its own shows an empty list, not every log row and not an SQL error.
    void quotedKindIsData_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        const QList<QPair<const char *, QString>> modes{{"or", QStringLiteral("agreement' Or '1'='1")},
                                                        {"comment", QStringLiteral("agreement'--")},
                                                        {"quote", QStringLiteral("agr'eement")}};
        for (const QString &engine : {QStringLiteral("sqlite"), QStringLiteral("pgsql")})
            for (const auto &[tag, mode] : modes)
                QTest::addRow("%s-%s", qPrintable(engine), tag) << engine << mode;
    }
    void quotedKindIsData()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, mode);
        Modules m(engine);
        TDM2 &dm2 = m.fixture.dm2();
        dm2.SessionId = m.logIn(QStringLiteral("sa"), QStringLiteral("Адміністратор"), QStringLiteral("PC-7")).toInt();
        dm2.QbEventUser->requery();
        newAgreement(m.dm1);
        // A log row stored under the odd kind itself: still not shown, the window has no
        // register for that kind.
        m.logRow(mode.left(20), 1, f(m.dm1.QbAgreement, "ID_Agreement").value());

        ui::MessageBoxScript boxes;
        TListEvent window;
        window.Mode = mode;
        window.show();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(window.DBGrid1->model()->rowCount(), 0);
        QCOMPARE(window.Label7->text(), QString());
        QCOMPARE(window.headerLabel(QStringLiteral("EventName"))->text(), QString());
        window.close();
    }
};

TAVO_TEST(ListEventTest)
#include "ListEventTest.moc"
