// The register commands of the main window: create, change and delete, double-clicks, the
// payment order from an invoice, colour marks and the settings.
#include "FMain.h"

#include <QAction>
#include <QColorDialog>
#include <QTableView>

#include "core/FSetup.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "db/Connection.h"
#include "documents/EdAgreement.h"
#include "documents/EdPayment.h"
#include "documents/EdTaxBlank.h"
#include "platform/ui/MessageBoxes.h"

using ds::DataSet;

namespace {

// The tab indices of the three registers as registerHasRows and registerView take them; they match
// the order in which buildWindow adds the tabs (invoices 0, payment orders 1, tax invoices 2).
constexpr int kInvoices = 0;
constexpr int kPayments = 1;
constexpr int kTaxBlanks = 2;

// True only when DM1() returns an object and its Right accepts the rule, so a missing data module
// denies every command. The commands use 70 for invoices, 71 for payment orders and 72 for tax
// invoices.
bool granted(int rule)
{
    return DM1() && DM1()->Right(rule);
}

// Gives the field's display text rather than its raw value, so dates and numbers in the
// confirmation questions appear as the register shows them.
QString shown(DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).displayText();
}

// Any answer but OK counts as a refusal.
bool confirmed(const QString &question, QWidget *parent)
{
    return ui::messageBox(question, ui::Icon::Question, ui::Buttons::OkCancel, {}, parent) == ui::Answer::Ok;
}

