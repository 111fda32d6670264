// What the main window's registers do once built: sorting and filtering them, painting the
// invoice rows by their state, and the quick search (the first key typed into a grid opens the
// search box; payment orders and tax invoices search their own hit list).
#include "FMain.h"
#include "FMainRegister.h"

#include <QComboBox>
#include <QDateTime>
#include <QPushButton>
#include <QRadioButton>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "directories/FNewForAll.h"
#include "documents/FSeekScore.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/ui/SystemInfo.h"

using namespace fmain;

namespace {

// Colours of the invoice rows.
const QColor kOverdue(255, 0, 0);
const QColor kDueSoon(255, 128, 0);
const QColor kTaken(190, 4, 200);
const QColor kPrinted(238, 249, 219);
// The classic active-caption gradient colour of the workstation the register was laid out for;
// the platform has no such system colour.
const QColor kDesktop = platform::desktopBackgroundColour();
const QColor kCaptionGradient(185, 209, 234);

// Days before its due date from which an invoice counts as overdue and is painted orange.
constexpr int kDueWarningDays = 5;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sorting and filtering

void TMain::sbSortCodeClick()
{
    RefreshGrid();
}

void TMain::sbFilterAllClick()
{
    RefreshGrid();
}

void TMain::sbFilterDebtClick()
{
    RefreshGrid();
}

void TMain::cbTypeStateClick()
{
    if (cbTypeState->currentText().isEmpty())
        return;
    sbFilterState->setChecked(true);
    sbFilterDebtClick();
}

void TMain::RefreshGrid()
{
    const int tab = PageControl1->currentIndex();
    if (tab >= 0 && tab < m_registers.size())
        refreshRegister(*m_registers[tab]);
}

void TMain::refreshRegister(Register &reg)
{
    bindRegisters();
    ds::DataSet *set = reg.set;
    if (!set)
        return;
    qint64 remembered = 0;
    if (set->isActive() && set->recordCount() > 0)
        remembered = set->fieldByName(reg.keyField).value().toLongLong();
    set->close();

    QString text = QStringLiteral("Select *\nFrom ") + reg.table + QLatin1Char('\n');
    set->clearParams();
    if (reg.tab == 0) {
        if (sbFilterDebt->isChecked()) {
            // Overdue from five days before the due date on, whether completed or not.
            text += QStringLiteral("Where Termin_Date < :OverdueFrom\n");
            set->setParam(QStringLiteral("OverdueFrom"),
                          QDateTime(QDate::currentDate().addDays(kDueWarningDays), QTime(0, 0)));
        }
        if (sbFilterState->isChecked()) {
            ds::DataSet *states = DM2()->TbTypeAgrState;
            if (states->locate(QStringLiteral("Name"), cbTypeState->currentText(), ds::CaseInsensitive)) {
                text += QStringLiteral("Where ID_TypeAgrState = :State\n");
                set->setParam(QStringLiteral("State"), states->fieldByName(QStringLiteral("ID_TypeAgrState")).value());
            }
        }
    }
    const int sort = std::max(reg.sortGroup->checkedId(), 0);
    text += QStringLiteral("Order By ") + reg.sorts[sort].order;

    set->setSql(text);
    set->open();
    if (remembered > 0)
        set->locate(reg.keyField, remembered);
}

// ---------------------------------------------------------------------------------------------
// Painting the invoice rows

InvoiceCellPaint TMain::invoiceCellPaint(int viewRow, int column, bool selected, const QDateTime &now) const
{
    InvoiceCellPaint paint;
    Register *reg = m_registers.value(0);
    if (!reg || !reg->set || !reg->set->isActive() || viewRow < 0 || viewRow >= reg->set->viewRowCount())
        return paint;
    ds::DataSet &set = *reg->set;
    set.withRecord(viewRow, [&] {
        const double summ = set.fieldByName(QStringLiteral("Summ")).asFloat();
        const double paid = set.fieldByName(QStringLiteral("Payment_Sum")).asFloat();
        if (summ != 0 || paid != 0) {
            if (paid >= summ)
                paint.bold = true;
            else if (paid != 0)
                paint.italic = true;
        }
        const ds::Field &termin = set.fieldByName(QStringLiteral("Termin_Date"));
        if (!termin.displayText().trimmed().isEmpty()) {
            const QDateTime due = termin.value().toDateTime();
            if (now > due)
                paint.text = kOverdue;
            else if (now.addDays(kDueWarningDays) > due)
                paint.text = kDueSoon;
        }
        if (set.fieldByName(QStringLiteral("fComplite")).asBoolean())
            paint.text = kDesktop;
        if (set.fieldByName(QStringLiteral("fTake")).asBoolean())
            paint.text = kTaken;
        if (set.fieldByName(QStringLiteral("Flag")).asString() == printedFlag())
            paint.brush = selected ? kCaptionGradient : kPrinted;
        const int colour = set.fieldByName(QStringLiteral("Color")).asInteger();
        if (column == 0 && colour > 0) {
            // The stored colour is a Windows colour value: red in the low byte.
            paint.brush = selected ? kCaptionGradient
                                   : QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
        }
        // A coloured text is lost on the dark selection colour: the current row of a painted
        // invoice takes the light one that printed rows take, so its colour still reads.
        if (selected && paint.text.isValid() && !paint.brush.isValid())
            paint.brush = kCaptionGradient;
    });
    return paint;
}

// ---------------------------------------------------------------------------------------------
// Quick search and the shared hit list

bool TMain::quickSearch(Register &reg, QChar key)
{
    if (!TNewForAll::opensOn(key))
        return false;
    bindRegisters();
    if (!reg.set)
        return false;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    QString text(key);
    if (!TNewForAll::ask(this, this, digit ? reg.digitCaption : reg.otherCaption, text))
        return true;
    // A miss only beeps and says so; the register stays where it was.
    const auto reportMiss = [this](const QString &message) {
        ui::beep();
        ui::messageBox(message, ui::Icon::None, ui::Buttons::Ok, {}, this);
    };

    if (reg.tab == 0) {
        if (digit) {
            if (text.size() < 13 && !reg.set->locate(QStringLiteral("Score_Num"), text, ds::PartialKey))
                reportMiss(QStringLiteral("Рахунок номер ") + text + QStringLiteral(" - не знайдено !"));
            if (text.size() > 12 && !reg.set->locate(QStringLiteral("BarCode"), text, ds::PartialKey))
                reportMiss(QStringLiteral("Штрих-код ") + text + QStringLiteral(" - не знайдено !"));
        } else {
            TSeekScore *seek = EnsureSeekScore(this);
            seek->RadioButton5->setChecked(true);
            seek->Edit5->setText(text);
            seek->sbFindClick();
            if (!seek->QbSelect->isActive() || seek->QbSelect->recordCount() == 0)
                reportMiss(QStringLiteral("Замовник ") + text + QStringLiteral(" - не знайдено !"));
        }
        return true;
    }

    // Payment orders and tax invoices: the register's own hit list, which F3 then steps through.
    TSeekScore *seek = EnsureSeekScore(this);
    seek->runContainsSearch(QStringLiteral("select %1, %2, %3\r\nfrom %4").arg(reg.keyField, reg.numberColumn,
                                                                              reg.nameColumn, reg.table),
                            digit ? reg.numberColumn : reg.nameColumn, reg.keyField, text);
    if (!seek->QbSelect->isActive() || seek->QbSelect->recordCount() == 0)
        reportMiss(QStringLiteral("Платник ") + text + QStringLiteral(" - не знайдено !"));
    return true;
}

void TMain::mFindClick()
{
    EnsureSeekScore(this)->exec();
}

void TMain::mFindNextClick()
{
    TSeekScore *seek = SeekScore();
    if (!seek)
        return;
    seek->sbFindNext->setEnabled(seek->QbSelect->isActive());
    seek->sbFindNextClick();
}
