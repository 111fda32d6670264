// Two workstations on one catalog, each with its own connection and data modules, on both engines
// (TAVO_NEEDS_PGSQL): what one adds the other finds and lists, and edits of one invoice by both
// keep both changes unless they changed the same field.
#include <QComboBox>
#include <QDeadlineTimer>
#include <QThread>
#include <QTest>

#include <functional>
#include <memory>

#include "ModuleFixture.h"
#include "TestRegistry.h"
#include "WorkDirs.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetError.h"
#include "dataset/FieldBinders.h"
#include "data/references/RowReferences.h"
#include "db/DbError.h"

namespace {

// The modules the program's code reaches through DM1() and DM2() while one workstation acts.
class ActingAs {
public:
    ActingAs(TDM2 &dm2, TDM1 &dm1) : m_dm2(DM2()), m_dm1(DM1())
    {
        setDM2(&dm2);
        setDM1(&dm1);
    }
    ~ActingAs()
    {
        setDM2(m_dm2);
        setDM1(m_dm1);
    }
    ActingAs(const ActingAs &) = delete;
    ActingAs &operator=(const ActingAs &) = delete;

private:
    TDM2 *m_dm2;
    TDM1 *m_dm1;
};

// A workstation: its own connection to the catalog and its own modules, opened as start-up
// opens them.
struct Workstation {
    explicit Workstation(const testsupport::TestDatabase &db)
    {
        dm2 = std::make_unique<TDM2>(TDM2::NoStartup{});
        dm2->WorkDir = work.path();
        dm2->UserName = QStringLiteral("sa");
        dm2->connection().open(db.params());
        dm2->StoredVersion = QStringLiteral("2.0.1.2");
        dm1 = std::make_unique<TDM1>(*dm2, TDM1::NoStartup{});
        ActingAs acting(*dm2, *dm1);
        dm2->UpgradeAndOpenTables();
        dm1->DataModuleCreate();
        dm1->Rights.fill(true);
    }
    ~Workstation()
    {
        ActingAs acting(*dm2, *dm1);
        dm1.reset();
        dm2.reset();
    }
    ActingAs acting() { return ActingAs(*dm2, *dm1); }

