// The registers' comment memos and grids as a new user meets them: typing over an empty
// register creates nothing, a typed comment is stored when the user leaves it (another control,
// another tab, closing the program), and keys that open no quick search never move the row.
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "ShownMainWindow.h"
#include "TestRegistry.h"
#include "core/FAbout.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/FNewForAll.h"
#include "journal/FMain.h"
#include "ui/MessageBoxes.h"

namespace {

struct Modules : testsupport::BusinessModules {
    Modules() : BusinessModules(QStringLiteral("sqlite")) { dm1.Rights.fill(true); }

    qint64 count(const QString &table)
    {
        return connection().scalar(QStringLiteral("select count(*) from ") + table).toLongLong();
    }
    QString note(const QString &table)
    {
        return connection().scalar(QStringLiteral("select Note from ") + table).toString();
    }
};

void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

QPlainTextEdit *memoOf(TMain &main, int tab)
{
    return tab == 0 ? main.DBMemoAgreement : main.DBMemoPayment;
}

}  // namespace

class MainPendingEditsTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

    void registerRows()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::newRow("invoices") << 0 << QStringLiteral("Agreement");
        QTest::newRow("payment orders") << 1 << QStringLiteral("AgrPay");
    }

private Q_SLOTS:
    // Over an empty register the memo is read-only: typing and leaving it adds no record, no
    // number and no change-log row.
    void emptyRegisterTypesNothing_data() { registerRows(); }
    void emptyRegisterTypesNothing()
    {
        QFETCH(int, tab);
        QFETCH(QString, table);
        Modules m;
        ShownMainWindow w(m.dm1);
        w.main.PageControl1->setCurrentIndex(tab);
        QPlainTextEdit *memo = memoOf(w.main, tab);
        QVERIFY(memo->isReadOnly());

        memo->setFocus();
        typeText(memo, QStringLiteral("коментар"));
        w.main.PageControl1->widget(tab)->findChild<QTableView *>()->setFocus();
        QCoreApplication::processEvents();

        ds::DataSet *set = tab == 0 ? m.dm1.QbAgreement : m.dm1.QbPayment;
        QVERIFY(!set->isEditing());
        QCOMPARE(set->recordCount(), 0);
        QCOMPARE(m.count(table), 0);
        QCOMPARE(m.count(QStringLiteral("EventEdit")), 0);
    }

    // A comment typed into the only row reaches the table however the user moves on.
    void commentStoredOnLeaving_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("how");
        for (const char *how : {"focus", "tab", "close"}) {
            QTest::addRow("invoices, %s", how) << 0 << QStringLiteral("Agreement") << QString::fromLatin1(how);
            QTest::addRow("payment orders, %s", how) << 1 << QStringLiteral("AgrPay") << QString::fromLatin1(how);
        }
    }
    void commentStoredOnLeaving()
    {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(QString, how);
        Modules m;
        if (tab == 0)
            m.connection().insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("1")}},
                                  QStringLiteral("ID_Agreement"));
        else
            m.connection().insert(QStringLiteral("AgrPay"), {{QStringLiteral("Number"), QStringLiteral("1")}},
                                  QStringLiteral("ID_AgrPay"));
        ShownMainWindow w(m.dm1);
        w.main.PageControl1->setCurrentIndex(tab);
        QPlainTextEdit *memo = memoOf(w.main, tab);
        QVERIFY(!memo->isReadOnly());
        memo->setFocus();
        typeText(memo, QStringLiteral("нове"));

        ui::MessageBoxScript answers({ui::Answer::Ok});
        if (how == QLatin1String("focus")) {
            w.main.PageControl1->widget(tab)->findChild<QTableView *>()->setFocus();
        } else if (how == QLatin1String("tab")) {
            w.main.PageControl1->setCurrentIndex(tab == 0 ? 2 : 0);
        } else {
            QVERIFY(w.main.close());
        }
        QCoreApplication::processEvents();
        QCOMPARE(m.note(table), QStringLiteral("нове"));
    }

    // Keys that open no quick-search box (Latin letters, signs, a blank) leave the current row
    // where it was, in the register and in a list chosen from with Enter.
    void keysWithoutSearchKeepTheRow()
    {
        Modules m;
        for (const char *n : {"a1", "b2", "c3"})
            m.connection().insert(QStringLiteral("Agreement"),
                                  {{QStringLiteral("Score_Num"), QString::fromLatin1(n)},
                                   {QStringLiteral("Cust_Name"), QString::fromLatin1(n)}},
                                  QStringLiteral("ID_Agreement"));
        ShownMainWindow w(m.dm1);
        QTableView *grid = w.main.PageControl1->widget(0)->findChild<QTableView *>();
        grid->setFocus();
        m.dm1.QbAgreement->first();
        // The view's own search would look in the column of the current cell: the customer's.
        int customer = 0;
        while (customer < grid->model()->columnCount()
               && grid->model()->headerData(customer, Qt::Horizontal).toString() != QStringLiteral("Замовник"))
            ++customer;
        QVERIFY(customer < grid->model()->columnCount());
        grid->setCurrentIndex(grid->model()->index(0, customer));
        const QString before = m.dm1.QbAgreement->fieldByName(QStringLiteral("Score_Num")).asString();
        typeText(grid, QStringLiteral("bc+ "));
        QCOMPARE(m.dm1.QbAgreement->fieldByName(QStringLiteral("Score_Num")).asString(), before);
        QVERIFY(!TNewForAll::shared(&w.main)->isVisible());
    }
};

TAVO_TEST(MainPendingEditsTest)
#include "MainPendingEditsTest.moc"
