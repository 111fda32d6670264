/*
 * Shows the change history of the record currently selected in one of three registers: a header
 * with the chosen event's details above a read-only grid of events. Mode picks the register
 * through kKinds. FormShow, run when the program shows the window, sets the event query's table
 * and key parameters and opens it, and FormClose, run on hide, closes it. Whenever the model's
 * current row changes or the model is reset, showCurrentEvent copies the current event's fields
 * into the header labels listed in m_values.
 */
#include "FListEvent.h"

#include <QCoreApplication>
#include <QFont>
#include <QHideEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "ui/MessageBoxes.h"

namespace {

// Ties a Mode value to the register's key field, the data-module member holding that register, and
// the title shown in the header.
struct RecordKind {
    const char *mode;
    const char *keyField;
    ds::DataSet *TDM1::*register_;
    const char *title;
};

const RecordKind kKinds[] = {
    {"agreement", "ID_Agreement", &TDM1::QbAgreement, "рахунки/угоди/акты"},
    {"agrpay", "ID_AgrPay", &TDM1::QbPayment, "платіжні доручення"},
    {"agrtax", "ID_AgrTax", &TDM1::QbTaxBlank, "податкові накладні"},
};

// Mode must match exactly, case included; anything else gives null.
const RecordKind *findKind(const QString &mode)
{
    for (const RecordKind &kind : kKinds)
        if (mode == QLatin1String(kind.mode))
            return &kind;
    return nullptr;
}

// The selection colour of the old grid was the active caption's gradient colour; Qt has no such
// palette role, so its usual value stands in.
const QColor kSelected(0xB9, 0xD1, 0xEA);
const QColor kEvenRow(0xE4, 0xE4, 0xE4);

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

}  // namespace

