// The link editor of a payment order: which invoice the order pays.
#include "documents/EdPaymentLnk.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <tuple>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

namespace {

// Dereferences DM1() without a check, so it may only be called while the data module exists.
DataSet &link()
{
    return *DM1()->TbPaymentLnk;
}

ui::SingleWindow<TNewPaymentLnk> g_linkEditor;

}  // namespace

TNewPaymentLnk *NewPaymentLnk(QWidget *parent)
{
    return g_linkEditor.get(parent);
}

void DestroyNewPaymentLnk()
{
    // DestroyNewPayment calls this before freeing the payment editor.
    g_linkEditor.destroy();
}

TNewPaymentLnk::TNewPaymentLnk(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPaymentLnk"));
    resize(520, 200);
    // The binder group must exist before the unsaved-changes guard below, which takes m_binders.
    m_binders = editorparts::reportingBinders(this);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    editorparts::addStampRows(form, this);
    cbAgreement = new QComboBox(this);
    cbAgreement->setObjectName(QStringLiteral("cbAgreement"));
    cbAgreement->setMaxVisibleItems(15);
    form->addRow(QStringLiteral("Угода"), cbAgreement);
    EditScore = new QLineEdit(this);
    EditScore->setObjectName(QStringLiteral("EditScore"));
    form->addRow(QStringLiteral("Номер рахунку"), EditScore);
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    std::tie(SpeedButton1, SpeedButton2) = editorparts::addSaveCancel(buttons, this);
    outer->addLayout(buttons);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    // The dataset is read through a getter when needed. A save asked for on close clicks
    // SpeedButton1, so it passes the same check as the button.
    m_unsaved = new ui::UnsavedChanges(this, [] { return DM1() ? DM1()->TbPaymentLnk : nullptr; }, m_binders, [this] { SpeedButton1->click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
    // activated fires only when the user picks an entry, not when the binders set the index.
    connect(cbAgreement, &QComboBox::activated, this, [this] { runSafely([this] { cbAgreementClick(); }); });
    connect(EditScore, &QLineEdit::textEdited, this, [this] { runSafely([this] { EditScoreChange(); }); });
}

TNewPaymentLnk::~TNewPaymentLnk() = default;

void TNewPaymentLnk::runSafely(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

void TNewPaymentLnk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    runSafely([this] {
        TDM1 &dm1 = *DM1();
        // Invoices created since the list was opened are offered too.
        if (dm1.TsAgreement->isActive())
            dm1.TsAgreement->refresh();
        // Binding happens once, on the first showing, because the data module must exist by then.
        if (!m_bound) {
            m_bound = true;
            editorparts::bindReadOnly(m_binders, this, link(), {"Created", "Edited"});
            m_binders->lookupCombo(cbAgreement, link(), QStringLiteral("ID_Agreement"), *dm1.TsAgreement,
                                   QStringLiteral("ID_Agreement"), QStringLiteral("ListName"));
        }
        m_binders->refresh();
        cbAgreement->setFocus();
        if (m_hint == QLatin1String("New"))
            setWindowTitle(QStringLiteral("Створення нового зв`язку з угодами"));
        else if (m_hint == QLatin1String("Edit"))
            setWindowTitle(QStringLiteral("Зміна існуючого зв`язку з угодами"));
    });
}

// Reacts only to the user's own input while this window is active, the box has focus and the link
// row is in edit state.
bool TNewPaymentLnk::typedInto(QWidget *box) const
{
    return isActiveWindow() && box->hasFocus() && link().isEditing();
}

void TNewPaymentLnk::cbAgreementClick()
{
    if (!typedInto(cbAgreement))
        return;
    // The combo is committed first, so Score_num is read for the invoice just chosen.
    m_binders->commitEditors();
    EditScore->setText(link().fieldByName(QStringLiteral("Score_num")).asString());
}

// A typed number picks the first invoice with exactly that number; no match changes nothing.
void TNewPaymentLnk::EditScoreChange()
{
    if (!typedInto(EditScore))
        return;
    const QString number = EditScore->text().trimmed();
    DataSet &invoices = *DM1()->TsAgreement;
    if (number.isEmpty() || !invoices.isActive())
        return;
    // The match is case-insensitive and takes the first invoice found; "a12" picks an invoice
    // numbered "A12". Only ID_Agreement changes, and the refresh moves the combo to it.
    if (invoices.locate(QStringLiteral("Score_Num"), number, ds::CaseInsensitive)) {
        link().fieldByName(QStringLiteral("ID_Agreement")).setValue(invoices.fieldByName(QStringLiteral("ID_Agreement")).value());
        m_binders->refresh();
    }
}

void TNewPaymentLnk::SpeedButton1Click()
{
    m_binders->commitEditors();
    // A link without an invoice (ID_Agreement 0) is refused, and the invoice box gets the focus.
    if (link().fieldByName(QStringLiteral("ID_Agreement")).asInteger() == 0) {
        ui::refuseUnfilled(QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Угода\" !"),
                           m_binders->widgetOf(QStringLiteral("ID_Agreement")), this);
        return;
    }
    // Posting the link writes the payment into the invoice (the data module's link events).
    link().post();
    // The hint becomes "Ok" before accept(), so settleOnClose in done() sees a posted link.
    m_hint = QStringLiteral("Ok");
    accept();
}

void TNewPaymentLnk::SpeedButton2Click()
{
    editorparts::cancelAndReject(this, m_hint, link());
}

void TNewPaymentLnk::done(int result)
{
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    editorparts::settleOnClose(m_hint, DM1() ? DM1()->TbPaymentLnk : nullptr, {"Ok", "Cancel"});
    QDialog::done(result);
}
