// The binders of boxes the user types into: line edits (texts and numbers), memos, and dates
// with their check box (CheckDateEdit). Apart from the choice binders because what is typed is
// pending until it reads as the field's type, while a choice is written at once.

#include "FieldBinders.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>

#include <algorithm>
#include <limits>

#include "dataset/FieldBindersImpl.h"

namespace ds {

using detail::setTakesInput;

namespace {

// The largest value a numeric field holds, as the field shows it; empty for any other field. A
// number field declares the digits it holds, its decimals included, in its size; without one, an
// integer column holds 2 147 483 647 and a fraction eleven digits, as the largest sum the office
// writes (999 999 999,99). A fraction shows the decimals of its display format, or at least one.
QString widestText(const Field &field)
{
    constexpr int kFractionDigits = 11;
    const int declared = field.def().size;
    switch (field.type()) {
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (declared <= 0)
            return field.formatValue(qlonglong(std::numeric_limits<qint32>::max()));
        qlonglong largest = 1;
        for (int i = 0; i < std::min(declared, 18); ++i)
            largest *= 10;
        return field.formatValue(largest - 1);
    }
    case FieldType::Float: {
        const int digits = declared > 0 ? std::min(declared, 15) : kFractionDigits;
        const QString &format = field.displayFormat();
        const int dot = int(format.indexOf(QLatin1Char('.')));
        const int decimals = format.isEmpty() ? 1 : dot < 0 ? 0 : int(format.size()) - dot - 1;
        const int whole = std::max(digits - decimals, 1);
        return field.formatValue(
            (QString(whole, QLatin1Char('9')) + QLatin1Char('.') + QString(decimals, QLatin1Char('9'))).toDouble());
    }
    default:
        return {};
    }
}

// A box bound to a number (a sum, an area, a count, a code) is at least as wide as the largest
// value its field holds, so that no window at its default size cuts a number's first digits off.
void fitWidestValue(QLineEdit *edit, const Field &field)
{
    const QString widest = widestText(field);
    if (widest.isEmpty())
        return;
    QStyleOptionFrame frame;
    frame.initFrom(edit);
    frame.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, edit) : 0;
    const QMargins margins = edit->textMargins();
    constexpr int kLineEditMargin = 2;   // a line edit keeps this much either side of its text
    const int text = edit->fontMetrics().horizontalAdvance(widest) + 2 * kLineEditMargin + margins.left()
                     + margins.right() + 1;   // and the caret
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &frame,
                                                       QSize(text, edit->fontMetrics().height()), edit);
    // A window that capped the box (a code before its drop-down) gives it room all the same.
    if (edit->maximumWidth() < size.width())
        edit->setMaximumWidth(size.width());
    if (edit->minimumWidth() < size.width())
        edit->setMinimumWidth(size.width());
}

// The zero date of the program's old files counts as no date.
bool isZeroDate(const QDate &d)
{
    return d == QDate(1899, 12, 30);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CheckDateEdit

CheckDateEdit::CheckDateEdit(QWidget *parent) : QWidget(parent), m_check(new QCheckBox(this)), m_edit(new QDateEdit(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_check);
    layout->addWidget(m_edit, 1);
    m_edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    m_edit->setCalendarPopup(true);
    setFocusProxy(m_edit);
    {
        QScopedValueRollback<bool> setting(m_setting, true);
        m_edit->setDate(QDate::currentDate());
    }
    connect(m_check, &QCheckBox::clicked, this, [this] {
        if (!m_setting)
            Q_EMIT edited();
    });
    connect(m_edit, &QDateEdit::dateChanged, this, [this] {
        if (!m_setting && m_edit->hasFocus())
            userChangedDate();
    });
    // A date picked from the calendar is the user's choice too (the picker has no focus then).
    QCalendarWidget *calendar = m_edit->calendarWidget();
    connect(calendar, &QCalendarWidget::clicked, this, [this] {
        if (!m_setting)
            userChangedDate();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this] {
        if (!m_setting)
            userChangedDate();
    });
}

void CheckDateEdit::userChangedDate()
{
    if (m_readOnly)
        return;
    // A date the user chose is meant to be kept: it ticks the box.
    if (!m_check->isChecked()) {
        QScopedValueRollback<bool> setting(m_setting, true);
        m_check->setChecked(true);
    }
    Q_EMIT edited();
}

bool CheckDateEdit::isChecked() const
{
    return m_check->isChecked();
}

void CheckDateEdit::setChecked(bool on)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    m_check->setChecked(on);
}

QDate CheckDateEdit::date() const
{
    return m_edit->date();
}

void CheckDateEdit::setDate(const QDate &date)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    m_edit->setDate(date);
}

QDate CheckDateEdit::value() const
{
    return m_check->isChecked() ? m_edit->date() : QDate();
}

void CheckDateEdit::setValue(const QDate &date)
{
    QScopedValueRollback<bool> setting(m_setting, true);
    const bool has = date.isValid();
    m_edit->setDate(has ? date : QDate::currentDate());
    m_check->setChecked(has);
}

