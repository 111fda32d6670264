// The invoice editor's customer typed by hand or chosen from the completion list, on both engines
// (TAVO_NEEDS_PGSQL): a name never takes over a namesake of another code, a blank box keeps what a
// stored person or firm holds, and a line of the list takes that very row.
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "ShownEditor.h"
#include "TestDatabases.h"
#include "TestRegistry.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "db/Connection.h"
#include "documents/EdAgreement.h"
#include "ui/MessageBoxes.h"

namespace {

enum Role { Person, Firm, Representative };
constexpr int kNew = -1;         // a new row, not one of the stored three
constexpr int kANamesake = -2;   // one of the two namesakes, whichever the catalog gives first

const QString kMoroz = QStringLiteral("Мороз Петро Петрович");
const QString kKoval = QStringLiteral("Коваль Ганна Іванівна");
const QString kKolos = QStringLiteral("ТОВ Колос");
const QString kMezha = QStringLiteral("ПП Межа");
const QString kTypedAddress = QStringLiteral("вул. Нова, 9");

// One stored person or firm as the catalog holds it: name, code, address, phone.
using Row = QStringList;

// Namesakes of two full-length codes, and a customer stored without a code.
const QList<Row> kPeople{{kMoroz, QStringLiteral("2883913920"), QStringLiteral("с. Гора, вул. Перша, 1"), QStringLiteral("111")},
                         {kMoroz, QStringLiteral("2883913921"), QStringLiteral("с. Гора, вул. Друга, 2"), QStringLiteral("222")},
                         {kKoval, QString(), QStringLiteral("м. Буча, вул. Третя, 3"), QStringLiteral("333")}};
const QList<Row> kFirms{{kKolos, QStringLiteral("12345678"), QStringLiteral("с. Зарічне"), QStringLiteral("444")},
                        {kKolos, QStringLiteral("87654321"), QStringLiteral("с. Нагірне"), QStringLiteral("555")},
                        {kMezha, QString(), QStringLiteral("м. Ірпінь"), QStringLiteral("666")}};

struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        dm1.Rights.fill(true);
        performer = add(true, {QStringLiteral("ТОВ Виконавець"), QString(), QString(), QString()});
        for (const Row &row : kPeople)
            people << add(false, row);
        for (const Row &row : kFirms)
            firms << add(true, row);
        for (ds::DataSet *set : {dm1.QbFirm, dm1.QsFirm, dm1.QbPeople, dm1.QsPeople, dm1.QbAgreement})
            set->requery();
    }
    static QString nameColumn(bool firm) { return firm ? QStringLiteral("Name_Who") : QStringLiteral("Family"); }
    static QString codeColumn(bool firm) { return firm ? QStringLiteral("ID_Code") : QStringLiteral("TaxCode"); }
    static QString keyColumn(bool firm) { return firm ? QStringLiteral("ID_Firm") : QStringLiteral("ID_People"); }
    qint64 add(bool firm, const Row &row)
    {
        const auto orNull = [](const QString &text) { return text.isEmpty() ? QVariant() : QVariant(text); };
        return connection()
            .insert(firm ? QStringLiteral("Firm") : QStringLiteral("People"),
                    {{nameColumn(firm), row[0]}, {codeColumn(firm), orNull(row[1])},
                     {QStringLiteral("Address"), orNull(row[2])}, {QStringLiteral("Phone"), orNull(row[3])}},
                    keyColumn(firm))
            .toLongLong();
    }
    // Every row of the table by key, as name, code, address, phone (a missing value as empty).
    QMap<qint64, Row> rows(bool firm)
    {
        QSqlQuery q = connection().exec(QStringLiteral("select %1, %2, %3, Address, Phone from %4")
                                            .arg(keyColumn(firm), nameColumn(firm), codeColumn(firm),
                                                 firm ? QStringLiteral("Firm") : QStringLiteral("People")));
        QMap<qint64, Row> all;
        while (q.next())
            all.insert(q.value(0).toLongLong(), {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                                 q.value(4).toString()});
        return all;
    }
    qint64 performer = 0;
    QList<qint64> people;
    QList<qint64> firms;
};

