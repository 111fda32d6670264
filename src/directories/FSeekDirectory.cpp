/*
 * Builds the shared search window, where three radio-and-edit rows pick the kind of search.
 * sbFindClick closes the hit set, lets the Setup's seek callback refill it for the ticked kind and
 * the trimmed text, then steps once. FindNext moves the target data set to the current hit by the
 * key field and advances, wrapping to the first. The hit set belongs to the window, so exec()
 * re-enables find-next while hits from an earlier search are still open.
 */
#include "directories/FSeekDirectory.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dataset/DataSet.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowPlacement.h"

TSeekDirectory::TSeekDirectory(Setup setup, QWidget *parent) : QDialog(parent), m_setup(std::move(setup))
{
    setWindowTitle(m_setup.caption);
    QbSelect = new ds::DataSet(QStringLiteral("QbSelect"), this);

    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    // Pointers to the member pointers let one loop create and store all three rows.
    QRadioButton **radios[] = {&RadioButton1, &RadioButton2, &RadioButton3};
    QLineEdit **edits[] = {&Edit1, &Edit2, &Edit3};
    for (int i = 0; i < 3; ++i) {
        *radios[i] = new QRadioButton(m_setup.captions[i], this);
        *edits[i] = new QLineEdit(this);
        grid->addWidget(*radios[i], i, 0);
        grid->addWidget(*edits[i], i, 1);
        // Entering a box ticks its kind of search; releasing Enter there searches.
        (*edits[i])->installEventFilter(this);
    }
    RadioButton1->setChecked(true);
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    SpeedButton3 = new QPushButton(QStringLiteral("Знайти"), this);
    sbFindNext = new QPushButton(QStringLiteral("Продовжити пошук"), this);
    sbCancel = new QPushButton(QStringLiteral("Відмінити"), this);
    for (QPushButton *b : {SpeedButton3, sbFindNext, sbCancel}) {
        // No button becomes the default, so Enter in an edit is not also taken as a click; the
        // search on Enter comes from the filter's key release.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(SpeedButton3, &QPushButton::clicked, this, &TSeekDirectory::sbFindClick);
    connect(sbFindNext, &QPushButton::clicked, this, &TSeekDirectory::FindNext);
    connect(sbCancel, &QPushButton::clicked, this, &QDialog::reject);
    sbFindNext->setEnabled(false);
    resize(460, sizeHint().height());
}

int TSeekDirectory::exec()
{
    sbFindNext->setEnabled(QbSelect->isActive());
    ui::centreOnScreen(this);
    return QDialog::exec();
}

void TSeekDirectory::sbFindClick()
{
    QbSelect->close();
    sbFindNext->setEnabled(false);
    // The kind is the index of the ticked radio: 2 whenever neither of the first two is checked.
    const int kind = RadioButton1->isChecked() ? 0 : RadioButton2->isChecked() ? 1 : 2;
    const QLineEdit *edit = kind == 0 ? Edit1 : kind == 1 ? Edit2 : Edit3;
    try {
        // If the callback throws, the error is shown and find-next stays disabled.
        m_setup.seek(*QbSelect, kind, edit->text().trimmed());
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    sbFindNext->setEnabled(QbSelect->isActive());
    FindNext();
}

void TSeekDirectory::findByName(const QString &text)
{
    RadioButton1->setChecked(true);
    Edit1->setText(text);
    sbFindClick();
}

void TSeekDirectory::FindNext()
{
    if (!QbSelect->isActive() || QbSelect->isEmpty())
        return;
    try {
        if (QbSelect->findField(m_setup.key))
            m_setup.target->locate(m_setup.key, QbSelect->fieldByName(m_setup.key).value());
        QbSelect->next();
        // After the last hit, the next call starts again at the first: with three hits, the fourth
        // step moves the target back to hit one.
        if (QbSelect->eof())
            QbSelect->first();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

bool TSeekDirectory::eventFilter(QObject *watched, QEvent *event)
{
    QRadioButton *radio = watched == Edit1 ? RadioButton1 : watched == Edit2 ? RadioButton2 : watched == Edit3 ? RadioButton3 : nullptr;
    if (radio && event->type() == QEvent::FocusIn)
        radio->setChecked(true);
    if (radio && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            sbFindClick();
    }
    // The event is never swallowed, so the edits still get their focus and keys.
    return QDialog::eventFilter(watched, event);
}
