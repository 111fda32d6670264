// The invoice editor driven as a user does (TAVO_NEEDS_PGSQL for the save's transaction): the
// required fields checked before anything is written, the customer kind switch, a failure in the
// middle of a save, the number buttons, and the document commands.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <stdexcept>

#include "ModalDriver.h"
#include "ModuleFixture.h"
#include "NumberingSettingsTest.h"
#include "ShownEditor.h"
#include "TestRegistry.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "db/Connection.h"
#include "documents/EdAgrObject.h"
#include "documents/EdAgreement.h"
#include "documents/EdPayment.h"
#include "documents/EdTaxBlank.h"
#include "ui/MessageBoxes.h"

namespace {

// Drives the invoice editor TNewAgreement, and the payment, tax-invoice and parcel editors it
// leads to, as a user would. Each test seeds rows through the fixture's connection, requeries the
// data sets that must see them, and puts the QbAgreement record into append or edit state before
// constructing the Editor, which opens on that current record in the given mode. Tests act on
// widgets or slots, then check the boxes captured by ui::MessageBoxScript, the data set states and
// the table row counts. kRequired is the exact refusal text a save shows when "Виконавець" or
// "Замовник" is empty.
const QString kRequired = QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Виконавець\" та \"Замовник\" !");

// Fixture on the business modules for one engine name ("sqlite" or "pgsql"). It seeds one
// performer firm and gives row counts that tests compare before and after a save.
struct Modules : testsupport::BusinessModules {
    explicit Modules(const QString &engine) : BusinessModules(engine)
    {
        // Every entry of dm1.Rights is set true, so no test here runs under a withheld right.
        dm1.Rights.fill(true);
        // The performer is inserted with both a full name (Name_Who) and a short name
        // (Name_Small). Saved agreements copy the full name into Reg_Name, and the performer box
        // lists firms by short name. insert returns the new ID_Firm, kept as a qint64.
        performer = connection()
                        .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Виконавець")},
                                                         {QStringLiteral("Name_Small"), QStringLiteral("Виконавець")}},
                                QStringLiteral("ID_Firm"))
                        .toLongLong();
        // Rows inserted straight through the connection are unseen by the data sets until they
        // requery. Without this, the editor's firm and person lookups would not find the
        // performer.
        for (ds::DataSet *set : {dm1.QbFirm, dm1.QsFirm, dm1.QbPeople, dm1.QsPeople, dm1.QbAgreement})
            set->requery();
    }
    // Counts the rows of one table. The name is spliced into the SQL, and callers pass only fixed
    // table names.
    int count(const QString &table)
    {
        return connection().scalar(QStringLiteral("select count(*) from ") + table).toInt();
    }
    // Rows of every table a save may write.
    QList<int> counts()
    {
        // The order of this list gives the index of each count: 0 Agreement, 1 People, 2 Firm, 3
        // Working, 4 Bank, 5 BankScore, 6 TypeWorking, 7 TypeAgreement. The mid-save failure test
        // reads before[0], [2], [3] and [5] by these positions.
        QList<int> n;
        for (const char *table : {"Agreement", "People", "Firm", "Working", "Bank", "BankScore", "TypeWorking", "TypeAgreement"})
            n << count(QLatin1String(table));
        return n;
    }
    // Key of the seeded performer firm, written into Reg_Firm by newAgreement when a performer is
    // wanted.
    qint64 performer = 0;
};

// The editor on the current record of QbAgreement, shown and active; freed before the modules.
struct Editor : ShownEditor<TNewAgreement> {
    // Hands ShownEditor the window made by NewAgreement, the mode text ("New" or "Edit"), the
    // matching destroy function and the member SpeedButton2Click. Tests then check e.ok before
    // touching e.w.
    Editor(const QString &mode) : ShownEditor(NewAgreement(), mode, DestroyNewAgreement, &TNewAgreement::SpeedButton2Click) {}
};

// Returns the field by reference on QbAgreement's current record, so setValue here writes straight
// into the record the editor shows.
ds::Field &field(TDM1 &dm1, const char *name)
{
    return dm1.QbAgreement->fieldByName(QLatin1String(name));
}

// Appends a record, which leaves QbAgreement in Insert state, and sets the customer kind. The
// tests use kind 1 for a person and kind 3 for a firm. Without a performer, Reg_Firm stays empty,
// which the save's required check refuses.
void newAgreement(Modules &m, int kind, bool withPerformer)
{
    m.dm1.QbAgreement->append();
    field(m.dm1, "Cust_TypeUser").setValue(kind);
    if (withPerformer)
        field(m.dm1, "Reg_Firm").setValue(m.performer);
}

// Types text as the keyboard does, Cyrillic included.
void typeText(QWidget *w, const QString &text)
{
    // Each character goes out as one key click. The key code is the upper-cased character's code
    // point and the text is the character itself. So '7' sends Qt::Key_7 with text "7", and
    // Cyrillic 'к' sends the code of 'К' with text "к", as a keyboard layout would deliver it.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, static_cast<Qt::Key>(c.toUpper().unicode()), QString(c), Qt::NoModifier);
}

void setKind(TNewAgreement *w, int kind)
{
    // Finds the display name of the kind in DM2's TbTypeUser, because the combo lists names rather
    // than keys.
    const QString name = DM2()->TbTypeUser->lookup(QStringLiteral("ID_TypeUser"), kind, QStringLiteral("Name")).toString();
    const int index = w->DBLookupComboBox7->findText(name);
    // A failing QVERIFY returns from this void helper, so no index below 0 is ever set.
    QVERIFY(index >= 0);
    w->DBLookupComboBox7->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt raises only for a user's choice. Emitting
    // it by hand runs the editor's handler for a kind picked by the user.
    emit w->DBLookupComboBox7->activated(index);
}

// The largest value a numeric field holds: an integer column's 2 147 483 647; a fraction as the
// largest sum the office writes, 999 999 999,99 (eleven digits, one of them a decimal where the
// field shows no fixed decimals).
QString largestShown(const ds::Field &f)
{
    // A fraction field gets eleven digits. With a '.' in its display format it gets 999999999.99
    // (nine digits before the point, two after). Otherwise it gets 9999999999.9 (ten and one).
    // formatValue applies the field's own format, so separators and decimals are measured as the
    // box would show them.
    if (f.type() == ds::FieldType::Float)
        return f.formatValue(f.displayFormat().contains(QLatin1Char('.')) ? 999999999.99 : 9999999999.9);
    // Any non-Float field passed here is an Integer or AutoInc, by the isNumber filter, so the
    // 32-bit maximum is the widest it can show.
    return f.formatValue(qlonglong(2147483647));
}

bool isNumber(const ds::Field *f)
{
    // A binder without a field yields null; that counts as not a number and is skipped.
    return f && (f->type() == ds::FieldType::Float || f->type() == ds::FieldType::Integer || f->type() == ds::FieldType::AutoInc);
}

// The boxes of a window bound to a number (line edits) whose text area, at the window's size, is
// narrower than the largest value of their field; `boxes` counts the boxes looked at.
QStringList numberBoxesCutting(QWidget *window, int &boxes)
{
    // Walks every BinderGroup under the window and every binder of each group. Each number line
    // edit is measured against the widest value of its field.
    QStringList cut;
    for (const ds::BinderGroup *group : window->findChildren<ds::BinderGroup *>()) {
        for (const ds::FieldBinder *b : group->binders()) {
            auto *edit = qobject_cast<QLineEdit *>(b->widget());
            const ds::Field *f = b->field();
            // Skipped: widgets other than line edits, fields that are not numbers, edits whose
            // top-level window is some other window (such as a dialog parented below this one),
            // and edits hidden explicitly. isHidden checks only the widget's own flag, so an edit
            // on a tab page that is not showing is still measured.
            if (!edit || !isNumber(f) || edit->window() != window || edit->isHidden())
                continue;
            // Counted only after the filters, so the caller can tell "nothing cut" apart from
            // "nothing measured".
            ++boxes;
            // Where a line edit draws its text.
            QStyleOptionFrame frame;
            // Builds the same style option a line edit uses to paint. The style then reports the
            // rectangle where the text goes, for the current style and frame.
            frame.initFrom(edit);
            frame.rect = edit->contentsRect();
            // With no frame the line width is 0, so the contents rectangle is not shrunk for a
            // border that is not drawn.
            frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
            frame.state |= QStyle::State_Sunken;
            // From the style's contents rectangle, the edit's text margins come off, then 2 pixels
            // on each side. What is left is the width the text can use.
            const QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, edit)
                                   .marginsRemoved(edit->textMargins())
                                   .adjusted(2, 0, -2, 0);
            const QString widest = largestShown(*f);
            // For example, a box 80 pixels wide against "999999999,99" advancing 95 pixels is
            // reported as "<objectName>/<field> (80 < 95 for 999999999,99)".
            if (text.width() < edit->fontMetrics().horizontalAdvance(widest))
                cut << QStringLiteral("%1/%2 (%3 < %4 for %5)")
                           .arg(edit->objectName(), b->fieldName())
                           .arg(text.width())
                           .arg(edit->fontMetrics().horizontalAdvance(widest))
                           .arg(widest);
        }
    }
    return cut;
}

}  // namespace

