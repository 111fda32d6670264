// The link editor of a payment order: which invoice the order pays.
#include "documents/EdPaymentLnk.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "data/Data1.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

namespace {

DataSet &link()
{
    return *DM1()->TbPaymentLnk;
}

QPointer<TNewPaymentLnk> g_linkEditor;

}  // namespace

TNewPaymentLnk *NewPaymentLnk(QWidget *parent)
{
    if (!g_linkEditor)
        g_linkEditor = new TNewPaymentLnk(parent);
    return g_linkEditor;
}

void DestroyNewPaymentLnk()
{
    delete g_linkEditor;
}

TNewPaymentLnk::TNewPaymentLnk(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("NewPaymentLnk"));
    resize(520, 200);
    m_binders = new ds::BinderGroup(this);
    m_binders->setErrorHandler([this](const QString &message) { ui::showError(message, this); });
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const auto &[caption, name] : {std::pair{"Дата створення", "Created"}, std::pair{"Дата зміни", "Edited"}}) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->setReadOnly(true);
        form->addRow(QString::fromUtf8(caption), box);
    }
    cbAgreement = new QComboBox(this);
    cbAgreement->setObjectName(QStringLiteral("cbAgreement"));
    cbAgreement->setMaxVisibleItems(15);
    form->addRow(QStringLiteral("Угода"), cbAgreement);
    EditScore = new QLineEdit(this);
    EditScore->setObjectName(QStringLiteral("EditScore"));
    form->addRow(QStringLiteral("Номер рахунку"), EditScore);
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SpeedButton1 = new QPushButton(QStringLiteral("Зберегти"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("Відмінити"), this);
    SpeedButton1->setAutoDefault(false);
    SpeedButton2->setAutoDefault(false);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    outer->addLayout(buttons);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { runSafely([this] { SpeedButton2Click(); }); });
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
        if (!m_bound) {
            m_bound = true;
            for (const char *name : {"Created", "Edited"})
                m_binders->lineEdit(findChild<QLineEdit *>(QLatin1String(name)), link(), QLatin1String(name))
                    ->setWritable(false);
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

bool TNewPaymentLnk::typedInto(QWidget *box) const
{
    return isActiveWindow() && box->hasFocus() && link().isEditing();
}

void TNewPaymentLnk::cbAgreementClick()
{
    if (!typedInto(cbAgreement))
        return;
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
    if (invoices.locate(QStringLiteral("Score_Num"), number, ds::CaseInsensitive)) {
        link().fieldByName(QStringLiteral("ID_Agreement")).setValue(invoices.fieldByName(QStringLiteral("ID_Agreement")).value());
        m_binders->refresh();
    }
}

void TNewPaymentLnk::SpeedButton1Click()
{
    m_binders->commitEditors();
    if (link().fieldByName(QStringLiteral("ID_Agreement")).asInteger() == 0) {
        ui::messageBox(QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Угода\" !"), ui::Icon::Error,
                       ui::Buttons::Ok, {}, this);
        return;
    }
    // Posting the link writes the payment into the invoice (the data module's link events).
    link().post();
    m_hint = QStringLiteral("Ok");
    accept();
}

void TNewPaymentLnk::SpeedButton2Click()
{
    m_hint = QStringLiteral("Cancel");
    if (link().isEditing())
        link().cancel();
    reject();
}

void TNewPaymentLnk::done(int result)
{
    if (m_hint != QLatin1String("Ok") && m_hint != QLatin1String("Cancel")) {
        if (DM1() && link().isEditing())
            link().cancel();
        m_hint = QStringLiteral("Cancel");
    }
    QDialog::done(result);
}
