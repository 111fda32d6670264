/*
 * Edits a report's paper size, orientation and four margins, and converts that PageSetup to and
 * from a PageTemplate. The dialog fills its widgets from the given setup, then keeps the
 * paper-name box and the width and height boxes in step: choosing a name writes its size, and
 * typing a size picks the matching name or the own-size entry. OK closes the dialog only when the
 * margins leave room for the report, and pageSetup() reads the result back from the widgets.
 */
#include "report/PageSetupDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "report/ReportTemplate.h"
#include "ui/MessageBoxes.h"

namespace report {

namespace {

// The combo entry shown when the width and height match no paper name; it is added after the named
// papers.
const QString kOwnSize = QStringLiteral("Власний розмір");
constexpr double kLeastRoom = 20;   // mm left for the report between the margins

// A length box in mm with one decimal, ranging from 0 to `most`.
QDoubleSpinBox *millimetres(const QString &name, double most, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setRange(0, most);
    box->setSuffix(QStringLiteral(" мм"));
    return box;
}

}  // namespace

PageSetup PageSetup::of(const PageTemplate &page)
{
    return {page.paperSize, page.landscape, page.margins};
}

void PageSetup::applyTo(PageTemplate &page) const
{
    page.paperSize = paperSize;
    page.landscape = landscape;
    page.margins = margins;
}

PageSetupDialog::PageSetupDialog(const PageSetup &setup, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Параметри сторінки"));
    auto *layout = new QVBoxLayout(this);

    auto *paper = new QGroupBox(QStringLiteral("Папір"), this);
    auto *paperForm = new QFormLayout(paper);
    m_paper = new QComboBox(paper);
    m_paper->setObjectName(QStringLiteral("paperBox"));
    m_paper->addItems(paperNames());
    m_paper->addItem(kOwnSize);
    paperForm->addRow(QStringLiteral("Формат:"), m_paper);
    m_width = millimetres(QStringLiteral("paperWidth"), 2000, paper);
    // Paper may be no smaller than 10 mm a side, while the margin boxes keep the 0 minimum that
    // millimetres() sets.
    m_width->setMinimum(10);
    m_height = millimetres(QStringLiteral("paperHeight"), 2000, paper);
    m_height->setMinimum(10);
    paperForm->addRow(QStringLiteral("Ширина:"), m_width);
    paperForm->addRow(QStringLiteral("Висота:"), m_height);
    layout->addWidget(paper);

    auto *orientation = new QGroupBox(QStringLiteral("Орієнтація"), this);
    auto *orientationRow = new QHBoxLayout(orientation);
    m_portrait = new QRadioButton(QStringLiteral("Книжкова"), orientation);
    m_portrait->setObjectName(QStringLiteral("portrait"));
    m_landscape = new QRadioButton(QStringLiteral("Альбомна"), orientation);
    m_landscape->setObjectName(QStringLiteral("landscape"));
    orientationRow->addWidget(m_portrait);
    orientationRow->addWidget(m_landscape);
    layout->addWidget(orientation);

    auto *margins = new QGroupBox(QStringLiteral("Поля"), this);
    auto *grid = new QGridLayout(margins);
    // Captions go in column 0 or 2 with their boxes beside them; the array order left, top, right,
    // bottom matches QMarginsF's constructor, which pageSetup() relies on.
    const struct {
        const char *name;
        const char *caption;
        int row, column;
    } sides[] = {{"marginLeft", "Ліве:", 0, 0}, {"marginTop", "Верхнє:", 1, 0}, {"marginRight", "Праве:", 0, 2},
                 {"marginBottom", "Нижнє:", 1, 2}};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetres(QString::fromLatin1(sides[i].name), 500, margins);
        grid->addWidget(new QLabel(QString::fromUtf8(sides[i].caption), margins), sides[i].row, sides[i].column);
        grid->addWidget(m_margins[i], sides[i].row, sides[i].column + 1);
    }
    layout->addWidget(margins);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Гаразд"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Скасувати"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // The engine needs room between the margins to lay the bands out.
        const PageSetup chosen = pageSetup();
        // The paper size is kept portrait, so landscape swaps it first. Example: A4 (210 x 297) in
        // landscape is 297 wide; left and right margins of 140 each leave 17 mm, below 20, so the
        // error shows and the dialog stays open.
        const QSizeF page = chosen.landscape ? chosen.paperSize.transposed() : chosen.paperSize;
        const QMarginsF &m = chosen.margins;
        if (page.width() - m.left() - m.right() < kLeastRoom || page.height() - m.top() - m.bottom() < kLeastRoom) {
            ui::showError(QStringLiteral("Поля не залишають на сторінці місця для звіту."), this);
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The widgets get their values before the change handlers are connected below, so filling them
    // runs neither paperChosen nor sizeTyped.
    m_width->setValue(setup.paperSize.width());
    m_height->setValue(setup.paperSize.height());
    const QString name = paperNameForSize(setup.paperSize);
    m_paper->setCurrentText(name.isEmpty() ? kOwnSize : name);
    (setup.landscape ? m_landscape : m_portrait)->setChecked(true);
    m_margins[0]->setValue(setup.margins.left());
    m_margins[1]->setValue(setup.margins.top());
    m_margins[2]->setValue(setup.margins.right());
    m_margins[3]->setValue(setup.margins.bottom());

    connect(m_paper, &QComboBox::currentTextChanged, this, [this] { paperChosen(); });
    connect(m_width, &QDoubleSpinBox::valueChanged, this, [this] { sizeTyped(); });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this] { sizeTyped(); });
}

void PageSetupDialog::paperChosen()
{
    // When the chosen name gives no size, the width and height stay as they are.
    const auto size = paperSizeByName(m_paper->currentText());
    if (!size)
        return;
    // Blocks the spin boxes' signals so that writing the size does not call sizeTyped, which would
    // set the combo again during its own change.
    const QSignalBlocker blockWidth(m_width), blockHeight(m_height);
    m_width->setValue(size->width());
    m_height->setValue(size->height());
}

void PageSetupDialog::sizeTyped()
{
    const QString name = paperNameForSize(QSizeF(m_width->value(), m_height->value()));
    // Blocking the combo keeps paperChosen from running and rewriting the width and height that
    // are being typed.
    const QSignalBlocker block(m_paper);
    m_paper->setCurrentText(name.isEmpty() ? kOwnSize : name);
}

// Width and height come from the spin boxes, whatever the combo shows.
PageSetup PageSetupDialog::pageSetup() const
{
    return {QSizeF(m_width->value(), m_height->value()), m_landscape->isChecked(),
            QMarginsF(m_margins[0]->value(), m_margins[1]->value(), m_margins[2]->value(), m_margins[3]->value())};
}

}  // namespace report
