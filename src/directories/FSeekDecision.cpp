#include "directories/FSeekDecision.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "data/Data1.h"
#include "data/Data2.h"
#include "dataset/DataSet.h"
#include "ui/MessageBoxes.h"
#include "ui/WindowPlacement.h"

TSeekDecision::TSeekDecision(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSeekDecision"));
    setWindowTitle(QStringLiteral("Пошук"));
    QbSelect = new ds::DataSet(QStringLiteral("QbSelect"), this);

    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    const auto line = [&](int row, const QString &caption, QRadioButton *&radio, QLineEdit *&edit) {
        radio = new QRadioButton(caption, this);
        edit = new QLineEdit(this);
        grid->addWidget(radio, row, 0);
        grid->addWidget(edit, row, 1);
        // Entering a box ticks its kind of search.
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::returnPressed, this, [this] { sbFindClick(); });
    };
    line(0, QStringLiteral("Номер рішення"), RadioNumber, EditNumber);
    line(1, QStringLiteral("Найменування"), RadioName, EditName);
    line(2, QStringLiteral("Серія і номер бланку"), RadioBlank, EditBlank);
    RadioNumber->setChecked(true);
    outer->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    sbFind = new QPushButton(QStringLiteral("Знайти"), this);
    sbFindNext = new QPushButton(QStringLiteral("Продовжити пошук"), this);
    sbCancel = new QPushButton(QStringLiteral("Відмінити"), this);
    for (QPushButton *b : {sbFind, sbFindNext, sbCancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    connect(sbFind, &QPushButton::clicked, this, &TSeekDecision::sbFindClick);
    connect(sbFindNext, &QPushButton::clicked, this, &TSeekDecision::sbFindNextClick);
    connect(sbCancel, &QPushButton::clicked, this, &QDialog::reject);
    sbFindNext->setEnabled(false);
    resize(460, sizeHint().height());
}

int TSeekDecision::exec()
{
    sbFindNext->setEnabled(QbSelect->isActive());
    ui::centreOnScreen(this);
    return QDialog::exec();
}

void TSeekDecision::sbFindClick()
{
    TDM1 *dm1 = DM1();
    if (!dm1)
        return;
    QbSelect->close();
    sbFindNext->setEnabled(false);
    QLineEdit *edit = RadioNumber->isChecked() ? EditNumber : RadioName->isChecked() ? EditName : EditBlank;
    const TDM1::DecisionSeek by = RadioNumber->isChecked() ? TDM1::DecisionSeek::Number
                                  : RadioName->isChecked() ? TDM1::DecisionSeek::Name
                                                           : TDM1::DecisionSeek::Blank;
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return;
    try {
        dm1->SeekDecisions(*QbSelect, by, text);
    } catch (...) {
        ui::showCurrentException(this);
        return;
    }
    sbFindNext->setEnabled(QbSelect->isActive());
    sbFindNextClick();
}

void TSeekDecision::sbFindNextClick()
{
    if (!QbSelect->isActive()) {
        sbFindClick();   // which steps once itself
        return;
    }
    TDM1 *dm1 = DM1();
    if (!dm1 || !QbSelect->isActive() || QbSelect->isEmpty())
        return;
    try {
        dm1->QbDecision->locate(QStringLiteral("ID_Decision"),
                                QbSelect->fieldByName(QStringLiteral("ID_Decision")).value());
        QbSelect->next();
        if (QbSelect->eof())
            QbSelect->first();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

bool TSeekDecision::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == EditNumber)
            RadioNumber->setChecked(true);
        else if (watched == EditName)
            RadioName->setChecked(true);
        else if (watched == EditBlank)
            RadioBlank->setChecked(true);
    }
    return QDialog::eventFilter(watched, event);
}