TListEvent::TListEvent(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListEvent"));
    setWindowTitle(QStringLiteral("Список змін обраного запису"));
    resize(760, 480);

    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, Qt::white);
    header->setPalette(headerPalette);
    auto *grid = new QGridLayout(header);

    // Each value label is named after its event field and stored in m_values, the list that
    // showCurrentEvent fills.
    auto addValue = [&](const QString &field) {
        auto *value = new QLabel(header);
        value->setObjectName(field);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_values.append({field, value});
        return value;
    };

    int row = 0;
    grid->addWidget(boldLabel(QStringLiteral("База даних"), header), row, 0);
    Label7 = new QLabel(header);
    Label7->setObjectName(QStringLiteral("Label7"));
    grid->addWidget(Label7, row++, 1, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Запис"), header), row, 0);
    grid->addWidget(addValue(QStringLiteral("Note")), row++, 1, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Дата"), header), row, 0);
    grid->addWidget(addValue(QStringLiteral("DateEdit")), row++, 1, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Дія"), header), row, 0);
    grid->addWidget(addValue(QStringLiteral("EventName")), row++, 1, 1, 2);
    grid->addWidget(boldLabel(QStringLiteral("Користувач"), header), row, 0);
    // Login and name share the user row, and computer and OS share the computer row, in columns 1
    // and 2; column 2 takes the spare width.
    grid->addWidget(addValue(QStringLiteral("Login")), row, 1);
    grid->addWidget(addValue(QStringLiteral("Name")), row++, 2);
    grid->addWidget(boldLabel(QStringLiteral("Комп'ютер"), header), row, 0);
    grid->addWidget(addValue(QStringLiteral("Computer")), row, 1);
    grid->addWidget(addValue(QStringLiteral("OS")), row++, 2);
    grid->setColumnStretch(2, 1);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    QPalette gridPalette = DBGrid1->palette();
    // Set for the inactive group too, so the selected row keeps its colour when the grid loses
    // focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        gridPalette.setColor(group, QPalette::Highlight, kSelected);
        gridPalette.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    DBGrid1->setPalette(gridPalette);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(header);
    splitter->addWidget(DBGrid1);
    splitter->setStretchFactor(1, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter, 1);
    layout->addWidget(StatusBar1);

    ds::DataSet *events = DM2() ? DM2()->QbEvent : nullptr;
    m_model = new ds::DataSetModel(events, this);
    m_model->setColumns({{QStringLiteral("DateEdit"), QStringLiteral("Дата"), 120},
                         {QStringLiteral("EventName"), QStringLiteral("Дія"), 90},
                         {QStringLiteral("Login"), QStringLiteral("Им'я"), 90},
                         {QStringLiteral("Name"), QStringLiteral("Користувач"), 150},
                         {QStringLiteral("Computer"), QStringLiteral("Комп'ютер"), 110},
                         {QStringLiteral("Note"), QStringLiteral("Інформація що до запису"), 300}});
    // Every second row (counted from one) is grey; the selection colour is the view's own.
    m_model->setRowPainter([](ds::DataSet &, int viewRow, ds::RowStyle &style) {
        // Example: viewRow 1, the second row, gives 2 % 2 == 0 and is grey, while viewRow 0 and
        // viewRow 2 are not.
        if ((viewRow + 1) % 2 == 0)
            style.background = kEvenRow;
    });
    auto *view = new ds::DataSetView(DBGrid1, m_model, this);
    view->applyColumnWidths();
    // The header follows the grid: moving the current row or reopening the query refreshes it.
    connect(m_model, &ds::DataSetModel::currentRowChanged, this, [this] { showCurrentEvent(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { showCurrentEvent(); });
}

TListEvent::~TListEvent() = default;

QLabel *TListEvent::headerLabel(const QString &fieldName) const
{
    for (const auto &[field, label] : m_values)
        if (field == fieldName)
            return label;
    return nullptr;
}

void TListEvent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows and hides made by the program open and close the query; those from the window
    // system, such as minimising and restoring, leave it as it is.
    if (!event->spontaneous())
        FormShow();
}

void TListEvent::hideEvent(QHideEvent *event)
{
    if (!event->spontaneous())
        FormClose();
    QDialog::hideEvent(event);
}

void TListEvent::FormShow()
{
    ds::DataSet *events = DM2() ? DM2()->QbEvent : nullptr;
    if (!events)
        return;
    // Closed first so that its parameters can be changed and the query run again for the current
    // record.
    events->close();
    const RecordKind *kind = findKind(Mode);
    // Another kind has no history of its own here: the list stays empty.
    if (!kind || !DM1()) {
        Label7->clear();
        showCurrentEvent();
        return;
    }
    Label7->setText(QString::fromUtf8(kind->title));
    try {
        ds::DataSet *records = DM1()->*(kind->register_);
        // An inactive or empty register gives a null ID_Code parameter.
        const QVariant key = records && records->isActive() && !records->isEmpty()
                                 ? records->fieldByName(QLatin1String(kind->keyField)).value()
                                 : QVariant();
        // The table-name parameter is the Mode text itself, such as "agrpay".
        events->setParam(QStringLiteral("TableName"), Mode);
        events->setParam(QStringLiteral("ID_Code"), key);
        events->open();
    } catch (...) {
        // A failed open leaves the query closed, so the header shows nothing.
        events->close();
        ui::showCurrentException(this);
    }
    showCurrentEvent();
}

void TListEvent::FormClose()
{
    // Closing on hide drops the event rows until the window is shown again.
    if (DM2() && DM2()->QbEvent)
        DM2()->QbEvent->close();
}

void TListEvent::showCurrentEvent()
{
    ds::DataSet *events = DM2() ? DM2()->QbEvent : nullptr;
    // Without an open query holding rows, every header value is cleared.
    const bool hasRow = events && events->isActive() && !events->isEmpty();
    for (const auto &[field, label] : m_values)
        label->setText(hasRow ? events->fieldByName(field).displayText() : QString());
}

TListEvent *ListEvent()
{
    // QPointer turns null if the window is deleted elsewhere, and the next call then makes a new
    // one.
    static QPointer<TListEvent> instance;
    if (!instance) {
        instance = new TListEvent;
        // Owned by the application: freed with it, before the widgets' system goes away.
        qAddPostRoutine([] { delete instance.data(); });
    }
    return instance;
}