    testsupport::WorkDir work;
    std::unique_ptr<TDM2> dm2;
    std::unique_ptr<TDM1> dm1;
};

ds::Field &f(ds::DataSet *set, const char *name)
{
    return set->fieldByName(QLatin1String(name));
}

// Waits until the connection has learnt of another one's change to the table since `seen`: a
// server tells it a moment after the other's commit, a user acts seconds later.
bool learns(db::Connection &connection, const QString &table, quint64 seen)
{
    QDeadlineTimer deadline(30000);
    while (connection.outsideChangeOf(table) <= seen) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

QVariant newFirm(TDM1 &dm1, const QString &name)
{
    dm1.QbFirm->append();
    f(dm1.QbFirm, "Name_Who").setValue(name);
    dm1.QbFirm->post();
    return f(dm1.QbFirm, "ID_Firm").value();
}

}  // namespace

class WorkstationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TempSettings> m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        m_settings = testsupport::TempSettings::withNumberingDefaults();
        QVERIFY(m_settings);
    }

    void cleanupTestCase() { m_settings.reset(); }

    // B's modules were opened before A added a person and firms: B's look-ups by tax code and
    // key, its invoice's performer and its firm pick list find them, once each; what nobody
    // added is still not found.
    void additionsOfAnotherWorkstationAreFound_data() { testsupport::addEngineRows(); }
    void additionsOfAnotherWorkstationAreFound()
    {
        TAVO_ENGINE_TEST(engine);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        Workstation b(a.fixture.database());
        const QString code = QStringLiteral("0123456789");
        db::Connection &bConnection = b.dm2->connection();
        const quint64 peopleSeen = bConnection.outsideChangeOf(QStringLiteral("People"));
        QVariant person, performer;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbPeople->append();
            f(a.dm1.QbPeople, "Family").setValue(QStringLiteral("Петренко"));
            f(a.dm1.QbPeople, "Family2").setValue(QStringLiteral("Іван"));
            f(a.dm1.QbPeople, "TaxCode").setValue(code);
            a.dm1.QbPeople->post();
            person = f(a.dm1.QbPeople, "ID_People").value();
            performer = newFirm(a.dm1, QStringLiteral("Геодезія"));
            a.dm1.QbAgreement->append();
            f(a.dm1.QbAgreement, "Reg_Firm").setValue(performer);
            f(a.dm1.QbAgreement, "Sum_Full").setValue(100.0);
            a.dm1.QbAgreement->post();
        }

        QVERIFY(learns(bConnection, QStringLiteral("People"), peopleSeen));
        auto acting = b.acting();
        TDM1 &dm1 = *b.dm1;
        // Looked up by code as the invoice window does, then by key; a code nobody has is not.
        QVERIFY(dm1.QbPeople->locate(QStringLiteral("TaxCode"), code, ds::CaseInsensitive));
        QCOMPARE(f(dm1.QbPeople, "ID_People").value().toLongLong(), person.toLongLong());
        QCOMPARE(f(dm1.QbPeople, "Family").asString(), QStringLiteral("Петренко"));
        QVERIFY(!dm1.QbPeople->locate(QStringLiteral("TaxCode"), QStringLiteral("9999999999"), ds::CaseInsensitive));
        QVERIFY(dm1.QbPeople->locate(QStringLiteral("ID_People"), person));
        // The invoice window's save finds the person and changes it rather than adding another.
        dm1.QbPeople->edit();
        f(dm1.QbPeople, "Phone").setValue(QStringLiteral("123"));
        dm1.QbPeople->post();
        QCOMPARE(a.connection().scalar(QStringLiteral("SELECT count(*) FROM People WHERE TaxCode = :c"),
                                       {{QStringLiteral("c"), code}}).toInt(), 1);

        // The invoice A made, read by the register's own re-read: its performer is shown.
        dm1.QbAgreement->requery();
        QVERIFY(dm1.QbAgreement->locate(QStringLiteral("Reg_Firm"), performer));
        ds::BinderGroup binders;
        QComboBox combo;
        binders.lookupCombo(&combo, *dm1.QbAgreement, QStringLiteral("Reg_Firm"), *dm1.QbFirm,
                            QStringLiteral("ID_Firm"), QStringLiteral("Name_Who"));
        QCOMPARE(combo.currentText(), QStringLiteral("Геодезія"));

        // A firm added after that is in the pick list when it opens, once.
        const quint64 firmSeen = bConnection.outsideChangeOf(QStringLiteral("Firm"));
        {
            ActingAs aActing(a.fixture.dm2(), a.dm1);
            newFirm(a.dm1, QStringLiteral("Геокадастр"));
        }
        const auto listed = [&combo](const QString &name) {
            int n = 0;
            for (int i = 0; i < combo.count(); ++i)
                n += combo.itemText(i) == name ? 1 : 0;
            return n;
        };
        QCOMPARE(listed(QStringLiteral("Геокадастр")), 0);
        QVERIFY(learns(bConnection, QStringLiteral("Firm"), firmSeen));
        QTest::keyClick(&combo, Qt::Key_F4);
        combo.hidePopup();
        QCOMPARE(listed(QStringLiteral("Геокадастр")), 1);
        QCOMPARE(listed(QStringLiteral("Геодезія")), 1);
        QCOMPARE(combo.currentText(), QStringLiteral("Геодезія"));
        QCOMPARE(a.connection().scalar(QStringLiteral("SELECT count(*) FROM Firm")).toInt(), dm1.QbFirm->recordCount());
    }

    // A and B edit one invoice through the invoice window's data set and both save: changes
    // of different fields are both kept (the time of the change both posts write is no
    // conflict); a change of the same field is refused to the one who saves second, naming
    // the invoice.
    void editsOfOneInvoiceByTwoWorkstations_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        QTest::addColumn<bool>("conflict");
        for (const char *engine : {"sqlite", "pgsql"}) {
            const auto row = [engine](const char *name) -> QTestData & {
                return QTest::addRow("%s: %s", engine, name) << QString::fromLatin1(engine);
            };
            row("sum beside note") << QStringLiteral("Sum_Full") << QStringLiteral("Note") << false;
            row("tax beside sum") << QStringLiteral("Sum_PDV") << QStringLiteral("Sum_Full") << false;
            row("same sum") << QStringLiteral("Sum_Full") << QStringLiteral("Sum_Full") << true;
        }
    }
    void editsOfOneInvoiceByTwoWorkstations()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(bool, conflict);
        testsupport::BusinessModules a(engine);
        a.dm1.Rights.fill(true);
        Workstation b(a.fixture.database());
        const auto value = [](const QString &field, bool first) -> QVariant {
            if (field == QLatin1String("Note"))
                return first ? QStringLiteral("від першого") : QStringLiteral("від другого");
            if (field == QLatin1String("Sum_PDV"))
                return first ? 200.0 : 210.0;
            return first ? 1200.0 : 1300.0;
        };
        QVariant id;
        QString number;
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            a.dm1.QbAgreement->append();
            f(a.dm1.QbAgreement, "Sum_Full").setValue(1000.0);
            f(a.dm1.QbAgreement, "Sum_PDV").setValue(100.0);
            f(a.dm1.QbAgreement, "Note").setValue(QStringLiteral("спершу"));
            a.dm1.QbAgreement->post();
            id = f(a.dm1.QbAgreement, "ID_Agreement").value();
            number = f(a.dm1.QbAgreement, "Score_Num").asString();
        }
        QVERIFY(!number.isEmpty());
        {
            auto acting = b.acting();
            b.dm1->QbAgreement->requery();
            QVERIFY(b.dm1->QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            b.dm1->QbAgreement->edit();
            b.dm1->QbAgreement->fieldByName(theirs).setValue(value(theirs, false));
        }
        {
            ActingAs acting(a.fixture.dm2(), a.dm1);
            QVERIFY(a.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            a.dm1.QbAgreement->edit();
            a.dm1.QbAgreement->fieldByName(mine).setValue(value(mine, true));
            a.dm1.QbAgreement->post();
        }
        const auto stored = [&](const QString &field) {
            const QVariant v = a.connection().scalar(
                QStringLiteral("SELECT %1 FROM Agreement WHERE ID_Agreement = :id").arg(field), {{QStringLiteral("id"), id}});
            return field == QLatin1String("Note") ? QVariant(v.toString()) : QVariant(v.toDouble());
        };

        auto acting = b.acting();
        if (!conflict) {
            b.dm1->QbAgreement->post();
            QCOMPARE(stored(mine), value(mine, true));
            QCOMPARE(stored(theirs), value(theirs, false));
            return;
        }
        try {
            b.dm1->QbAgreement->post();
            QFAIL("the second change of the same field was saved over the first");
        } catch (const ds::DataSetConflict &e) {
            QVERIFY2(e.message().contains(QStringLiteral("рахунок № ") + number), qPrintable(e.message()));
        }
        QVERIFY(b.dm1->QbAgreement->isEditing());
        QCOMPARE(stored(mine), value(mine, true));
        b.dm1->QbAgreement->cancel();
    }

    // A link to a row that another workstation holds for deleting is refused naming the field
    // as the window does; any other failure of that check keeps its own message.
    void linkRefusalSaysAnotherUserOnlyForAHeldRow()
    {
        TAVO_REQUIRE_ENGINE(QStringLiteral("pgsql"));
        testsupport::BusinessModules a(QStringLiteral("pgsql"));
        a.dm1.Rights.fill(true);
        db::Connection &c = a.connection();
        c.exec(QStringLiteral("INSERT INTO People (Family) VALUES ('Видаленко')"));
        const QVariant person = c.scalar(QStringLiteral("SELECT MAX(ID_People) FROM People"));
        auto other = a.fixture.database().open();
        const auto linkRefusal = [&](db::Connection &connection, ds::DataSet &agreement,
                                     const std::function<void()> &meanwhile = {}) -> QString {
            QString message;
            try {
                connection.begin();
                agreement.append();
                agreement.fieldByName(QStringLiteral("Cust_People")).setValue(person);
                if (meanwhile)
                    meanwhile();
                KeepLinkedRows(connection, agreement);
            } catch (const std::exception &e) {
                message = QString::fromUtf8(e.what());
            }
            try {
                connection.rollback();
            } catch (const db::DbError &) {
            }
            agreement.cancel();
            return message;
        };

        // Not held by anyone: linked.
        QCOMPARE(linkRefusal(c, *a.dm1.QbAgreement), QString());

        // Held by a workstation that is deleting it.
        other->begin();
        other->exec(QStringLiteral("SELECT 1 FROM People WHERE ID_People = :p FOR UPDATE"), {{QStringLiteral("p"), person}});
        const QString held = linkRefusal(c, *a.dm1.QbAgreement);
        other->rollback();
        QVERIFY2(held.contains(QStringLiteral("інший користувач")), qPrintable(held));
        QVERIFY2(held.contains(QStringLiteral("\"Замовник\"")), qPrintable(held));

        // The connection of the one who links is lost: told as such, not as another user.
        auto lost = a.fixture.database().open();
        ds::DataSet agreement(QStringLiteral("TbAgreement"));
        agreement.setConnection(lost.get());
        agreement.setTable(QStringLiteral("Agreement"));
        agreement.setIdentityField(QStringLiteral("ID_Agreement"));
        agreement.open();
        const QVariant pid = lost->scalar(QStringLiteral("SELECT pg_backend_pid()"));
        const QString refused = linkRefusal(*lost, agreement, [&] {
            QVERIFY(lost->tableExists(QStringLiteral("People")));   // known before the loss
            other->exec(QStringLiteral("SELECT pg_terminate_backend(:pid)"), {{QStringLiteral("pid"), pid}});
        });
        QVERIFY2(!refused.isEmpty(), "a link checked on a lost connection went through");
        QVERIFY2(!refused.contains(QStringLiteral("інший користувач")), qPrintable(refused));
    }
};

TAVO_TEST(WorkstationsTest)
#include "WorkstationsTest.moc"