// Each slot that has a _data twin runs once for each row that twin adds. Registry keys written by
// a test stay written for the tests after it unless the test puts them back.
class AgreementEditorTest : public testsupport::NumberingSettingsTest {
    Q_OBJECT

private Q_SLOTS:
    // Every box of the editors bound to a number (sums, areas, perimeters, counts, terms, codes)
    // holds the largest value its field holds whole at the window's default size: "Всього до
    // сплати" cut the first digit off five-digit sums, "Площа земель" showed "250,5" of 6250,5.
    void numberBoxesShowTheLargestValue_data()
    {
        // One row per window measured. "invoice" is the editor itself and "parcel" is the parcel
        // dialog it opens.
        QTest::addColumn<QString>("window");
        QTest::newRow("invoice") << QStringLiteral("invoice");
        QTest::newRow("parcel") << QStringLiteral("parcel");
        QTest::newRow("payment order") << QStringLiteral("payment");
        QTest::newRow("tax invoice") << QStringLiteral("tax");
    }
    void numberBoxesShowTheLargestValue()
    {
        QFETCH(QString, window);
        // Runs on sqlite alone: only widget geometry is checked, so the engine does not matter.
        Modules m(QStringLiteral("sqlite"));
        QStringList cut;
        int boxes = 0;
        if (window == QLatin1String("invoice") || window == QLatin1String("parcel")) {
            newAgreement(m, 1, true);
            // The record is filled with the largest sum and area, so the editor's read-only totals
            // also hold their widest values.
            field(m.dm1, "Sum_Full").setValue(999999999.99);
            field(m.dm1, "Area").setValue(9999999999.9);
            const bool parcel = window == QLatin1String("parcel");
            // For the parcel window the record is stored and reopened for edit, so the editor
            // opens in "Edit" mode on a stored agreement before the parcel dialog is called up.
            if (parcel) {
                m.dm1.QbAgreement->post();
                m.dm1.QbAgreement->edit();
            }
            Editor e(parcel ? QStringLiteral("Edit") : QStringLiteral("New"));
            QVERIFY(e.ok);
            if (window == QLatin1String("invoice")) {
                cut = numberBoxesCutting(e.w, boxes);
                // "Всього до сплати" shows the estimate sum, since no contract price is given,
                // with a comma as the decimal separator.
                QCOMPARE(e.w->findChild<QLineEdit *>(QStringLiteral("total_Summ"))->text(), QStringLiteral("999999999,99"));
                QCOMPARE(e.w->findChild<QLineEdit *>(QStringLiteral("total_Area"))->text(), QStringLiteral("9999999999,9"));
            } else {
                bool shown = false;
                // The callback runs once the modal parcel dialog is up. It measures the dialog,
                // then cancels it so that MenuItem1Click returns.
                testsupport::whenModalOf<TNewAgrObject>([&](TNewAgrObject *parcel) {
                    shown = true;
                    cut = numberBoxesCutting(parcel, boxes);
                    parcel->btCancel->click();
                });
                e.w->MenuItem1Click();
                // Confirms the dialog was shown at all; otherwise cut stays empty and the test
                // would pass on nothing.
                QVERIFY(shown);
            }
        } else if (window == QLatin1String("payment")) {
            // The payment and tax-invoice editors also open on an appended record of their own
            // data set.
            m.dm1.QbPayment->append();
            ShownEditor<TNewPayment> e(NewPayment(), QStringLiteral("New"), DestroyNewPayment, &TNewPayment::SpeedButton2Click);
            QVERIFY(e.ok);
            cut = numberBoxesCutting(e.w, boxes);
        } else {
            m.dm1.QbTaxBlank->append();
            ShownEditor<TNewTaxBlank> e(NewTaxBlank(), QStringLiteral("New"), DestroyNewTaxBlank, &TNewTaxBlank::SpeedButton2Click);
            QVERIFY(e.ok);
            cut = numberBoxesCutting(e.w, boxes);
        }
        // At least one number box must have been measured, or an empty cut list would prove
        // nothing.
        QVERIFY(boxes > 0);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // A save refused for an empty box on another tab sends the user there: the strip shows that
    // tab, its page is shown, and the box has the focus.
    void refusalShowsTheTabOfTheBox_data()
    {
        // The performer column chooses which required field is missing. With a performer, the
        // customer name is the empty one.
        QTest::addColumn<bool>("performer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromCustomerTab");   // where the user presses "Зберегти"
        // Three cases: the box is on the other tab (customer name while on the invoice tab), the
        // performer box while on the customer tab, and the box already on the shown tab.
        QTest::newRow("no name, from the invoice tab") << true << QString() << false;
        QTest::newRow("no performer, from the customer tab") << false << QStringLiteral("Петренко Іван") << true;
        QTest::newRow("no name, already on the customer tab") << true << QString() << true;
    }
    void refusalShowsTheTabOfTheBox()
    {
        QFETCH(bool, performer);
        QFETCH(QString, name);
        QFETCH(bool, fromCustomerTab);
        Modules m(QStringLiteral("sqlite"));
        newAgreement(m, 1, performer);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        // An empty QString leaves the customer name empty, which is a refusal when the performer
        // is set.
        w->cbUserName->setText(name);
        QTabBar *strip = w->PageControl1->tabBar();
        // As a click on the tab does.
        strip->setCurrentIndex(w->PageControl1->indexOf(fromCustomerTab ? w->tsCustomer : w->tsScore));

        // With no answers scripted, the refusal box is taken with its default answer, and its text
        // is recorded.
        ui::MessageBoxScript boxes;
        w->SpeedButton1->click();
        // Exactly one box appears, with the required-fields text. The refusal does not chain into
        // any other message.
        QCOMPARE(boxes.texts(), QStringList{kRequired});
        // The missing name lives on the customer tab in cbUserName. The missing performer lives on
        // the invoice tab in cbRegFirm.
        QWidget *box = performer ? static_cast<QWidget *>(w->cbUserName) : w->cbRegFirm;
        QWidget *page = performer ? w->tsCustomer : w->tsScore;
        QCOMPARE(w->PageControl1->currentWidget(), page);
        // The strip and the page stack are checked separately, since the strip could show one tab
        // while the stack shows another page.
        QCOMPARE(strip->currentIndex(), w->PageControl1->indexOf(page));
        QVERIFY(page->isVisible());
        QVERIFY(box->isVisible());
        // The focus is read from the window, so the box must be the window's focus widget, not
        // only a widget that asked for focus.
        QCOMPARE(w->focusWidget(), box);
        // The other tab answers a click at once.
        QWidget *other = performer ? w->tsScore : w->tsCustomer;
        // Once the refusal has placed the focus, the strip must not be held on that tab: the other
        // page comes up on the first try.
        strip->setCurrentIndex(w->PageControl1->indexOf(other));
        QCOMPARE(w->PageControl1->currentWidget(), other);
        QVERIFY(other->isVisible());
    }

    // A text that is no number sends the user back to its box, however the refusal comes: leaving
    // the box for another tab, then Esc and "Так" or "Зберегти" from that tab. The strip shows the
    // box's tab, its page shows, the box has the focus with the refused text, and what the user
    // types next goes into it.
    void conversionRefusalShowsTheBox_data()
    {
        QTest::addColumn<QString>("how");
        // Each row is a different way to leave the box holding a non-number: turning the tab, Esc
        // with "Так" from the other tab, or "Зберегти" from the other tab.
        QTest::newRow("turning to another tab") << QStringLiteral("tab");
        QTest::newRow("Esc, Так on another tab") << QStringLiteral("escape");
        QTest::newRow("Зберегти on another tab") << QStringLiteral("save");
    }
    void conversionRefusalShowsTheBox()
    {
        QFETCH(QString, how);
        Modules m(QStringLiteral("sqlite"));
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->cbUserName->setText(QStringLiteral("Петренко Іван"));
        QTabBar *strip = w->PageControl1->tabBar();
        const int invoiceTab = w->PageControl1->indexOf(w->tsScore);
        const int customerTab = w->PageControl1->indexOf(w->tsCustomer);
        // Starts on the invoice tab, where edSumFull sits, so typing goes into a visible box.
        strip->setCurrentIndex(invoiceTab);
        w->edSumFull->setFocus();
        // Focus arrives through the event loop, so the check retries until it lands or times out.
        QTRY_VERIFY(w->edSumFull->hasFocus());
        // The Cyrillic 'а' between the digits makes "12а0" fail as a number, while still being
        // typed key by key like real input.
        typeText(w->edSumFull, QStringLiteral("12а0"));
        const QString refusal = QStringLiteral("Поле \"Сума за кошторисом\": \"12а0\" не є числом. Введіть число.");
        // Checks that the user is back in the box: invoice tab on the strip and in the stack, the
        // box visible and focused, and the refused text left as typed. Reused after each refusal.
        const auto sentBack = [&] {
            QTRY_COMPARE(strip->currentIndex(), invoiceTab);
            QCOMPARE(w->PageControl1->currentWidget(), w->tsScore);
            QVERIFY(w->tsScore->isVisible());
            QVERIFY(w->edSumFull->isVisible());
            QCOMPARE(QApplication::focusWidget(), w->edSumFull);
            QCOMPARE(w->edSumFull->text(), QStringLiteral("12а0"));
        };

        // Answers for the boxes this case can show, in order: the first refusal, the "Зберегти
        // зміни?" question, and the refusal again on save.
        ui::MessageBoxScript boxes({ui::Answer::Ok, ui::Answer::Yes, ui::Answer::Ok});
        // As a click on the tab does: the box loses the focus as its page goes.
        strip->setCurrentIndex(customerTab);
        // Leaving the page takes the focus out of the box, which brings up exactly one refusal
        // naming the field and the typed text.
        QCOMPARE(boxes.texts(), QStringList{refusal});
        sentBack();
        // The second leave is silent (still one text recorded): the refusal is told once per typed
        // text. The save path must then refuse again on its own.
        if (how != QLatin1String("tab")) {
            // Told once: the tab is left now without a word, and the save refuses the text.
            strip->setCurrentIndex(customerTab);
            // Waits 20 ms so that any queued focus or tab events run before the page is checked.
            QTest::qWait(20);
            QCOMPARE(w->PageControl1->currentWidget(), w->tsCustomer);
            QCOMPARE(boxes.texts(), QStringList{refusal});
            if (how == QLatin1String("escape"))
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->SpeedButton1->click();
            // Esc asks whether to save, answered "Так", and the save then refuses the text:
            // refusal, question, refusal. "Зберегти" skips the question: refusal, refusal.
            QCOMPARE(boxes.texts(), how == QLatin1String("escape") ? (QStringList{refusal, QStringLiteral("Зберегти зміни?"), refusal})
                                                                   : (QStringList{refusal, refusal}));
            QVERIFY(w->isVisible());
            // Neither refusal posts: the record is still inserting and the editor stays open.
            QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Insert);
            sentBack();
        }
        // Typing goes where the focus is: into the box, over the selected refused text.
        QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_7, Qt::NoModifier);
        // The refused text was left selected in the box, so the single key replaces all of it:
        // "12а0" becomes "7".
        QCOMPARE(w->edSumFull->text(), QStringLiteral("7"));
    }

    // A new agreement saved with a required field missing shows the message, writes nothing
    // (no person, firm, representative, bank or account left behind) and stays open inserting.
    void requiredFieldsWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("performer");
        QTest::addColumn<QString>("name");
        QTest::newRow("person, no performer") << 1 << false << QStringLiteral("Петренко Іван");
        QTest::newRow("person, no name") << 1 << true << QString();
        // A name of blanks counts as empty, so the blanks are trimmed before the check.
        QTest::newRow("person, name of blanks") << 1 << true << QStringLiteral("   ");
        QTest::newRow("firm, no performer") << 3 << false << QStringLiteral("ТОВ Замовник");
        QTest::newRow("firm, name of blanks") << 3 << true << QStringLiteral("  ");
    }
    void requiredFieldsWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(bool, performer);
        QFETCH(QString, name);
        Modules m(QStringLiteral("sqlite"));
        // Counts are taken before the record is appended, so any row written by the refused save
        // shows up as a difference.
        const QList<int> before = m.counts();
        newAgreement(m, kind, performer);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->cbUserName->setText(name);
        // Every other customer, representative, position, bank, account and type box is filled. A
        // save that wrote any of them before checking would leave rows behind.
        w->edUserCode->setText(QStringLiteral("1234567890"));
        w->edUserAddress->setText(QStringLiteral("м. Київ"));
        w->edPeopleFamily->setText(QStringLiteral("Коваль Петро"));
        w->cbWorkingName->setEditText(QStringLiteral("Директор"));
        w->edBankScore->setText(QStringLiteral("26001"));
        w->edBankMfo->setText(QStringLiteral("300001"));
        w->edBankName->setText(QStringLiteral("Банк"));
        w->cbTypeAgreement->setEditText(QStringLiteral("Новий предмет"));

        ui::MessageBoxScript boxes;
        w->SpeedButton1->click();
        QCOMPARE(boxes.texts(), QStringList{kRequired});
        // The refusal is shown with the error icon, not only with the right text.
        QCOMPARE(boxes.shown().first().icon, ui::Icon::Error);
        QVERIFY(w->isVisible());
        QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Insert);
        // All eight tables keep their counts: nothing is written before the required check.
        QCOMPARE(m.counts(), before);
    }

    // A person customer typed in full: the person is created with its declined names, the
    // agreement names it, the type is added, the derived columns are set, and the window closes.
    void personCustomerSaved()
    {
        Modules m(QStringLiteral("sqlite"));
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->cbUserName->setText(QStringLiteral("Шевченко Тарас Григорович"));
        // SpeedButton60Click and SpeedButton61Click fill the declined-name boxes from the typed
        // name. edFamily2 must not be empty afterwards.
        w->SpeedButton60Click();
        w->SpeedButton61Click();
        QVERIFY(!w->edFamily2->text().isEmpty());
        w->edUserCode->setText(QStringLiteral("1234567890"));
        w->cbTypeAgreement->setEditText(QStringLiteral("Технічна документація"));
        // A payment of 10 on 2026-03-01 with a term of 10 days. The stored Termin_Date is checked
        // as 2026-03-11 (1 March plus 10 days), and the typed payment sets fPay.
        w->edPaymentSum->setText(QStringLiteral("10"));
        w->pPayment_Date->setValue(QDate(2026, 3, 1));
        w->edTermin->setText(QStringLiteral("10"));

        ui::MessageBoxScript boxes;
        w->SpeedButton1->click();
        // No box at all: the save passes its checks and raises no question. Any text shown is
        // printed on failure.
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QVERIFY(!w->isVisible());
        QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
        QCOMPARE(m.count(QStringLiteral("People")), 1);
        ds::DataSet *agr = m.dm1.QbAgreement;
        QCOMPARE(agr->state(), ds::State::Browse);
        QCOMPARE(agr->fieldByName(QStringLiteral("Cust_Name")).asString(), QStringLiteral("Шевченко Тарас Григорович"));
        // A person customer stores 0 in Cust_Firm, not a firm key.
        QCOMPARE(agr->fieldByName(QStringLiteral("Cust_Firm")).asInteger(), 0);
        // Reg_Name is copied from the performer's full name (Name_Who), not from the short name
        // the box lists.
        QCOMPARE(agr->fieldByName(QStringLiteral("Reg_Name")).asString(), QStringLiteral("ТОВ Виконавець"));
        QCOMPARE(agr->fieldByName(QStringLiteral("Termin_Date")).value().toDateTime().date(), QDate(2026, 3, 11));
        QVERIFY(agr->fieldByName(QStringLiteral("fPay")).asBoolean());
        QVERIFY(!agr->fieldByName(QStringLiteral("ID_TypeAgreement")).value().isNull());
        // The caption names the numbers the new invoice was given as it was stored.
        const QString number = agr->fieldByName(QStringLiteral("Score_Num")).asString();
        QVERIFY(!number.isEmpty());
        QCOMPARE(m.connection().scalar(QStringLiteral("select ListName from Agreement")).toString(),
                 QStringLiteral("Рахунок № ") + number + QStringLiteral(" від ") + agr->fieldByName(QStringLiteral("Score_Date")).displayText()
                     + QStringLiteral(" - угода № ") + agr->fieldByName(QStringLiteral("Agreement_Num")).asString() + QStringLiteral(" від ")
                     + agr->fieldByName(QStringLiteral("Agreement_Date")).displayText());
        // The declined name reaches the People row exactly as the box shows it.
        QCOMPARE(m.connection().scalar(QStringLiteral("select Family2 from People")).toString(), w->edFamily2->text());
    }

    // An existing agreement without an act date shows today unticked and keeps no date when saved
    // so; a ticked picker stores its date. A declension button leaves a filled box as it is.
    void datesAndDeclension()
    {
        Modules m(QStringLiteral("sqlite"));
        // The person already has a Family2, so a declension button must leave that text untouched.
        const qint64 person =
            m.connection()
                .insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бондар Іван")},
                                                   {QStringLiteral("Family2"), QStringLiteral("вже заповнено")}},
                        QStringLiteral("ID_People"))
                .toLongLong();
        // Stored with a Score_Date of 2026-02-03 and no Akt_Date, so the two pickers start ticked
        // and unticked.
        const qint64 id = m.connection()
                              .insert(QStringLiteral("Agreement"),
                                      {{QStringLiteral("Score_Num"), QStringLiteral("9")}, {QStringLiteral("Cust_TypeUser"), 1},
                                       {QStringLiteral("Cust_People"), person}, {QStringLiteral("Reg_Firm"), m.performer},
                                       {QStringLiteral("Score_Date"), QDateTime(QDate(2026, 2, 3), QTime(0, 0))}},
                                      QStringLiteral("ID_Agreement"))
                              .toLongLong();
        // The rows came through the connection, so both data sets requery, and QbAgreement is
        // placed on the new row and put in edit before the editor opens.
        m.dm1.QbPeople->requery();
        m.dm1.QbAgreement->requery();
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
        m.dm1.QbAgreement->edit();
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        QCOMPARE(w->windowTitle(), QStringLiteral("Зміна існуючого рахунку та угоди на виконання послуг"));
        // An unticked picker still shows a date, today's, but that date is not the record's value.
        QVERIFY(!w->pAkt_Date->isChecked());
        QCOMPARE(w->pAkt_Date->date(), QDate::currentDate());
        QVERIFY(w->pScore_date->isChecked());
        QCOMPARE(w->pScore_date->date(), QDate(2026, 2, 3));
        // The declension button finds edFamily2 filled and keeps "вже заповнено".
        w->SpeedButton60Click();
        QCOMPARE(w->edFamily2->text(), QStringLiteral("вже заповнено"));
        w->pDate_Expert->setValue(QDate(2026, 4, 1));

        ui::MessageBoxScript boxes;
        // SaveAgreement is called directly rather than through the button, and returns true when
        // the save went through.
        QVERIFY(w->SaveAgreement());
        // The act date stays null: an unticked picker writes nothing, even though it showed today.
        QVERIFY(field(m.dm1, "Akt_Date").value().isNull());
        // Date_Expert, set on its picker, is stored as that date. Score_Date keeps the stored
        // 2026-02-03.
        QCOMPARE(field(m.dm1, "Date_Expert").value().toDateTime().date(), QDate(2026, 4, 1));
        QCOMPARE(field(m.dm1, "Score_Date").value().toDateTime().date(), QDate(2026, 2, 3));
    }

    // Switching a firm customer to a person drops the firm's links: the representative does not
    // become the person customer, and the saved agreement names the person typed.
    void kindSwitchFirmToPerson()
    {
        Modules m(QStringLiteral("sqlite"));
        const qint64 firm = m.connection()
                                .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Замовник")}},
                                        QStringLiteral("ID_Firm"))
                                .toLongLong();
        const qint64 representative =
            m.connection()
                .insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Коваль Петро")}}, QStringLiteral("ID_People"))
                .toLongLong();
        // A Working row makes the person the firm's representative, which is how the editor finds
        // "Коваль Петро" for the firm.
        m.connection().insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_People"), representative}},
                              QStringLiteral("ID_Working"));
        for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.QbPeople, m.dm1.QsPeople, m.dm1.TbWorking})
            set->requery();
        // A firm customer (kind 3) with both its firm and its representative linked, as an
        // existing firm choice would leave them.
        newAgreement(m, 3, true);
        field(m.dm1, "Cust_Firm").setValue(firm);
        field(m.dm1, "Cust_People").setValue(representative);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        // panelFirm, holding the firm-only boxes, is shown for kind 3.
        QVERIFY(!w->panelFirm->isHidden());
        QCOMPARE(w->cbUserName->text(), QStringLiteral("ТОВ Замовник"));
        QCOMPARE(w->edPeopleFamily->text(), QStringLiteral("Коваль Петро"));

        // Switching to a person through the combo, as a user's choice, hides the firm panel and
        // clears both links and the name.
        setKind(w, 1);
        QVERIFY(w->panelFirm->isHidden());
        QVERIFY(field(m.dm1, "Cust_People").value().isNull());
        QVERIFY(field(m.dm1, "Cust_Firm").value().isNull());
        QVERIFY(w->cbUserName->text().isEmpty());
        w->cbUserName->setText(QStringLiteral("Мельник Олена"));

        ui::MessageBoxScript boxes;
        QVERIFY(w->SaveAgreement());
        const qint64 person = field(m.dm1, "Cust_People").value().toLongLong();
        // The person saved is new; the firm's representative was not reused as the customer.
        QVERIFY(person != representative);
        QCOMPARE(field(m.dm1, "Cust_Firm").asInteger(), 0);
        QCOMPARE(field(m.dm1, "Cust_Name").asString(), QStringLiteral("Мельник Олена"));
        // The representative's own row still has its old Family, so the typed name was not written
        // over it.
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("select Family from People where ID_People = :id"), {{QStringLiteral("id"), representative}})
                     .toString(),
                 QStringLiteral("Коваль Петро"));
    }

    // Typing a firm's 8-character code into the empty customer boxes chooses the firm with its
    // first representative and account; 7 characters do nothing, nor does the code when a name is
    // already typed.
    void codeLookupChoosesFirm()
    {
        Modules m(QStringLiteral("sqlite"));
        // The firm has the 8-character code "12345678" and an address, so the lookup can be seen
        // filling both boxes.
        const qint64 firm = m.connection()
                                .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Колос")},
                                                                 {QStringLiteral("ID_Code"), QStringLiteral("12345678")},
                                                                 {QStringLiteral("Address"), QStringLiteral("с. Зарічне")}},
                                        QStringLiteral("ID_Firm"))
                                .toLongLong();
        const qint64 person =
            m.connection()
                .insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Коваль Петро")}}, QStringLiteral("ID_People"))
                .toLongLong();
        m.connection().insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_People"), person}},
                              QStringLiteral("ID_Working"));
        // The bank's key 300001 is the same value later shown in the МФО box.
        m.connection().insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк")}});
        const qint64 account = m.connection()
                                   .insert(QStringLiteral("BankScore"),
                                           {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001},
                                            {QStringLiteral("CountNumber"), QStringLiteral("26001")}},
                                           QStringLiteral("ID_BankScore"))
                                   .toLongLong();
        for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.QbPeople, m.dm1.QbBank, m.dm1.TbWorking, m.dm1.TbBankScore})
            set->requery();
        newAgreement(m, 3, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        // The customer tab is made current so that edUserCode can take focus and key clicks.
        w->PageControl1->setCurrentWidget(w->tsCustomer);
        w->edUserCode->setFocus();
        // Seven characters, one short of a firm code, leave the name empty: no lookup fires.
        QTest::keyClicks(w->edUserCode, QStringLiteral("1234567"));
        QVERIFY(w->cbUserName->text().isEmpty());
        // The eighth character completes "12345678". The firm, its first representative and its
        // first account are chosen, and their boxes are filled.
        QTest::keyClicks(w->edUserCode, QStringLiteral("8"));
        QCOMPARE(w->cbUserName->text(), QStringLiteral("ТОВ Колос"));
        QCOMPARE(w->edUserAddress->text(), QStringLiteral("с. Зарічне"));
        QCOMPARE(w->edPeopleFamily->text(), QStringLiteral("Коваль Петро"));
        QCOMPARE(w->edBankScore->text(), QStringLiteral("26001"));
        QCOMPARE(w->edBankName->text(), QStringLiteral("Банк"));
        QCOMPARE(field(m.dm1, "Cust_Firm").value().toLongLong(), firm);
        QCOMPARE(field(m.dm1, "Cust_People").value().toLongLong(), person);
        QCOMPARE(field(m.dm1, "Cust_BankScore").value().toLongLong(), account);

        // With a name typed, the code looks nothing up.
        field(m.dm1, "Cust_Firm").setValue(QVariant());
        // Cust_Firm has been cleared but the name box still reads "ТОВ Колос". Typing the code
        // again must not choose the firm while a name is shown.
        w->edUserCode->clear();
        QTest::keyClicks(w->edUserCode, QStringLiteral("12345678"));
        QVERIFY(field(m.dm1, "Cust_Firm").value().isNull());
    }

    // The list buttons take what the lists chose: the firm customer with its first staff member
    // and account, the performer, the representative and the bank; without the lists installed
    // the buttons are disabled.
    void listButtonsTakeTheChosenRows()
    {
        Modules m(QStringLiteral("sqlite"));
        db::Connection &c = m.connection();
        // Two people: head is linked to the firm through Working, and other is not. So the firm
        // button's representative and the person button's choice can be told apart.
        const qint64 firm = c.insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Колос")}},
                                     QStringLiteral("ID_Firm"))
                                .toLongLong();
        const qint64 head = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Коваль Петро")}},
                                     QStringLiteral("ID_People"))
                                .toLongLong();
        const qint64 other = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бондар Ганна")}},
                                      QStringLiteral("ID_People"))
                                 .toLongLong();
        c.insert(QStringLiteral("Working"), {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_People"), head}},
                 QStringLiteral("ID_Working"));
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк")}});
        const qint64 account = c.insert(QStringLiteral("BankScore"),
                                        {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001},
                                         {QStringLiteral("CountNumber"), QStringLiteral("26001")}},
                                        QStringLiteral("ID_BankScore"))
                                  .toLongLong();
        // Every list and lookup data set is requeried, so the hooks below can locate the rows
        // inserted above.
        for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.QsFirm, m.dm1.QbPeople, m.dm1.QsPeople, m.dm1.QbBank, m.dm1.QsBank,
                                 m.dm1.TbWorking, m.dm1.TbBankScore})
            set->requery();
        {
            // With the list hooks unset, the customer, representative, bank and performer list
            // buttons are all disabled. The block ends the editor before its record is cancelled.
            newAgreement(m, 3, false);
            Editor e(QStringLiteral("New"));
            for (QToolButton *b : {e.w->sbListUsers, e.w->sbListWorking, e.w->sbListBank, e.w->SpeedButton4})
                QVERIFY(!b->isEnabled());
        }
        // The first appended record is dropped, so the next append starts from a browsing data
        // set.
        m.dm1.QbAgreement->cancel();
        // Each hook records its name and locates the row a user would pick; locate's result
        // reports whether a choice was made. asked keeps the order the hooks were called in.
        QStringList asked;
        // The user's choice in each list: the firm, the other person, the bank.
        TNewAgreement::chooseFirmFromList = [&](QWidget *) {
            asked << QStringLiteral("firm");
            return m.dm1.QbFirm->locate(QStringLiteral("ID_Firm"), firm);
        };
        TNewAgreement::choosePerson = [&](QWidget *) {
            asked << QStringLiteral("person");
            return m.dm1.QbPeople->locate(QStringLiteral("ID_People"), other);
        };
        TNewAgreement::chooseBank = [&](QWidget *) {
            asked << QStringLiteral("bank");
            return m.dm1.QbBank->locate(QStringLiteral("ID_Bank"), 300001);
        };
        struct Reset {
            // The hooks are static, so this destructor clears them whenever the test leaves, early
            // QVERIFY returns included, and no later test inherits them.
            ~Reset() { TNewAgreement::chooseFirmFromList = TNewAgreement::choosePerson = TNewAgreement::chooseBank = {}; }
        } reset;
        newAgreement(m, 3, false);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->PageControl1->setCurrentWidget(w->tsCustomer);
        // The firm button brings the firm, its first representative (head, via Working) and its
        // first account, and fills the name and bank boxes.
        w->sbListUsers->click();
        QCOMPARE(field(m.dm1, "Cust_Firm").value().toLongLong(), firm);
        QCOMPARE(field(m.dm1, "Cust_People").value().toLongLong(), head);
        QCOMPARE(field(m.dm1, "Cust_BankScore").value().toLongLong(), account);
        QCOMPARE(w->cbUserName->text(), QStringLiteral("ТОВ Колос"));
        QCOMPARE(w->edBankName->text(), QStringLiteral("Банк"));
        // The representative button replaces head with the person the hook located.
        w->sbListWorking->click();
        QCOMPARE(field(m.dm1, "Cust_People").value().toLongLong(), other);
        QCOMPARE(w->edPeopleFamily->text(), QStringLiteral("Бондар Ганна"));
        // The МФО box is cleared first, so the bank button's fill of "300001" is visible.
        w->edBankMfo->clear();
        w->sbListBank->click();
        QCOMPARE(w->edBankMfo->text(), QStringLiteral("300001"));
        w->PageControl1->setCurrentWidget(w->tsScore);
        // The performer button calls the same firm hook again, which gives the second "firm" in
        // asked. It copies the firm's name, first representative and first account into the Reg_
        // columns.
        w->SpeedButton4->click();
        QCOMPARE(field(m.dm1, "Reg_Firm").value().toLongLong(), firm);
        QCOMPARE(field(m.dm1, "Reg_Name").asString(), QStringLiteral("ТОВ Колос"));
        QCOMPARE(field(m.dm1, "Reg_People").value().toLongLong(), head);
        QCOMPARE(field(m.dm1, "Reg_BankScore").value().toLongLong(), account);
        QCOMPARE(asked, (QStringList{QStringLiteral("firm"), QStringLiteral("person"), QStringLiteral("bank"),
                                     QStringLiteral("firm")}));
    }

    // "р/рахунок" shows what the invoice stores, however the performer is changed and the invoice
    // saved: a performer chosen in the box takes the old performer's account out of the invoice
    // (it is not among the new performer's accounts the box lists), one chosen from the firm list
    // brings its own first account.
    void performerAccountShownIsStored_data()
    {
        // fromList means "База юридичних осіб" (the firm list button); otherwise the "Виконавець"
        // box. escape means Esc answered "Так"; otherwise "Зберегти". Four rows in all.
        QTest::addColumn<bool>("fromList");   // "База юридичних осіб", else the "Виконавець" box
        QTest::addColumn<bool>("escape");     // Esc and "Так", else "Зберегти"
        for (const bool fromList : {false, true})
            for (const bool escape : {true, false})
                QTest::addRow("%s/%s", fromList ? "firm list" : "box", escape ? "Esc, Так" : "Зберегти") << fromList << escape;
    }
    void performerAccountShownIsStored()
    {
        QFETCH(bool, fromList);
        QFETCH(bool, escape);
        Modules m(QStringLiteral("sqlite"));
        db::Connection &c = m.connection();
        c.insert(QStringLiteral("Bank"), {{QStringLiteral("ID_Bank"), 300001}, {QStringLiteral("Name"), QStringLiteral("Банк")}});
        // Adds an account at bank 300001 for the given firm and returns its key.
        const auto account = [&](qint64 firm, const char *number) {
            return c.insert(QStringLiteral("BankScore"),
                            {{QStringLiteral("ID_Firm"), firm}, {QStringLiteral("ID_Bank"), 300001},
                             {QStringLiteral("CountNumber"), QLatin1String(number)}},
                            QStringLiteral("ID_BankScore"))
                .toLongLong();
        };
        const qint64 old = account(m.performer, "26001");
        const qint64 other = c.insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Геодезія")},
                                                               {QStringLiteral("Name_Small"), QStringLiteral("Геодезія")}},
                                      QStringLiteral("ID_Firm"))
                                 .toLongLong();
        // The second firm gets an account only in the list rows. In the box rows otherAccount is
        // 0, which also matches a null read back with toLongLong.
        const qint64 otherAccount = fromList ? account(other, "26002") : 0;
        const qint64 person = c.insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бондар Іван")}},
                                       QStringLiteral("ID_People"))
                                  .toLongLong();
        for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.QsFirm, m.dm1.QbPeople, m.dm1.QsPeople, m.dm1.QbBank, m.dm1.QsBank,
                                 m.dm1.TbWorking, m.dm1.TbBankScore})
            set->requery();
        // The firm list hook always locates the second firm, so the performer button switches to
        // it.
        TNewAgreement::chooseFirmFromList = [&](QWidget *) { return m.dm1.QbFirm->locate(QStringLiteral("ID_Firm"), other); };
        struct Reset {
            ~Reset() { TNewAgreement::chooseFirmFromList = {}; }
        } reset;
        // As a new invoice takes the last one's performer and account.
        newAgreement(m, 1, true);
        // The new record carries the old performer's account, and has a customer person so the
        // save is not refused for the customer.
        field(m.dm1, "Reg_BankScore").setValue(old);
        field(m.dm1, "Cust_People").setValue(person);
        QString shown;
        {
            Editor e(QStringLiteral("New"));
            QVERIFY(e.ok);
            TNewAgreement *w = e.w;
            QCOMPARE(w->cbRegBankScore->currentText(), QStringLiteral("26001"));
            if (fromList) {
                w->SpeedButton4->click();
            } else {
                // The performer box lists firms by short name, so it is searched for "Геодезія".
                const int i = w->cbRegFirm->findText(QStringLiteral("Геодезія"));
                QVERIFY(i >= 0);
                w->cbRegFirm->setCurrentIndex(i);
                // Emitted by hand because setCurrentIndex does not raise activated, and the editor
                // reacts to the user's choice.
                emit w->cbRegFirm->activated(i);
            }
            QCOMPARE(field(m.dm1, "Reg_Firm").value().toLongLong(), other);
            shown = w->cbRegBankScore->currentText();
            // Through the box, the new firm has no account listed, so the box shows nothing. From
            // the list, its first account "26002" is shown.
            QCOMPARE(shown, fromList ? QStringLiteral("26002") : QString());
            // One "Так" is scripted for the Esc question; the "Зберегти" path asks nothing.
            ui::MessageBoxScript boxes({ui::Answer::Yes});
            if (escape)
                QTest::keyClick(w, Qt::Key_Escape);
            else
                w->SpeedButton1->click();
            QCOMPARE(boxes.texts(), escape ? QStringList{QStringLiteral("Зберегти зміни?")} : QStringList());
            QVERIFY(!w->isVisible());
        }
        const QVariant stored = c.scalar(QStringLiteral("select Reg_BankScore from Agreement where Reg_Firm = :f"),
                                         {{QStringLiteral("f"), other}});
        // Reg_BankScore is null exactly when the performer came through the box. Otherwise it
        // holds the second firm's account.
        QCOMPARE(stored.isNull(), !fromList);
        QCOMPARE(stored.toLongLong(), otherAccount);
        // Opened again, the box shows the same.
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("Reg_Firm"), other));
        m.dm1.QbAgreement->edit();
        Editor again(QStringLiteral("Edit"));
        QVERIFY(again.ok);
        QCOMPARE(again.w->cbRegBankScore->currentText(), shown);
    }

    // The autocomplete list offers the names that begin with the typed text, whatever its case;
    // wildcards and quotes are only text.
    void autocompleteNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("offered");
        // "ко" in lower case matches "Коваль Петро" and "Козак Ірина" but not "Мельник", in stored
        // order.
        QTest::newRow("prefix, any case") << QStringLiteral("ко") << QStringList{QStringLiteral("Коваль Петро"), QStringLiteral("Козак Ірина")};
        QTest::newRow("percent is text") << QStringLiteral("%") << QStringList{QStringLiteral("%Знак")};
        // Taken as a wildcard, "Ко_" would match "Ков…" and "Коз…". As text, it matches no name.
        QTest::newRow("underscore is text") << QStringLiteral("Ко_") << QStringList();
        QTest::newRow("quote is text") << QStringLiteral("О'") << QStringList{QStringLiteral("О'Коннор")};
    }
    void autocompleteNames()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, offered);
        Modules m(QStringLiteral("sqlite"));
        // Names with '%', an apostrophe and mixed case sit among ordinary ones, so each row tests
        // one kind of text.
        for (const char *name : {"Коваль Петро", "Козак Ірина", "%Знак", "О'Коннор", "Мельник"})
            m.connection().insert(QStringLiteral("People"), {{QStringLiteral("Family"), QString::fromUtf8(name)}},
                                  QStringLiteral("ID_People"));
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->PageControl1->setCurrentWidget(w->tsCustomer);
        w->cbUserName->setFocus();
        ui::MessageBoxScript boxes;
        typeText(w->cbUserName, typed);
        // No error box: a quote in the typed text does not break the lookup.
        QVERIFY(boxes.texts().isEmpty());
        QStringList shown;
        for (int i = 0; i < w->lbUserName->count(); ++i)
            shown << w->lbUserName->item(i)->text();
        QCOMPARE(shown, offered);
        // The editor records the name box as the control the completion list serves.
        QCOMPARE(w->LookupControl, w->cbUserName);
    }

    // A failure in the middle of a save (the agreement's post refused after the customer firm,
    // representative, position, bank and account were written) leaves the database as before
    // and the record inserting with its customer links as they were.
    void failureMidSaveLeavesDatabase_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("refusing");   // the data set whose own post is refused
        // Two engines times six data sets gives twelve rows. Each row refuses the post of one data
        // set the save writes to.
        for (const char *engine : {"sqlite", "pgsql"})
            for (const char *set : {"QbAgreement", "QbFirm", "QbPeople", "TbWorking", "QbBank", "TbBankScore"})
                QTest::addRow("%s, %s", engine, set) << QString::fromLatin1(engine) << QString::fromLatin1(set);
    }
    void failureMidSaveLeavesDatabase()
    {
        // The macro provides the engine of the row, used below to build the modules.
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, refusing);
        Modules m(engine);
        const QList<int> before = m.counts();
        newAgreement(m, 3, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->cbUserName->setText(QStringLiteral("ТОВ Новий замовник"));
        w->edPeopleFamily->setText(QStringLiteral("Коваль Петро"));
        w->cbWorkingName->setEditText(QStringLiteral("Директор з розвитку"));
        w->edBankScore->setText(QStringLiteral("26001"));
        w->edBankMfo->setText(QStringLiteral("300001"));
        w->edBankName->setText(QStringLiteral("Банк"));
        w->cbTypeAgreement->setEditText(QStringLiteral("Новий предмет"));

        // The lookup data sets the save may post besides the agreement. Each must end in Browse
        // after the failure.
        const QList<ds::DataSet *> lookups{m.dm1.QbFirm, m.dm1.QbPeople, m.dm1.TbWorking, m.dm1.QbBank, m.dm1.TbBankScore};
        ds::DataSet *refused = m.dm1.QbAgreement;
        for (ds::DataSet *set : lookups)
            if (set->objectName() == refusing)
                refused = set;
        // Guards the row name: an object name that matched nothing would leave the agreement
        // refused under another row's name.
        QCOMPARE(refused->objectName(), refusing);
        // The existing beforePost handler is kept and still called before the throw. The refusal
        // comes after the data set's own preparation, in the middle of the save.
        const ds::DataSet::Event previous = refused->beforePost;
        refused->beforePost = [previous](ds::DataSet &set) {
            if (previous)
                previous(set);
            throw std::runtime_error("refused");
        };
        ui::MessageBoxScript boxes;
        w->SpeedButton1->click();
        // The original handler is restored at once, so the second save below is not refused.
        refused->beforePost = previous;
        QCOMPARE(boxes.shown().size(), 1);
        // The thrown message reaches the user's single box, so an error from a post is reported,
        // not swallowed.
        QVERIFY2(boxes.texts().first().contains(QStringLiteral("refused")), qPrintable(boxes.texts().first()));
        // All eight tables are back to their counts, so every write made before the refused post
        // was undone.
        QCOMPARE(m.counts(), before);
        QVERIFY(w->isVisible());
        QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Insert);
        // The customer firm link is null again, as before the save, so a retry does not point at a
        // row that was rolled back.
        QVERIFY(field(m.dm1, "Cust_Firm").value().isNull());
        // No look-up row is left pending, whichever post was refused.
        for (ds::DataSet *set : lookups)
            QVERIFY2(set->state() == ds::State::Browse, qPrintable(set->objectName()));

        // Saving again, now allowed, stores everything once.
        QVERIFY(w->SaveAgreement());
        // On the retry, Agreement, Firm, Working and BankScore each grow by exactly one (indices
        // 0, 2, 3 and 5 of the counts): the failed attempt left no duplicates.
        QCOMPARE(m.count(QStringLiteral("Agreement")), before[0] + 1);
        QCOMPARE(m.count(QStringLiteral("Firm")), before[2] + 1);
        QCOMPARE(m.count(QStringLiteral("Working")), before[3] + 1);
        QCOMPARE(m.count(QStringLiteral("BankScore")), before[5] + 1);
        QVERIFY(field(m.dm1, "Cust_BankScore").asInteger() > 0);
    }

    // A firm customer's account is written only with its number, МФО and bank name all typed: a
    // whole IBAN is stored as typed; with the bank name blank no account is written and the known
    // bank keeps its name.
    void firmCustomerAccount_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("bankName");
        QTest::addColumn<bool>("written");
        // A full IBAN of 29 characters, to show the account is stored whole.
        const QString iban = QStringLiteral("UA213223130000026007233566001");
        for (const char *engine : {"sqlite", "pgsql"}) {
            // With all three bank boxes filled the account is written. With the bank name blank it
            // is not.
            QTest::addRow("%s, IBAN whole", engine) << QString::fromLatin1(engine) << iban << QStringLiteral("Банк Новий") << true;
            QTest::addRow("%s, bank name blank", engine) << QString::fromLatin1(engine) << iban << QString() << false;
        }
    }
    void firmCustomerAccount()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(QString, account);
        QFETCH(QString, bankName);
        QFETCH(bool, written);
        Modules m(engine);
        // Bank 300001 is already known under "Відомий банк", so a blank name can be seen leaving
        // it unchanged.
        m.connection().exec(QStringLiteral("INSERT INTO Bank (ID_Bank, Name) VALUES (300001, :n)"),
                            {{QStringLiteral("n"), QStringLiteral("Відомий банк")}});
        m.dm1.QbBank->requery();
        newAgreement(m, 3, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        e.w->cbUserName->setText(QStringLiteral("ТОВ Замовник"));
        // The code begins with 0. It must be stored as text, "01234567", not as the number
        // 1234567.
        e.w->edUserCode->setText(QStringLiteral("01234567"));
        e.w->edFamily2->setText(QStringLiteral("ТОВ Замовнику"));
        e.w->edFamily3->setText(QStringLiteral("ТОВ Замовника"));
        e.w->edBankScore->setText(account);
        e.w->edBankMfo->setText(QStringLiteral("300001"));
        e.w->edBankName->setText(bankName);
        // The box keeps the whole IBAN as set, before any save.
        QCOMPARE(e.w->edBankScore->text(), account);

        ui::MessageBoxScript boxes;
        QVERIFY(e.w->SaveAgreement());
        QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        QCOMPARE(m.count(QStringLiteral("BankScore")), written ? 1 : 0);
        // The account link is set only when a BankScore row was written.
        QCOMPARE(field(m.dm1, "Cust_BankScore").asInteger() > 0, written);
        QCOMPARE(m.connection().scalar(QStringLiteral("select Name from Bank where ID_Bank = 300001")).toString(),
                 written ? bankName : QStringLiteral("Відомий банк"));
        // The stored number matches what was typed, character for character.
        if (written)
            QCOMPARE(m.connection().scalar(QStringLiteral("select CountNumber from BankScore")).toString(), account);
        // No payment typed: the new invoice is not marked paid.
        QVERIFY(!m.connection().scalar(QStringLiteral("select fPay from Agreement")).toBool());
        // The dative and the genitive names each go to their own column; the code is the firm's
        // registration code, leading zero kept.
        QCOMPARE(m.connection().scalar(QStringLiteral("select Name_Towhom from Firm where Name_Who = 'ТОВ Замовник'")).toString(),
                 QStringLiteral("ТОВ Замовнику"));
        QCOMPARE(m.connection().scalar(QStringLiteral("select Name_Whom from Firm where Name_Who = 'ТОВ Замовник'")).toString(),
                 QStringLiteral("ТОВ Замовника"));
        QCOMPARE(m.connection().scalar(QStringLiteral("select ID_Code from Firm where Name_Who = 'ТОВ Замовник'")).toString(),
                 QStringLiteral("01234567"));
    }

    // Every box of the editor counts when it is closed other than by its buttons: the bound ones
    // and those copied into the record at save alike. Esc and the close box ask "Зберегти
    // зміни?"; "Так" stores what was changed, "Ні" stores nothing.
    void closeAsksAboutEveryBox_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("escape");   // else the close box
        QTest::addColumn<bool>("yes");      // "Так", else "Ні"
        // Seven boxes × two modes × Esc or close box × "Так" or "Ні" gives 56 rows.
        for (const char *control : {"sum", "name", "phone", "account", "date", "type", "printed"})
            for (const char *mode : {"New", "Edit"})
                for (const bool escape : {true, false})
                    for (const bool yes : {true, false})
                        QTest::addRow("%s/%s/%s/%s", control, mode, escape ? "Esc" : "close box", yes ? "Так" : "Ні")
                            << QString::fromLatin1(control) << QString::fromLatin1(mode) << escape << yes;
    }
    void closeAsksAboutEveryBox()
    {
        QFETCH(QString, control);
        QFETCH(QString, mode);
        QFETCH(bool, escape);
        QFETCH(bool, yes);
        Modules m(QStringLiteral("sqlite"));
        // Only the account case needs a firm customer, since the bank boxes belong to the firm.
        // The other cases use a person who has a phone.
        const bool firm = control == QLatin1String("account");
        const qint64 customer =
            firm ? m.connection()
                       .insert(QStringLiteral("Firm"), {{QStringLiteral("Name_Who"), QStringLiteral("ТОВ Замовник")}},
                               QStringLiteral("ID_Firm"))
                       .toLongLong()
                 : m.connection()
                       .insert(QStringLiteral("People"), {{QStringLiteral("Family"), QStringLiteral("Бондар Іван")},
                                                          {QStringLiteral("Phone"), QStringLiteral("111")}},
                               QStringLiteral("ID_People"))
                       .toLongLong();
        const QString customerColumn = firm ? QStringLiteral("Cust_Firm") : QStringLiteral("Cust_People");
        const bool fresh = mode == QLatin1String("New");
        // New mode appends a fresh record. Edit mode first stores an agreement linked to the
        // customer, then locates it and opens it for edit.
        if (fresh) {
            m.dm1.QbFirm->requery();
            m.dm1.QbPeople->requery();
            newAgreement(m, firm ? 3 : 1, true);
        } else {
            const qint64 id = m.connection()
                                  .insert(QStringLiteral("Agreement"),
                                          {{QStringLiteral("Score_Num"), QStringLiteral("9")},
                                           {QStringLiteral("Cust_TypeUser"), firm ? 3 : 1},
                                           {customerColumn, customer},
                                           {QStringLiteral("Reg_Firm"), m.performer}},
                                          QStringLiteral("ID_Agreement"))
                                  .toLongLong();
            for (ds::DataSet *set : {m.dm1.QbFirm, m.dm1.QbPeople, m.dm1.QbAgreement})
                set->requery();
            QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), id));
            m.dm1.QbAgreement->edit();
        }
        // In New mode the customer link is set on the appended record by the column matching the
        // kind.
        if (fresh)
            field(m.dm1, customerColumn.toLatin1().constData()).setValue(customer);
        // Counted once the agreement exists in Edit mode, so "Так" in that mode must not add a
        // row.
        const int agreementsBefore = m.count(QStringLiteral("Agreement"));

        Editor e(mode);
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        QCOMPARE(w->cbUserName->text(), firm ? QStringLiteral("ТОВ Замовник") : QStringLiteral("Бондар Іван"));
        // What the user changes, and how the stored invoice shows it.
        QString sql;
        QVariant expected;
        // Focuses the box, selects its text with Ctrl+A and types over it, as a user replacing a
        // value would.
        const auto typeInto = [](QWidget *box, const QString &text) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            typeText(box, text);
        };
        // The newest agreement by key: the one stored in Edit mode, or the one a "Так" in New mode
        // writes.
        const QString last = QStringLiteral(" from Agreement order by ID_Agreement desc limit 1");
        if (control == QLatin1String("sum")) {
            w->PageControl1->setCurrentWidget(w->tsScore);
            typeInto(w->edSumReal, QStringLiteral("1500"));
            sql = QStringLiteral("select Sum_Real") + last;
            expected = 1500.0;
        } else if (control == QLatin1String("name")) {
            w->PageControl1->setCurrentWidget(w->tsCustomer);
            typeInto(w->cbUserName, QStringLiteral("Бондар Петро"));
            sql = QStringLiteral("select Cust_Name") + last;
            expected = QStringLiteral("Бондар Петро");
        } else if (control == QLatin1String("phone")) {
            w->PageControl1->setCurrentWidget(w->tsCustomer);
            typeInto(w->edUserPhone, QStringLiteral("0501234567"));
            sql = QStringLiteral("select Phone from People where ID_People = (select Cust_People") + last + QLatin1Char(')');
            expected = QStringLiteral("0501234567");
        } else if (control == QLatin1String("account")) {
            w->PageControl1->setCurrentWidget(w->tsCustomer);
            typeInto(w->edBankScore, QStringLiteral("26001234567"));
            typeInto(w->edBankMfo, QStringLiteral("300001"));
            typeInto(w->edBankName, QStringLiteral("Банк"));
            sql = QStringLiteral("select CountNumber from BankScore where ID_BankScore = (select Cust_BankScore") + last
                  + QLatin1Char(')');
            expected = QStringLiteral("26001234567");
        } else if (control == QLatin1String("date")) {
            w->PageControl1->setCurrentWidget(w->tsScore);
            QVERIFY(!w->pAkt_Date->isChecked());
            // Ticking the act-date picker gives it today's date. The untouched box showed today
            // too, but unticked.
            w->pAkt_Date->checkBox()->click();
            sql = QStringLiteral("select Akt_Date") + last;
            expected = QDateTime(QDate::currentDate(), QTime(0, 0));
        } else if (control == QLatin1String("type")) {
            w->PageControl1->setCurrentWidget(w->tsScore);
            typeInto(w->cbTypeAgreement->lineEdit(), QStringLiteral("Новий предмет"));
            sql = QStringLiteral("select Name from TypeAgreement where ID_TypeAgreement = (select ID_TypeAgreement") + last
                  + QLatin1Char(')');
            expected = QStringLiteral("Новий предмет");
        } else {
            w->PageControl1->setCurrentWidget(w->tsScore);
            // The printed toggle sets the Flag column to the value TDM1::PrintedFlag gives.
            w->tbPrinted->click();
            sql = QStringLiteral("select Flag") + last;
            expected = TDM1::PrintedFlag();
        }
        // In New mode nothing is stored yet, so the value before is null.
        const QVariant before = fresh ? QVariant() : m.connection().scalar(sql);
        // Each change must differ from what was stored, or the "Так" and "Ні" outcomes could not
        // be told apart.
        QVERIFY(before != expected);

        ui::MessageBoxScript boxes({yes ? ui::Answer::Yes : ui::Answer::No});
        // At most two Esc presses go to the focused widget, stopping once a box appears or the
        // window hides. The first may only close a completion list.
        if (escape) {
            // A floating completion list takes the first Esc.
            for (int i = 0; i < 2 && w->isVisible() && boxes.shown().isEmpty(); ++i)
                QTest::keyClick(w->focusWidget() ? w->focusWidget() : static_cast<QWidget *>(w), Qt::Key_Escape);
        } else {
            w->close();
        }
        // Exactly one question, "Зберегти зміни?", whichever way the window was closed.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("Зберегти зміни?")});
        QVERIFY(!w->isVisible());
        // The record is in Browse after either answer: "Так" posts it and "Ні" drops the edit.
        QCOMPARE(m.dm1.QbAgreement->state(), ds::State::Browse);
        if (yes) {
            QCOMPARE(m.count(QStringLiteral("Agreement")), agreementsBefore + (fresh ? 1 : 0));
            const QVariant stored = m.connection().scalar(sql);
            // Compared by the type of the expected value: a sum as a double, a date by its day
            // alone, anything else as text.
            if (expected.typeId() == QMetaType::Double)
                QCOMPARE(stored.toDouble(), expected.toDouble());
            else if (expected.typeId() == QMetaType::QDateTime)
                QCOMPARE(stored.toDateTime().date(), expected.toDateTime().date());
            else
                QCOMPARE(stored.toString(), expected.toString());
        } else {
            QCOMPARE(m.count(QStringLiteral("Agreement")), agreementsBefore);
            // In Edit mode "Ні" leaves the stored column exactly as it was.
            if (!fresh)
                QCOMPARE(m.connection().scalar(sql), before);
        }
    }

    // A new invoice is stored when its first parcel is added; the editor then shows what is
    // stored, the totals the parcel brought included (read-only: the program worked them out), so
    // Esc with nothing typed since closes without asking. A sum typed since is a change.
    void storedByTheFirstParcelAsksNothing_data()
    {
        QTest::addColumn<bool>("typedSince");
        QTest::newRow("nothing typed since") << false;
        QTest::newRow("a sum typed since") << true;
    }
    void storedByTheFirstParcelAsksNothing()
    {
        QFETCH(bool, typedSince);
        Modules m(QStringLiteral("sqlite"));
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        w->cbUserName->setText(QStringLiteral("Петренко Іван"));
        // The read-only area total starts empty on a new record.
        QLineEdit *area = w->findChild<QLineEdit *>(QStringLiteral("total_Area"));
        QVERIFY(area && area->text().isEmpty());
        bool parcelSaved = false;
        // Fills the parcel dialog (IKN, address, area 6250,5) and saves it. If the dialog stays
        // open the save was refused, and cancelling ends the modal loop.
        testsupport::whenModalOf<TNewAgrObject>([&](TNewAgrObject *parcel) {
            parcel->edIKN->setText(QStringLiteral("3222486200:01:001:0001"));
            parcel->edAddress->setText(QStringLiteral("вул. Садова, 3"));
            parcel->edArea->setText(QStringLiteral("6250,5"));
            parcel->btSave->click();
            parcelSaved = !parcel->isVisible();
            if (!parcelSaved)
                parcel->btCancel->click();
        });
        // Adding the first parcel stores the new invoice: Agreement then holds one row.
        w->MenuItem1Click();
        QVERIFY(parcelSaved);
        QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
        QCOMPARE(m.count(QStringLiteral("AgrObject")), 1);
        // The total now shows the parcel's 6250,5. It was computed, not typed, so it does not
        // count as a change.
        QCOMPARE(area->text(), QStringLiteral("6250,5"));
        if (typedSince) {
            w->PageControl1->setCurrentWidget(w->tsScore);
            w->edSumFull->setFocus();
            typeText(w->edSumFull, QStringLiteral("5"));
        }

        // "Скасувати" is scripted, so a question, if asked, keeps the window open.
        ui::MessageBoxScript boxes({ui::Answer::Cancel});
        QTest::keyClick(w, Qt::Key_Escape);
        QCOMPARE(boxes.texts(), typedSince ? QStringList{QStringLiteral("Зберегти зміни?")} : QStringList());
        // The window stays open only when the question was asked, since the scripted answer
        // cancels the close.
        QCOMPARE(w->isVisible(), typedSince);
        QCOMPARE(m.count(QStringLiteral("Agreement")), 1);
    }

    // An editor closed untouched asks nothing; a date half typed into a picker, which cannot be
    // written to the record yet, is a change all the same ("Скасувати" keeps it in the box).
    void closeWeighsWhatTheBoxesShow_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("halfTypedDate");
        QTest::newRow("new, untouched") << QStringLiteral("New") << false;
        QTest::newRow("edit, untouched") << QStringLiteral("Edit") << false;
        QTest::newRow("new, half-typed date") << QStringLiteral("New") << true;
        QTest::newRow("edit, half-typed date") << QStringLiteral("Edit") << true;
    }
    void closeWeighsWhatTheBoxesShow()
    {
        QFETCH(QString, mode);
        QFETCH(bool, halfTypedDate);
        Modules m(QStringLiteral("sqlite"));
        if (mode == QLatin1String("New")) {
            newAgreement(m, 1, true);
        } else {
            // The Edit case stores an agreement with a payment date, so the picker shows a real
            // date. The requery places QbAgreement on that only row.
            m.connection().insert(QStringLiteral("Agreement"),
                                  {{QStringLiteral("Score_Num"), QStringLiteral("9")}, {QStringLiteral("Cust_TypeUser"), 1},
                                   {QStringLiteral("Reg_Firm"), m.performer},
                                   {QStringLiteral("Payment_Date"), QDateTime(QDate(2026, 2, 3), QTime(0, 0))}},
                                  QStringLiteral("ID_Agreement"));
            m.dm1.QbAgreement->requery();
            m.dm1.QbAgreement->edit();
        }
        Editor e(mode);
        QVERIFY(e.ok);
        TNewAgreement *w = e.w;
        // The text part of the date editor, read to compare what is shown before and after typing.
        QLineEdit *dateText = w->pPayment_Date->dateEdit()->findChild<QLineEdit *>();
        QVERIFY(dateText);
        const QString shown = dateText->text();
        if (halfTypedDate) {
            // The year's last digit taken back: no date the record could take.
            QDateEdit *picker = w->pPayment_Date->dateEdit();
            picker->setFocus();
            // End then Backspace removes the last character of the shown date, the year's last
            // digit, leaving text that parses to no date.
            QTest::keyClick(picker, Qt::Key_End);
            QTest::keyClick(picker, Qt::Key_Backspace);
        }
        const QString typed = dateText->text();
        // Only the half-typed rows change the shown text, so an untouched close has nothing to
        // weigh.
        QCOMPARE(typed != shown, halfTypedDate);

        // "Скасувати" is scripted, so a half-typed date keeps the editor open with its text.
        ui::MessageBoxScript boxes({ui::Answer::Cancel});
        w->close();
        QCOMPARE(boxes.texts(), halfTypedDate ? QStringList{QStringLiteral("Зберегти зміни?")} : QStringList());
        QCOMPARE(w->isVisible(), halfTypedDate);
        if (halfTypedDate)
            QCOMPARE(dateText->text(), typed);
    }

    // The number buttons: the next number after the newest stored agreement by the settings; a
    // record that already has its number keeps it with a message; either way the act is dated
    // today.
    void numberButtons_data()
    {
        QTest::addColumn<bool>("actButton");
        QTest::addColumn<QString>("calcNum");
        QTest::addColumn<QString>("formatScore");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("both off") << false << "0" << "0" << QString() << QStringLiteral("12/006") << QString();
        QTest::newRow("key only") << false << "1" << "0" << QString() << QStringLiteral("58") << QString();
        QTest::newRow("has a number") << false << "0" << "0" << QStringLiteral("5") << QStringLiteral("5")
                                      << QStringLiteral("Договор уже имеет номер !");
        QTest::newRow("act, both off") << true << "0" << "0" << QString() << QStringLiteral("A-8") << QString();
        QTest::newRow("act, key only") << true << "1" << "0" << QString() << QStringLiteral("58") << QString();
        QTest::newRow("act has a number") << true << "0" << "0" << QStringLiteral("3") << QStringLiteral("3")
                                          << QStringLiteral("Акт уже имеет номер !");
    }
    void numberButtons()
    {
        QFETCH(bool, actButton);
        QFETCH(QString, calcNum);
        QFETCH(QString, formatScore);
        QFETCH(QString, current);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        Modules m(QStringLiteral("sqlite"));
        // VariantNumber and FormatScore are written under this key from each row. Both set to "1"
        // are the values the test restores at its end.
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("VariantNumber"), calcNum);
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("FormatScore"), formatScore);
        // The newest stored agreement, key 57, holds "12/005", "A-7" and an act date of
        // 2020-01-02.
        m.connection().insert(QStringLiteral("Agreement"),
                              {{QStringLiteral("ID_Agreement"), 57}, {QStringLiteral("Score_Num"), QStringLiteral("x")},
                               {QStringLiteral("Agreement_Num"), QStringLiteral("12/005")},
                               {QStringLiteral("Akt_Num"), QStringLiteral("A-7")},
                               {QStringLiteral("Akt_Date"), QDateTime(QDate(2020, 1, 2), QTime(0, 0))}});
        // An older agreement, key 3 with "1/001", is the one edited. The numbers must still follow
        // key 57.
        m.connection().insert(QStringLiteral("Agreement"), {{QStringLiteral("ID_Agreement"), 3},
                                                            {QStringLiteral("Agreement_Num"), QStringLiteral("1/001")}});
        m.dm1.QbAgreement->requery();
        // An older agreement is edited: the number still follows the newest one.
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), 3));
        m.dm1.QbAgreement->edit();
        const char *numberField = actButton ? "Akt_Num" : "Agreement_Num";
        // The number field is emptied, or set to the number the record already has ("5" or "3").
        field(m.dm1, numberField).setValue(current);
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);

        // With both settings "0", "12/005" becomes "12/006" and "A-7" becomes "A-8". With
        // VariantNumber "1", both buttons give "58", one past the newest key 57.
        ui::MessageBoxScript boxes;
        (actButton ? e.w->SpeedButton6 : e.w->SpeedButton3)->click();
        // The refusal ("Договор уже имеет номер !" or "Акт уже имеет номер !") shows only when the
        // record already had a number, and that number is kept.
        QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(field(m.dm1, numberField).asString(), expected);
        // Every row dates the act today, even when the number was kept.
        QCOMPARE(field(m.dm1, "Akt_Date").value().toDateTime().date(), QDate::currentDate());
        QVERIFY(e.w->pAkt_Date->isChecked());
        // Both settings are set back to "1" for the tests that follow.
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("VariantNumber"), QStringLiteral("1"));
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("FormatScore"), QStringLiteral("1"));
    }

    // A number a button gave is read under the numbering lock but stored only by the save: when
    // another workstation stores the same number in between, the save gives the next one under
    // the lock and says so; a number still free, or one the user typed over, is stored as shown.
    void buttonNumberTakenBeforeSave_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("actButton");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        for (const char *engine : {"sqlite", "pgsql"}) {
            // Returns the new row's data pointer so each row's columns can be chained with <<.
            const auto row = [engine](const char *name) { return &QTest::addRow("%s, %s", engine, name); };
            *row("agreement taken") << QString::fromLatin1(engine) << false << true << QString() << QStringLiteral("12/007");
            *row("agreement free") << QString::fromLatin1(engine) << false << false << QString() << QStringLiteral("12/006");
            *row("typed over") << QString::fromLatin1(engine) << false << true << QStringLiteral("12/005")
                               << QStringLiteral("12/005");
            *row("act taken") << QString::fromLatin1(engine) << true << true << QString() << QStringLiteral("A-9");
        }
    }
    void buttonNumberTakenBeforeSave()
    {
        TAVO_ENGINE_TEST(engine);
        QFETCH(bool, actButton);
        QFETCH(bool, taken);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Modules m(engine);
        const QString key = QStringLiteral("\\SOFTWARE\\Tavo2");
        // Both settings "0": numbers come from the newest stored agreement's text, "12/005" to
        // "12/006".
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("VariantNumber"), QStringLiteral("0"));
        RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("FormatScore"), QStringLiteral("0"));
        // The guard writes "1" back to both keys however the test leaves, early returns included.
        const auto restore = qScopeGuard([&key] {
            RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("VariantNumber"), QStringLiteral("1"));
            RegWriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("FormatScore"), QStringLiteral("1"));
        });
        const auto agreement = [&m](int id, const char *number, const char *act) {
            m.connection().insert(QStringLiteral("Agreement"),
                                  {{QStringLiteral("ID_Agreement"), id}, {QStringLiteral("Score_Num"), QString::number(id)},
                                   {QStringLiteral("Agreement_Num"), QString::fromLatin1(number)},
                                   {QStringLiteral("Akt_Num"), QString::fromLatin1(act)}});
        };
        // One stored agreement, key 57, is the newest, so the buttons give "12/006" and "A-8".
        agreement(57, "12/005", "A-7");
        m.dm1.QbAgreement->requery();
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        e.w->cbUserName->setText(QStringLiteral("Шевченко Тарас"));
        (actButton ? e.w->SpeedButton6 : e.w->SpeedButton3)->click();
        const char *numberField = actButton ? "Akt_Num" : "Agreement_Num";
        // The button's number sits in the record but is not stored until the save.
        QCOMPARE(field(m.dm1, numberField).asString(), actButton ? QStringLiteral("A-8") : QStringLiteral("12/006"));
        // "typed over" puts back "12/005", a number key 57 already holds. Typed numbers are stored
        // as typed. A second agreement, key 58, then stores the button's numbers, standing for
        // another workstation.
        if (!typed.isEmpty())
            field(m.dm1, numberField).setValue(typed);
        if (taken)  // another workstation stores the number the button gave
            agreement(58, "12/006", "A-8");

        ui::MessageBoxScript boxes;
        // The save finds the button's number taken and takes the next one: "12/007", or "A-9" for
        // the act.
        QVERIFY(e.w->SaveAgreement());
        const qint64 id = field(m.dm1, "ID_Agreement").value().toLongLong();
        QCOMPARE(m.connection()
                     .scalar(QStringLiteral("select %1 from Agreement where ID_Agreement = :id").arg(QLatin1String(numberField)),
                             {{QStringLiteral("id"), id}})
                     .toString(),
                 stored);
        // A message appears only when the save renumbered, and it names the number stored.
        const bool renumbered = taken && typed.isEmpty();
        QCOMPARE(boxes.texts().size(), renumbered ? 1 : 0);
        if (renumbered)
            QVERIFY2(boxes.texts().first().contains(stored), qPrintable(boxes.texts().first()));
    }

    // The invoice's area, perimeter and count of parcels follow every parcel stored, changed or
    // deleted while the editor is open, are stored with the parcel (the editor cancelled keeps
    // them), and the pending edit of the invoice stores without a conflict.
    void parcelTotalsFollow_data() { testsupport::addEngineRows(); }
    void parcelTotalsFollow()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        ds::DataSet *agr = m.dm1.QbAgreement;
        // The agreement is stored, then reopened for edit, so parcels have a stored invoice key to
        // belong to.
        newAgreement(m, 1, true);
        agr->post();
        const QVariant id = field(m.dm1, "ID_Agreement").value();
        agr->edit();
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        // A pending term of 7 is typed, to check that storing parcel totals neither loses it nor
        // conflicts with it.
        typeText(e.w->edTermin, QStringLiteral("7"));
        QLineEdit *areaBox = e.w->findChild<QLineEdit *>(QStringLiteral("total_Area"));
        QLineEdit *countBox = e.w->findChild<QLineEdit *>(QStringLiteral("total_CountObjects"));
        QVERIFY(areaBox && countBox);

        ds::DataSet *parcels = m.dm1.TbAgrObject;
        const auto stored = [&](const char *column) {
            return m.connection()
                .scalar(QStringLiteral("select %1 from Agreement where ID_Agreement = :id").arg(QLatin1String(column)),
                        {{QStringLiteral("id"), id}})
                .toDouble();
        };
        struct Step {
            const char *what;
            double area, perimeter;
            int count;
        };
        // The first parcel is 1500 m² with a perimeter of 160 and no count; it counts as 1. The
        // second, 2500.5 m², 200 and 3 objects, gives 4000.5, 360 and 4. Its area set to 1000
        // gives 2500. Its perimeter set to 250 gives 410. Deleting the first leaves 1000, 250 and
        // 3. Deleting the last parcel drops area and perimeter to 0.
        const Step steps[] = {
            {"add 1500 m2, no count", 1500, 160, 1},
            {"add 2500.5 m2 of 3 objects", 4000.5, 360, 4},
            {"change the second to 1000 m2", 2500, 360, 4},
            // Its area and count stay: the perimeter alone must reach the invoice.
            {"change the second's perimeter to 250 m", 2500, 410, 4},
            {"delete the first", 1000, 250, 3},
            {"delete the last", 0, 0, 1},
        };
        for (const Step &step : steps) {
            const QString what = QString::fromLatin1(step.what);
            if (what.startsWith(QLatin1String("add"))) {
                // Read before the append, which adds a row and would make the set non-empty.
                const bool first = parcels->isEmpty();
                parcels->append();
                parcels->fieldByName(QStringLiteral("Area")).setValue(first ? 1500.0 : 2500.5);
                parcels->fieldByName(QStringLiteral("Perimeter")).setValue(first ? 160.0 : 200.0);
                parcels->fieldByName(QStringLiteral("ObjectCount")).setValue(first ? 0 : 3);
                parcels->post();
            } else if (what.startsWith(QLatin1String("change"))) {
                parcels->last();
                parcels->edit();
                if (what.contains(QLatin1String("perimeter")))
                    parcels->fieldByName(QStringLiteral("Perimeter")).setValue(250.0);
                else
                    parcels->fieldByName(QStringLiteral("Area")).setValue(1000.0);
                parcels->post();
            } else {
                // Deletes the first parcel; in the last step only one is left, so first is also
                // the last.
                parcels->first();
                parcels->remove();
            }
            // Areas are doubles, compared within 1e-6, both in the stored row and in the open
            // record.
            QVERIFY2(qAbs(stored("Area") - step.area) < 1e-6, step.what);
            QVERIFY2(qAbs(stored("Perimeter") - step.perimeter) < 1e-6, step.what);
            QCOMPARE(int(stored("CountObjects")), step.count);
            QVERIFY2(qAbs(field(m.dm1, "Area").asFloat() - step.area) < 1e-6, step.what);
            QCOMPARE(field(m.dm1, "CountObjects").asInteger(), step.count);
            // The box shows the record's Area as the field displays it, so the open editor follows
            // each parcel change.
            QCOMPARE(areaBox->text(), field(m.dm1, "Area").displayText());
            QCOMPARE(countBox->text(), QString::number(step.count));
            // The user's typing is still pending.
            QCOMPARE(agr->state(), ds::State::Edit);
            QCOMPARE(field(m.dm1, "Termin").asInteger(), 7);
        }
        // From no parcels, one of 700 m² makes the total 700. Posting the agreement then stores
        // the pending term with it.
        parcels->append();
        parcels->fieldByName(QStringLiteral("Area")).setValue(700.0);
        parcels->post();
        agr->post();
        QCOMPARE(m.connection().scalar(QStringLiteral("select Termin from Agreement")).toInt(), 7);
        QCOMPARE(stored("Area"), 700.0);

        // Cancelled, the invoice still shows what its parcels add up to.
        agr->edit();
        // Another 300 m² parcel on a reopened edit. The totals are stored with the parcel, so
        // after the cancel the invoice still reads 1000 with 2 parcels.
        parcels->append();
        parcels->fieldByName(QStringLiteral("Area")).setValue(300.0);
        parcels->post();
        agr->cancel();
        QCOMPARE(stored("Area"), 1000.0);
        QCOMPARE(field(m.dm1, "Area").asFloat(), 1000.0);
        QCOMPARE(field(m.dm1, "CountObjects").asInteger(), 2);
    }

    // "Всього до сплати" shows, while the sums are typed, what the database will store: the
    // contract price where one is given, else the estimate sum.
    void payableSumWhileTyping_data() { testsupport::addEngineRows(); }
    void payableSumWhileTyping()
    {
        TAVO_ENGINE_TEST(engine);
        Modules m(engine);
        newAgreement(m, 1, true);
        Editor e(QStringLiteral("New"));
        QVERIFY(e.ok);
        // "Всього до сплати", a read-only box that follows the two sums as they are typed.
        QLineEdit *payable = e.w->findChild<QLineEdit *>(QStringLiteral("total_Summ"));
        QVERIFY(payable);
        QVERIFY(payable->text().isEmpty());
        struct Typed {
            QLineEdit *box;
            const char *text;
            const char *shown;
        };
        // The estimate alone shows 1500,00. A contract price of 1200 takes over, shown as 1200,00.
        // Clearing the contract price, or typing 0, falls back to 1500,00. With no estimate the
        // box is empty. "99,5" shows as 99,50.
        const Typed steps[] = {
            {e.w->edSumFull, "1500", "1500,00"},
            {e.w->edSumReal, "1200", "1200,00"},
            {e.w->edSumReal, "", "1500,00"},
            {e.w->edSumReal, "0", "1500,00"},
            {e.w->edSumFull, "", ""},
            {e.w->edSumFull, "99,5", "99,50"},
        };
        for (const Typed &step : steps) {
            // Selecting all and pressing Backspace empties the box before each new text, so each
            // step starts from nothing.
            step.box->selectAll();
            QTest::keyClick(step.box, Qt::Key_Backspace);
            typeText(step.box, QString::fromUtf8(step.text));
            QCOMPARE(payable->text(), QString::fromUtf8(step.shown));
        }
        m.dm1.QbAgreement->post();
        const QString shown = payable->text();
        // After the post, the stored Summ is 99.5, and the field displays the same text the box
        // showed while typing.
        QCOMPARE(m.connection().scalar(QStringLiteral("select Summ from Agreement")).toDouble(), 99.5);
        QCOMPARE(field(m.dm1, "Summ").displayText(), shown);
    }


    // "Подставить дату" dates the current document today; "Просмотр документа" hands only an
    // existing regular file to the desktop, a relative name taken from the working folder, and
    // says when the file is missing.
    void documentCommands()
    {
        Modules m(QStringLiteral("sqlite"));
        const qint64 agreement =
            m.connection()
                .insert(QStringLiteral("Agreement"), {{QStringLiteral("Score_Num"), QStringLiteral("1")}}, QStringLiteral("ID_Agreement"))
                .toLongLong();
        // The temporary folder and everything in it is removed when the test ends.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("скан.pdf")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A folder whose name has a dot, so the name alone cannot tell it from a file.
        QDir(dir.path()).mkdir(QStringLiteral("folder.d"));
        const auto addDoc = [&](const QString &attach) {
            m.connection().insert(QStringLiteral("AgrDoc"),
                                  {{QStringLiteral("ID_Agreement"), agreement}, {QStringLiteral("NOTE"), attach},
                                   {QStringLiteral("AttachDoc"), attach}},
                                  QStringLiteral("ID_AgrDoc"));
        };
        addDoc(dir.filePath(QStringLiteral("скан.pdf")));
        // A relative name. No such file exists in the working folder, so it is reported as not
        // found.
        addDoc(QStringLiteral("немає.pdf"));
        addDoc(dir.filePath(QStringLiteral("folder.d")));
        // A name with no dot: the open command neither opens it nor shows a message.
        addDoc(QStringLiteral("без крапки"));
        m.dm1.QbAgreement->requery();
        QVERIFY(m.dm1.QbAgreement->locate(QStringLiteral("ID_Agreement"), agreement));
        m.dm1.TbAgrDoc->requery();
        // The four documents are rows of TbAgrDoc for this agreement once it requeries on the
        // located agreement.
        QCOMPARE(m.dm1.TbAgrDoc->recordCount(), 4);
        m.dm1.QbAgreement->edit();
        Editor e(QStringLiteral("Edit"));
        QVERIFY(e.ok);
        QList<QUrl> opened;
        // The editor's open hook is replaced, so opened records each URL instead of handing it to
        // the desktop.
        e.w->openDocument = [&opened](const QUrl &url) { opened << url; };

        ds::DataSet *docs = m.dm1.TbAgrDoc;
        const auto goTo = [docs](const QString &attach) {
            QVERIFY(docs->locate(QStringLiteral("AttachDoc"), attach));
        };
        ui::MessageBoxScript boxes;
        goTo(dir.filePath(QStringLiteral("скан.pdf")));
        // N5Click stamps DateTake of the current document with today's date.
        e.w->N5Click();
        QCOMPARE(docs->fieldByName(QStringLiteral("DateTake")).value().toDateTime().date(), QDate::currentDate());
        e.w->MenuItem8Click();
        // The existing file is handed over exactly once, as a local-file URL of its full path.
        QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("скан.pdf")))});

        // The missing relative name and the folder each bring a message ending "- не знайдено !";
        // neither is opened.
        for (const QString &missing : {QStringLiteral("немає.pdf"), dir.filePath(QStringLiteral("folder.d"))}) {
            goTo(missing);
            e.w->MenuItem8Click();
            QVERIFY(boxes.texts().last().endsWith(QStringLiteral("- не знайдено !")));
        }
        // The count of messages before the name without a dot; it must not grow, and opened must
        // still hold only the first file.
        const int shown = boxes.texts().size();
        goTo(QStringLiteral("без крапки"));
        e.w->MenuItem8Click();
        QCOMPARE(boxes.texts().size(), shown);
        QCOMPARE(opened.size(), 1);
    }
};

TAVO_TEST(AgreementEditorTest)
#include "AgreementEditorTest.moc"