// The colour value as the register stores it: red in the low byte.
int storedColour(const QColor &colour)
{
    // Example: QColor(0x12, 0x34, 0x56) gives 0x12 | 0x3400 | 0x560000 = 0x563412, and N36Click
    // unpacks that same layout.
    return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Invoices

void TMain::mScoreNewClick()
{
    // The right is checked before postPendingEdits, so a denied user's pending edits are left
    // alone. A false result from posting stops the command before any row is appended.
    if (!granted(70) || !postPendingEdits())
        return;
    TNewAgreement *editor = NewAgreement();
    // The data set enters insert state before the dialog runs, so the dialog works on the new row.
    // The "New" or "Edit" hint is the only difference between this path and the change path for
    // the same editor.
    DM1()->QbAgreement->append();
    editor->setHint(QStringLiteral("New"));
    editor->exec();
}

void TMain::mScoreEditClick()
{
    // A comment typed into the register is stored first: the editor's cancel must not drop it.
    if (!granted(70) || !registerHasRows(kInvoices) || !postPendingEdits())
        return;
    // Unlike the new command, this one needs an existing row: edit puts the data set's current row
    // into edit state for the dialog.
    TNewAgreement *editor = NewAgreement();
    DM1()->QbAgreement->edit();
    editor->setHint(QStringLiteral("Edit"));
    editor->exec();
}

// Only the current row goes, however many rows are selected.
void TMain::mScoreDelClick()
{
    // Deletion does not post pending edits first. The question names the invoice by the display
    // text of its Score_Num.
    if (!granted(70) || !registerHasRows(kInvoices))
        return;
    DataSet *set = DM1()->QbAgreement;
    // remove runs only after OK and acts on the data set's current row.
    if (confirmed(QStringLiteral("Ви впевнені, що бажаєте видалити рахунок номер - ") + shown(set, "Score_Num")
                      + QStringLiteral(" ?"),
                  this))
        set->remove();
}

// ---------------------------------------------------------------------------------------------
// Payment orders

void TMain::mPaymentNewClick()
{
    // Same order as for invoices: right 71, then pending edits, then insert state, then the
    // dialog. This editor is created with the main window as its argument.
    if (!granted(71) || !postPendingEdits())
        return;
    TNewPayment *editor = NewPayment(this);
    DM1()->QbPayment->append();
    editor->setHint(QStringLiteral("New"));
    editor->exec();
}

void TMain::mPaymentEditClick()
{
    // An empty payment register stops the change command, and the dialog opens on the current
    // payment order in edit state.
    if (!granted(71) || !registerHasRows(kPayments) || !postPendingEdits())
        return;
    TNewPayment *editor = NewPayment(this);
    DM1()->QbPayment->edit();
    editor->setHint(QStringLiteral("Edit"));
    editor->exec();
}

void TMain::nPaymentDelClick()
{
    // The question names the order by its date and number, both taken as display text.
    if (!granted(71) || !registerHasRows(kPayments))
        return;
    DataSet *set = DM1()->QbPayment;
    if (confirmed(QStringLiteral("Ви впевнені, що бажаєте видалити платіжне доручення - ") + shown(set, "PaymentDate")
                      + QStringLiteral(" № ") + shown(set, "Number") + QStringLiteral(" ?"),
                  this))
        set->remove();
}

// ---------------------------------------------------------------------------------------------
// Tax invoices

void TMain::mTaxBlankNewClick()
{
    // Tax invoices use right 72 and follow the same order as the other new commands.
    if (!granted(72) || !postPendingEdits())
        return;
    TNewTaxBlank *editor = NewTaxBlank(this);
    DM1()->QbTaxBlank->append();
    editor->setHint(QStringLiteral("New"));
    editor->exec();
}

void TMain::mTaxBlankEditClick()
{
    // An empty tax-invoice register stops the change command.
    if (!granted(72) || !registerHasRows(kTaxBlanks) || !postPendingEdits())
        return;
    TNewTaxBlank *editor = NewTaxBlank(this);
    DM1()->QbTaxBlank->edit();
    editor->setHint(QStringLiteral("Edit"));
    editor->exec();
}

// The tax invoice and its link to the current payment order land together or not at all.
void TMain::nCreateTaxblankClick()
{
    // The source is the current payment order, so the payments register must have rows even though
    // a tax invoice is created.
    if (!granted(72) || !registerHasRows(kPayments) || !postPendingEdits())
        return;
    TDM1 &dm1 = *DM1();
    DataSet *payment = dm1.QbPayment;
    // Here the number is read with asString, whereas the other questions use display text.
    if (!confirmed(QStringLiteral("Ви впевнені, що бажаєте створити податкову накладну для платіжного доручення номер ")
                       + payment->fieldByName(QStringLiteral("Number")).asString() + QStringLiteral(" ?"),
                   this))
        return;
    DataSet *taxBlank = dm1.QbTaxBlank;
    DataSet *link = dm1.TbTaxBlankLnk;
    // Copies the raw field value between two data sets whose field names differ. For example, the
    // payment's ID_Firm goes into the tax invoice's Cust_Firm.
    const auto copy = [](DataSet *to, const char *toField, DataSet *from, const char *fromField) {
        to->fieldByName(QLatin1String(toField)).setValue(from->fieldByName(QLatin1String(fromField)).value());
    };
    try {
        // commit is the last step in the try block, so an exception from any append, copy or post
        // skips it. Both posts and the commit run on DM2's connection.
        db::Transaction transaction(DM2()->connection());
        taxBlank->append();
        copy(taxBlank, "Cust_TypeUser", payment, "ID_TypeUser");
        copy(taxBlank, "Cust_Firm", payment, "ID_Firm");
        copy(taxBlank, "Cust_People", payment, "ID_People");
        copy(taxBlank, "Cust_Name", payment, "Firm_Name");
        copy(taxBlank, "Summ", payment, "Summ");
        taxBlank->post();
        link->append();
        copy(link, "ID_AgrPay", payment, "ID_AgrPay");
        link->post();
        transaction.commit();
    } catch (...) {
        // On any exception, whichever set is still in insert state is cancelled (the link first,
        // then the tax invoice), and the error is rethrown to the caller.
        if (link->isEditing())
            link->cancel();
        if (taxBlank->isEditing())
            taxBlank->cancel();
        throw;
    }
    // Reuses the change command, so its right check and postPendingEdits run again before the
    // editor opens on the tax-invoice set's current row.
    mTaxBlankEditClick();
}

void TMain::nTaxBlankDelClick()
{
    // Deletion follows the invoice pattern: no posting of pending edits, and confirmation by date
    // and number.
    if (!granted(72) || !registerHasRows(kTaxBlanks))
        return;
    DataSet *set = DM1()->QbTaxBlank;
    if (confirmed(QStringLiteral("Ви впевнені, що бажаєте видалити податкову накладну - ") + shown(set, "DatePrint")
                      + QStringLiteral(" № ") + shown(set, "Number") + QStringLiteral(" ?"),
                  this))
        set->remove();
}

// A double-click changes the row, or creates one on an empty register; without the register's
// right, or while its editor is not built, nothing happens (a disabled item does not trigger).
void TMain::DBGridAgreementDblClick()
{
    // The rows check picks the action: the current invoice opens for change, or a new one starts
    // on an empty register. granted(70) is the same right the invoice commands check.
    if (granted(70))
        (registerHasRows(kInvoices) ? mScoreEdit : mScoreNew)->trigger();
}

void TMain::DBGrid2DblClick()
{
    // The same choice for payment orders, under right 71.
    if (granted(71))
        (registerHasRows(kPayments) ? mPaymentEdit : mPaymentNew)->trigger();
}

void TMain::DBGrid3DblClick()
{
    // The same choice for tax invoices, under right 72.
    if (granted(72))
        (registerHasRows(kTaxBlanks) ? mTaxBlankEdit : mTaxBlankNew)->trigger();
}

// ---------------------------------------------------------------------------------------------
// Payment order from an invoice

void TMain::nCreatePaymentClick()
{
    // The right checked is 71, for payment orders, not the invoice right, because the command
    // creates a payment order. The current invoice is the source of its fields.
    if (!granted(71) || !registerHasRows(kInvoices) || !postPendingEdits())
        return;
    TDM1 &dm1 = *DM1();
    DataSet *invoice = dm1.QbAgreement;
    if (!confirmed(QStringLiteral("Ви впевнені, що бажаєте створити платіжне доручення для рахунку номер ")
                       + shown(invoice, "Score_Num") + QStringLiteral(" ?"),
                   this))
        return;

    // The new order and its link row are filled from the invoice that is current when the command
    // starts.
    DataSet *payment = dm1.QbPayment;
    DataSet *link = dm1.TbPaymentLnk;
    const auto copy = [](DataSet *to, const char *toField, DataSet *from, const char *fromField) {
        to->fieldByName(QLatin1String(toField)).setValue(from->fieldByName(QLatin1String(fromField)).value());
    };
    try {
        // The order and its link land together or not at all.
        db::Transaction transaction(DM2()->connection());
        payment->append();
        // The mapping runs in the opposite direction to the tax-invoice command: the invoice's
        // Cust_* fields go into the payment's ID_* fields.
        copy(payment, "ID_TypeUser", invoice, "Cust_TypeUser");
        copy(payment, "ID_Firm", invoice, "Cust_Firm");
        copy(payment, "ID_People", invoice, "Cust_People");
        copy(payment, "Firm_Name", invoice, "Cust_Name");
        // A firm pays from its account: the invoice's account when the firm has it, otherwise
        // the firm's account row that is current.
        if (payment->fieldByName(QStringLiteral("ID_TypeUser")).asInteger() > 2
            && dm1.QbFirm->locate(QStringLiteral("ID_Firm"), payment->fieldByName(QStringLiteral("ID_Firm")).value())
            && !dm1.TbBankScore->isEmpty()) {
            // locate's result is not checked. If the invoice's account is not among the rows,
            // TbBankScore stays on its current row, and that row's bank and account are copied.
            dm1.TbBankScore->locate(QStringLiteral("ID_BankScore"),
                                    invoice->fieldByName(QStringLiteral("Cust_BankScore")).value());
            copy(payment, "ID_Bank", dm1.TbBankScore, "ID_Bank");
            // The account is stored from its string form, while ID_Bank is copied as a raw value.
            payment->fieldByName(QStringLiteral("ID_BankScore"))
                .setValue(dm1.TbBankScore->fieldByName(QStringLiteral("ID_BankScore")).asString());
        }
        copy(payment, "Summ", invoice, "Summ");
        // For example, an invoice numbered 15 gives "оплата згідно рахунку № 15 від " followed by
        // the invoice date as the register displays it.
        payment->fieldByName(QStringLiteral("Note"))
            .setValue(QStringLiteral("оплата згідно рахунку № ") + invoice->fieldByName(QStringLiteral("Score_Num")).asString()
                      + QStringLiteral(" від ") + shown(invoice, "Score_Date"));
        payment->post();
        link->append();
        copy(link, "ID_Agreement", invoice, "ID_Agreement");
        link->post();
        // The commit covers both the payment post and the link post.
        transaction.commit();
    } catch (...) {
        // The cleanup matches the tax-invoice command: only sets still in insert state are
        // cancelled, and the exception is rethrown.
        if (link->isEditing())
            link->cancel();
        if (payment->isEditing())
            payment->cancel();
        throw;
    }
    // The new order opens for the user to check and complete.
    mPaymentEditClick();
}

// ---------------------------------------------------------------------------------------------
// Colour marks

void TMain::N36Click()
{
    // Marking needs at least one invoice row, because the dialog's starting colour is read from
    // the current row.
    if (!registerHasRows(kInvoices))
        return;
    // A stored value of 0 or below means unmarked, and the dialog then starts on white.
    const int stored = DM1()->QbAgreement->fieldByName(QStringLiteral("Color")).asInteger();
    // This reverses storedColour: 0x563412 gives red 0x12, green 0x34 and blue 0x56.
    const QColor initial = stored > 0 ? QColor(stored & 0xFF, (stored >> 8) & 0xFF, (stored >> 16) & 0xFF) : QColor(Qt::white);
    // When chooseColor is set, it replaces the colour dialog. An invalid result from either means
    // the choice was cancelled, and nothing is marked.
    const QColor colour = chooseColor ? chooseColor(initial) : QColorDialog::getColor(initial, this);
    if (!colour.isValid())
        return;
    markInvoices(colour);
}

void TMain::N37Click()
{
    if (!registerHasRows(kInvoices))
        return;
    // An invalid QColor makes markInvoices store a null value, which clears the mark on the same
    // rows as marking would reach.
    markInvoices(QColor());
}

void TMain::markInvoices(const QColor &colour)
{
    DataSet *set = DM1()->QbAgreement;
    // A valid colour is stored in the packed integer form; an invalid one becomes a null QVariant.
    const QVariant value = colour.isValid() ? QVariant(storedColour(colour)) : QVariant();
    // mark edits, sets and posts whichever row the data set is positioned on, so every call must
    // move the set first.
    const auto mark = [set, &value] {
        set->edit();
        set->fieldByName(QStringLiteral("Color")).setValue(value);
        set->post();
    };
    // A missing view is treated as an empty selection.
    const QList<ds::Bookmark> selected = registerView(kInvoices) ? registerView(kInvoices)->selectedBookmarks()
                                                                 : QList<ds::Bookmark>();
    // With no selection, only the current row is marked.
    if (selected.isEmpty()) {
        mark();
        return;
    }
    // The key of each selected row is read first: marking re-reads rows.
    QVariantList keys;
    for (const ds::Bookmark &b : selected) {
        // Bookmarks that no longer resolve are skipped silently.
        if (set->gotoBookmark(b))
            keys << set->fieldByName(QStringLiteral("ID_Agreement")).value();
    }
    for (const QVariant &key : std::as_const(keys)) {
        // Each key is found again after the earlier marks. A key that is no longer present is
        // skipped, and the set is left on the last row reached.
        if (set->locate(QStringLiteral("ID_Agreement"), key, ds::CaseInsensitive))
            mark();
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void TMain::N59Click()
{
    // When Setup() gives no form, the command does nothing.
    TSetup *form = Setup();
    if (!form)
        return;
    // The form is at least DesignedSize, and larger when its contents ask for more.
    form->resize(form->sizeHint().expandedTo(TSetup::DesignedSize));
    // Centres the form on the main window's frame.
    form->move(frameGeometry().center() - form->rect().center());
    form->exec();
}
