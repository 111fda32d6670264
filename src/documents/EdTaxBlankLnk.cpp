// The link editor of a tax invoice: which payment order it covers and when.
#include "documents/EdTaxBlankLnk.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

namespace {

// The link row that every box of this window binds to, reached through DM1() on each call.
DataSet &link()
{
    return *DM1()->TbTaxBlankLnk;
}

// The single link editor handed out by NewTaxBlankLnk and torn down by DestroyNewTaxBlankLnk.
ui::SingleWindow<TNewTaxBlankLnk> g_taxLinkEditor;

// The first invoice paid by the chosen payment order, shown read-only under the choice.
constexpr std::pair<const char *, const char *> kFirstInvoice[] = {
    {"Код доручення", "ID_AgrPay"}, {"Дата", "Score_Date"}, {"Номер", "Score_Num"},
    {"Сума", "Summ"},               {"Платник", "Cust_Name"},
};

}  // namespace

TNewTaxBlankLnk *NewTaxBlankLnk(QWidget *parent)
{
    return g_taxLinkEditor.get(parent);
}

void DestroyNewTaxBlankLnk()
{
    g_taxLinkEditor.destroy();
}

TNewTaxBlankLnk::TNewTaxBlankLnk(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewTaxBlankLnk"));
    resize(560, 320);
    m_binders = editorparts::reportingBinders(this);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    editorparts::addStampRows(form, this);
    cbPayment = new QComboBox(this);
    cbPayment->setObjectName(QStringLiteral("cbPayment"));
    form->addRow(QStringLiteral("Платіжне доручення"), cbPayment);
    edDateExecution = new ds::CheckDateEdit(this);
    form->addRow(QStringLiteral("Дата виконання"), edDateExecution);
    // What the chosen order paid, so the user sees at once whether it is the right one.
    for (const auto &[caption, name] : kFirstInvoice) {
        // The object name "First_" plus the field name is how showEvent finds each box again to
        // bind it.
        QLineEdit *box = editorparts::readOnlyBox(QByteArray("First_").append(name).constData(), this);
        // NoFocus keeps these display-only boxes out of the tab order.
        box->setFocusPolicy(Qt::NoFocus);
        form->addRow(QString::fromUtf8(caption), box);
    }
    outer->addLayout(form);
    outer->addStretch(1);
    auto *buttons = new QHBoxLayout;
    std::tie(SpeedButton1, SpeedButton2) = editorparts::addSaveCancel(buttons, this);
    outer->addLayout(buttons);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    // Made after SpeedButton1, whose click is its save path. The link set is fetched lazily since
    // DM1() may be absent at construction.
    m_unsaved = new ui::UnsavedChanges(this, [] { return DM1() ? DM1()->TbTaxBlankLnk : nullptr; }, m_binders, [this] { SpeedButton1->click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
}

TNewTaxBlankLnk::~TNewTaxBlankLnk() = default;

void TNewTaxBlankLnk::runSafely(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

void TNewTaxBlankLnk::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show by the program binds and refreshes; shows from the window system, such as
    // restoring a minimised window, are skipped.
    if (event->spontaneous())
        return;
    runSafely([this] {
        // Binding happens once, on the first program show.
        if (!m_bound) {
            m_bound = true;
            editorparts::bindReadOnly(m_binders, this, link(), {"Created", "Edited"});
            // The combo stores ID_AgrPay from TtPayment and shows that row's ListName.
            m_binders->lookupCombo(cbPayment, link(), QStringLiteral("ID_AgrPay"), *DM1()->TtPayment,
                                   QStringLiteral("ID_AgrPay"), QStringLiteral("ListName"));
            m_binders->dateEdit(edDateExecution, link(), QStringLiteral("DateExecution"));
            // These boxes bind to TtPaymentLnk rather than to the link row, and they are display
            // only.
            for (const auto &[caption, name] : kFirstInvoice)
                m_binders
                    ->lineEdit(findChild<QLineEdit *>(QStringLiteral("First_") + QLatin1String(name)),
                               *DM1()->TtPaymentLnk, QLatin1String(name))
                    ->setWritable(false);
        }
        // Refreshed on every show, because the tax-invoice editor appends or edits a row before
        // each exec.
        m_binders->refresh();
        cbPayment->setFocus();
        if (m_hint == QLatin1String("New"))
            setWindowTitle(QStringLiteral("Створення нового зв`язку з платіжним дорученням"));
        else if (m_hint == QLatin1String("Edit"))
            setWindowTitle(QStringLiteral("Зміна існуючого зв`язку з платіжним дорученням"));
    });
}

void TNewTaxBlankLnk::SpeedButton1Click()
{
    m_binders->commitEditors();
    // A payment key of 0 counts as none chosen. It is checked before the date, so when both are
    // missing the combo gets the focus.
    const bool noPayment = link().fieldByName(QStringLiteral("ID_AgrPay")).asInteger() == 0;
    if (noPayment || link().fieldByName(QStringLiteral("DateExecution")).displayText().trimmed().isEmpty()) {
        ui::refuseUnfilled(
            QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Платіжне доручення\" та \"Дата виконання\" !"),
            m_binders->widgetOf(noPayment ? QStringLiteral("ID_AgrPay") : QStringLiteral("DateExecution")), this);
        return;
    }
    // The row is posted before the hint becomes "Ok" and the dialog is accepted; the caller then
    // recomputes its total.
    link().post();
    m_hint = QStringLiteral("Ok");
    accept();
}

void TNewTaxBlankLnk::SpeedButton2Click()
{
    editorparts::cancelAndReject(this, m_hint, link());
}

void TNewTaxBlankLnk::done(int result)
{
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    // After "Ok" or "Cancel" the row is already settled. Any other close cancels a pending append
    // or edit, so no half-made link is left behind.
    editorparts::settleOnClose(m_hint, DM1() ? DM1()->TbTaxBlankLnk : nullptr, {"Ok", "Cancel"});
    QDialog::done(result);
}