void CheckDateEdit::setReadOnly(bool on)
{
    m_readOnly = on;
    m_edit->setReadOnly(on);
    setTakesInput(m_check, !on, Qt::StrongFocus);
}

// ---------------------------------------------------------------------------------------------
// LineEditBinder

LineEditBinder::LineEditBinder(DataSet &dataSet, const QString &fieldName, QLineEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_edit(edit)
{
    connect(edit, &QLineEdit::textEdited, this, [this] { userEdited(true); });
    connect(edit, &QLineEdit::editingFinished, this, [this] { finishEditing(); });
    start();
}

QVariant LineEditBinder::widgetValue() const
{
    return m_edit ? QVariant(m_edit->text()) : QVariant();
}

void LineEditBinder::showValue(const Field *field)
{
    QString text;
    if (field) {
        try {
            text = field->displayText();
        } catch (...) {
            text.clear();
        }
    }
    // Also with no record to show: the window takes its size before the first record comes.
    if (const Field *bound = FieldBinder::field())
        fitWidestValue(m_edit, *bound);
    const int maxLength = field && field->type() == FieldType::String && field->size() > 0 ? field->size() : 32767;
    if (m_edit->maxLength() != maxLength)
        m_edit->setMaxLength(maxLength);
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void LineEditBinder::writeValue(Field &field)
{
    QString text = m_edit->text();
    if (field.type() == FieldType::Integer || field.type() == FieldType::AutoInc || field.type() == FieldType::Float)
        text.remove(QLocale().groupSeparator());
    field.setAsString(text);
}

void LineEditBinder::applyReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

// ---------------------------------------------------------------------------------------------
// MemoBinder

MemoBinder::MemoBinder(DataSet &dataSet, const QString &fieldName, QPlainTextEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_plain(edit)
{
    connect(edit, &QPlainTextEdit::textChanged, this, &MemoBinder::textChanged);
    edit->installEventFilter(this);
    // A memo is one box of a form: Tab goes on to the next box, Enter starts a new line.
    edit->setTabChangesFocus(true);
    start();
}

MemoBinder::MemoBinder(DataSet &dataSet, const QString &fieldName, QTextEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_rich(edit)
{
    connect(edit, &QTextEdit::textChanged, this, &MemoBinder::textChanged);
    edit->installEventFilter(this);
    // A memo is one box of a form: Tab goes on to the next box, Enter starts a new line.
    edit->setTabChangesFocus(true);
    start();
}

// Typing and pasting happen in the focused memo; a text set by the program waits.
void MemoBinder::textChanged()
{
    if (isShowing())
        return;
    if (QWidget *w = widget(); w && w->hasFocus())
        userEdited();
}

bool MemoBinder::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && watched == widget())
        finishEditing();
    return FieldBinder::eventFilter(watched, event);
}

QVariant MemoBinder::widgetValue() const
{
    if (m_plain)
        return m_plain->toPlainText();
    if (m_rich)
        return m_rich->toPlainText();
    return {};
}

void MemoBinder::showValue(const Field *field)
{
    QString text;
    if (field) {
        try {
            text = field->asString();
        } catch (...) {
            text.clear();
        }
    }
    if (widgetValue().toString() == text)
        return;
    if (m_plain)
        m_plain->setPlainText(text);
    else if (m_rich)
        m_rich->setPlainText(text);
}

void MemoBinder::writeValue(Field &field)
{
    field.setAsString(widgetValue().toString());
}

void MemoBinder::applyReadOnly(bool readOnly)
{
    if (m_plain)
        m_plain->setReadOnly(readOnly);
    if (m_rich)
        m_rich->setReadOnly(readOnly);
}

// ---------------------------------------------------------------------------------------------
// DateEditBinder

DateEditBinder::DateEditBinder(DataSet &dataSet, const QString &fieldName, CheckDateEdit *edit)
    : FieldBinder(dataSet, fieldName, edit), m_edit(edit)
{
    connect(edit, &CheckDateEdit::edited, this, [this] { userEdited(); });
    connect(edit->dateEdit(), &QDateEdit::editingFinished, this, [this] { finishEditing(); });
    start();
}

QVariant DateEditBinder::widgetValue() const
{
    return m_edit ? QVariant(m_edit->value()) : QVariant();
}

void DateEditBinder::showValue(const Field *field)
{
    QDate date;
    if (field) {
        try {
            if (!field->isNull())
                date = field->asDate();
        } catch (...) {
            date = QDate();
        }
    }
    if (isZeroDate(date))
        date = QDate();
    if (m_edit->value() != date || (!date.isValid() && m_edit->isChecked()))
        m_edit->setValue(date);
}

void DateEditBinder::writeValue(Field &field)
{
    const QDate date = m_edit->value();
    if (!date.isValid()) {
        field.clear();
        return;
    }
    // A date-time field keeps the time of day it had.
    if (field.type() == FieldType::DateTime && !field.isNull() && field.asDate() == date)
        return;
    field.setValue(date);
}

void DateEditBinder::applyReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

}  // namespace ds