struct Editor : ShownEditor<TNewAgreement> {
    Editor() : ShownEditor(NewAgreement(), QStringLiteral("New"), DestroyNewAgreement, &TNewAgreement::SpeedButton2Click) {}
};

QVariant column(Modules &m, const char *name)
{
    return m.dm1.QbAgreement->fieldByName(QLatin1String(name)).value();
}

// A new invoice of a person (kind 1) or firm (kind 3) customer with its performer, in the editor.
void newInvoice(Modules &m, bool firm)
{
    m.dm1.QbAgreement->append();
    m.dm1.QbAgreement->fieldByName(QStringLiteral("Cust_TypeUser")).setValue(firm ? 3 : 1);
    m.dm1.QbAgreement->fieldByName(QStringLiteral("Reg_Firm")).setValue(m.performer);
}

// Types text as the keyboard does, Cyrillic included.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

QStringList lines(const QListWidget *list)
{
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    return shown;
}

}  // namespace

class CustomerLookupTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // A person, a firm or a firm's representative typed by hand (the completion list left
    // closed) whose name one or more stored rows bear: which row the saved invoice names, what
    // that row holds afterwards, and that every other stored row stays as it was.
    void typedCustomerSaved_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("taken");   // index of the stored row, kNew or kANamesake
        QTest::addColumn<QString>("newCode");   // the code the row gets; empty: it keeps its own
        for (const char *engine : {"sqlite", "pgsql"}) {
            const QString e = QString::fromLatin1(engine);
            for (const Role role : {Person, Firm, Representative}) {
                const char *who = role == Person ? "person" : role == Firm ? "firm" : "representative";
                const bool firm = role == Firm;
                const QString namesake = firm ? kKolos : kMoroz;
                const QString uncoded = firm ? kMezha : kKoval;
                const QList<Row> &stored = firm ? kFirms : kPeople;
                const QString newCode = firm ? QStringLiteral("11223344") : QStringLiteral("3111111110");
                const QString otherNewCode = firm ? QStringLiteral("55667788") : QStringLiteral("3222222220");
                const QString shortCode = firm ? QStringLiteral("1234567") : QStringLiteral("123456789");
                const auto row = [&](const char *label, const QString &name, const QString &code, const QString &address,
                                     int taken, const QString &rowCode) {
                    QTest::addRow("%s, %s: %s", engine, who, label)
                        << e << int(role) << name << code << address << taken << rowCode;
                };
                row("another full-length code adds a new row", namesake, newCode, kTypedAddress, kNew, newCode);
                row("the same code takes that row", namesake, stored[1][1], kTypedAddress, 1, QString());
                row("no code on either side keeps the name match", uncoded, QString(), kTypedAddress, 2, QString());
                row("no code typed: a namesake keeps its code and address", namesake, QString(), QString(), kANamesake,
                    QString());
                row("a code for a namesake without one", uncoded, otherNewCode, QString(), 2, otherNewCode);
                row("a shorter code leaves a full-length one", namesake, shortCode, QString(), kANamesake, QString());
            }
        }
    }
    void typedCustomerSaved()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(int, taken);
        QFETCH(QString, newCode);
        Modules m(engine);
        const bool firm = role == Firm;
        const QMap<qint64, Row> before = m.rows(firm);
        const QMap<qint64, Row> firmsBefore = m.rows(true);

        newInvoice(m, role != Person);
        Editor e;
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        if (role == Representative) {
            w->cbUserName->setText(QStringLiteral("ТОВ Новий замовник"));
            w->edPeopleFamily->setText(name);
            w->edPeopleCode->setText(code);
        } else {
            w->cbUserName->setText(name);
            w->edUserCode->setText(code);
            w->edUserAddress->setText(address);
        }
        ui::MessageBoxScript boxes;
        QVERIFY(w->SaveAgreement());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));

        const QMap<qint64, Row> after = m.rows(firm);
        const qint64 key = column(m, firm ? "Cust_Firm" : "Cust_People").toLongLong();
        QVERIFY(after.contains(key));
        const QList<qint64> &seeded = firm ? m.firms : m.people;
        const QList<Row> &stored = firm ? kFirms : kPeople;
        if (taken == kNew) {
            QVERIFY(!before.contains(key));
            QCOMPARE(after.size(), before.size() + 1);
            QCOMPARE(after[key][0], name);
        } else {
            if (taken == kANamesake) {
                taken = int(seeded.indexOf(key));
                QVERIFY2(taken == 0 || taken == 1, "the invoice names no namesake");
            }
            QCOMPARE(key, seeded[taken]);
            QCOMPARE(after.size(), before.size());
        }
        // The row the invoice names: its code, and the address the box gave or the row kept (a
        // representative has no address box).
        const bool addressBox = role != Representative;
        const QString storedAddress = taken == kNew ? QString() : stored[taken][2];
        QCOMPARE(after[key][1], newCode.isEmpty() ? stored[taken][1] : newCode);
        QCOMPARE(after[key][2], addressBox && !address.isEmpty() ? address : storedAddress);
        if (taken != kNew)
            QCOMPARE(after[key][3], stored[taken][3]);
        // Every other stored row is as it was.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (it.key() != key)
                QCOMPARE(after[it.key()], it.value());
        if (role == Representative) {
            const QMap<qint64, Row> firmsAfter = m.rows(true);
            for (auto it = firmsBefore.cbegin(); it != firmsBefore.cend(); ++it)
                QCOMPARE(firmsAfter[it.key()], it.value());
        }
    }

    // The completion list shows each namesake with its code and address, and a line chosen
    // takes that very row (the second of two namesakes here), for the customer person, the
    // customer firm and the representative; the save then names it and changes no stored row.
    void completionListTakesTheLineChosen_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("role");
        for (const char *engine : {"sqlite", "pgsql"}) {
            QTest::addRow("%s, person", engine) << QString::fromLatin1(engine) << int(Person);
            QTest::addRow("%s, firm", engine) << QString::fromLatin1(engine) << int(Firm);
            QTest::addRow("%s, representative", engine) << QString::fromLatin1(engine) << int(Representative);
        }
    }
    void completionListTakesTheLineChosen()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(int, role);
        Modules m(engine);
        const bool firm = role == Firm;
        const QList<Row> &stored = firm ? kFirms : kPeople;
        const QMap<qint64, Row> before = m.rows(firm);

        newInvoice(m, role != Person);
        Editor e;
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->PageControl1->setCurrentWidget(w->tsCustomer);
        QLineEdit *box = role == Representative ? w->edPeopleFamily : w->cbUserName;
        if (role == Representative)
            w->cbUserName->setText(QStringLiteral("ТОВ Новий замовник"));
        box->setFocus();
        typeText(box, stored[0][0].left(6).toLower());
        QCOMPARE(w->LookupControl, box);
        const QString dash = QStringLiteral(" — ");
        QCOMPARE(lines(w->lbUserName),
                 QStringList({stored[0][0] + dash + stored[0][1] + QStringLiteral(", ") + stored[0][2],
                              stored[1][0] + dash + stored[1][1] + QStringLiteral(", ") + stored[1][2]}));

        emit w->lbUserName->itemClicked(w->lbUserName->item(1));
        QCOMPARE(box->text(), stored[1][0]);
        const qint64 chosen = (firm ? m.firms : m.people)[1];
        QCOMPARE(column(m, firm ? "Cust_Firm" : "Cust_People").toLongLong(), chosen);
        QCOMPARE((role == Representative ? w->edPeopleCode : w->edUserCode)->text(), stored[1][1]);
        if (role != Representative)
            QCOMPARE(w->edUserAddress->text(), stored[1][2]);

        ui::MessageBoxScript boxes;
        QVERIFY(w->SaveAgreement());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(column(m, firm ? "Cust_Firm" : "Cust_People").toLongLong(), chosen);
        QCOMPARE(m.rows(firm), before);
    }
};

TAVO_TEST(CustomerLookupTest)
#include "CustomerLookupTest.moc"
