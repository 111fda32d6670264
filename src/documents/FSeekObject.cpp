/*
 * A dialog that looks up land objects by subject name, address or cadastral number and moves the
 * land-object list to each hit in turn. The ticked radio button picks the kind (0, 1 or 2),
 * focusing a box ticks its button, and releasing Enter in a box clicks "&Знайти". findClick asks
 * DM1()->SeekObjects for the hits, lists their text in a one-column table and positions on the
 * first one. nextClick and a double-click on a row position the list through positionOn. The hits,
 * m_cursor and m_searched are kept while the dialog is hidden, so a later showing can go on from
 * them.
 */
#include "documents/FSeekObject.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "documents/EditorParts.h"
#include "documents/LstObjUser.h"

namespace {
// The column title names what the hits are; a subject search lists persons' names.
QString kindTitle(int kind)
{
    // Kinds 0 and 1 match the first two radio buttons; any other value, including 2 from the
    // cadastral button, titles the column as cadastral numbers.
    switch (kind) {
    case 0:
        return QStringLiteral("Фізична особа");
    case 1:
        return QStringLiteral("Адреса земельної ділянки");
    default:
        return QStringLiteral("Кадастровий номер");
    }
}
}  // namespace

TSeekObject::TSeekObject(TListObjUser *list, QWidget *parent) : QDialog(parent), m_list(list)
{
    setObjectName(QStringLiteral("SeekObject"));
    setWindowTitle(QStringLiteral("Пошук земельної ділянки та суб'єкту права"));
    auto *outer = new QVBoxLayout(this);
    auto *boxes = new QGridLayout;
    const auto line = [&](QRadioButton *&radio, QLineEdit *&edit, const char *name, const QString &caption, int row) {
        radio = new QRadioButton(caption, this);
        edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        // The dialog filters each box's events: gaining focus ticks the box's radio button, and a
        // released Enter starts the search (see eventFilter).
        edit->installEventFilter(this);
        boxes->addWidget(radio, row, 0);
        boxes->addWidget(edit, row, 1);
    };
    line(rbUser, edUser, "edUser", QStringLiteral("Суб'єкт права"), 0);
    line(rbAddress, edAddress, "edAddress", QStringLiteral("Адреса ділянки"), 1);
    line(rbIKN, edIKN, "edIKN", QStringLiteral("Кадастровий номер"), 2);
    // A subject search is ticked at first, which matches the column title set below.
    rbUser->setChecked(true);
    outer->addLayout(boxes);
    lbResult = new QTableWidget(0, 1, this);
    lbResult->setObjectName(QStringLiteral("lbResult"));
    lbResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lbResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lbResult->setSelectionMode(QAbstractItemView::SingleSelection);
    lbResult->verticalHeader()->hide();
    lbResult->horizontalHeader()->setStretchLastSection(true);
    lbResult->setHorizontalHeaderLabels({kindTitle(0)});
    outer->addWidget(lbResult, 1);
    auto *buttons = new QHBoxLayout;
    btFind = new QPushButton(QStringLiteral("&Знайти"), this);
    btNext = new QPushButton(QStringLiteral("&Продовжити пошук"), this);
    btCancel = new QPushButton(QStringLiteral("&Відмінити"), this);
    for (QPushButton *b : {btFind, btNext, btCancel}) {
        // No button takes Enter as the default, so Enter in a box only reaches the filter's search
        // and does not also press a button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    // There is nothing to go on from until a search has run; showEvent sets it again from
    // m_searched.
    btNext->setEnabled(false);
    connect(btFind, &QPushButton::clicked, this, [this] { editorparts::runReporting(this, [this] { findClick(); }); });
    connect(btNext, &QPushButton::clicked, this, [this] { editorparts::runReporting(this, [this] { nextClick(); }); });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbResult, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { editorparts::runReporting(this, [this, row] { positionOn(row); }); });
    resize(460, 360);
}

void TSeekObject::showEvent(QShowEvent *event)
{
    // The old hits are kept, so "Продовжити пошук" is available exactly when a search has already
    // run.
    btNext->setEnabled(m_searched);
    QDialog::showEvent(event);
    // The text is typed at once into the box of the kind that is ticked.
    QLineEdit *box = rbUser->isChecked() ? edUser : rbAddress->isChecked() ? edAddress : edIKN;
    box->setFocus();
}

bool TSeekObject::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == edUser)
            rbUser->setChecked(true);
        else if (watched == edAddress)
            rbAddress->setChecked(true);
        else if (watched == edIKN)
            rbIKN->setChecked(true);
    } else if (event->type() == QEvent::KeyRelease) {
        // The search starts on the release, not the press. The event is still passed on below, so
        // the box gets it too.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            btFind->click();
    }
    return QDialog::eventFilter(watched, event);
}

void TSeekObject::findClick()
{
    // These kind numbers agree with kindTitle: 0 for a subject, 1 for an address, 2 for a
    // cadastral number.
    const int kind = rbUser->isChecked() ? 0 : rbAddress->isChecked() ? 1 : 2;
    QLineEdit *edit = kind == 0 ? edUser : kind == 1 ? edAddress : edIKN;
    // The old hits go first, so a failed search leaves nothing to go on from.
    m_hits.clear();
    m_searched = false;
    m_cursor = 0;
    lbResult->setRowCount(0);
    btNext->setEnabled(false);
    // If SeekObjects throws, the state stays as cleared above: no hits, m_searched false and
    // btNext disabled.
    m_hits = DM1()->SeekObjects(kind, edit->text());
    m_searched = true;
    lbResult->setHorizontalHeaderLabels({kindTitle(kind)});
    lbResult->setRowCount(int(m_hits.size()));
    for (int row = 0; row < m_hits.size(); ++row)
        lbResult->setItem(row, 0, new QTableWidgetItem(m_hits[row].text));
    // The button is enabled even for an empty result; nextClick then does nothing.
    btNext->setEnabled(true);
    // Positions on the first hit at once and moves the cursor to the second.
    nextClick();
}

void TSeekObject::nextClick()
{
    if (m_hits.isEmpty())
        return;
    // With three hits, successive calls position on rows 0, 1, 2 and then 0 again, while m_cursor
    // goes 1, 2, 0.
    positionOn(m_cursor);
    // The hit that was positioned on is also selected in the table, so the user sees where the
    // search stands.
    lbResult->setCurrentCell(m_cursor, 0);
    // The search wraps: after the last hit it starts again at the first.
    m_cursor = (m_cursor + 1) % int(m_hits.size());
}

void TSeekObject::positionOn(int row)
{
    // A row outside the hit list does nothing, so positioning never indexes past m_hits.
    if (row < 0 || row >= m_hits.size())
        return;
    // The land-object list gets both keys of the hit: the object's and the subject's.
    m_list->positionOn(m_hits[row].idObject, m_hits[row].idUser);
}
