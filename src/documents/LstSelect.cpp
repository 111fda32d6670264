/*
 * Shows the selection from DM1()->QbSelect in a grid whose columns follow the criteria. Each
 * programmatic showing maximises the window and runs FormShow, which enables printing only when
 * printList is set and reopens the selection through tbOpenClick. tbOpenClick reads the criteria
 * from the TSelect window, picks the columns and opens the query. "Вибір запису" or a double-click
 * moves DM1()->QbAgreement to the current row's invoice. Every action runs through runGuarded,
 * which shows an exception instead of letting it leave the slot.
 */
#include "LstSelect.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "documents/FSelect.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

ui::SingleWindow<TListSelect> g_listSelect;

// Null while DM1() does not exist.
ds::DataSet *selection()
{
    return DM1() ? DM1()->QbSelect : nullptr;
}

}  // namespace

TListSelect::TListSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListSelect"));
    setWindowTitle(QStringLiteral("Відбір записів"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(900, 600);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    const auto action = [this](const QString &text, QStyle::StandardPixmap picture) {
        return ToolBar1->addAction(style()->standardIcon(picture), text);
    };
    aFirst = action(QStringLiteral("Перший запис"), QStyle::SP_MediaSkipBackward);
    aPrior = action(QStringLiteral("Попередній запис"), QStyle::SP_MediaSeekBackward);
    aNext = action(QStringLiteral("Наступний запис"), QStyle::SP_MediaSeekForward);
    aLast = action(QStringLiteral("Останній запис"), QStyle::SP_MediaSkipForward);
    ToolBar1->addSeparator();
    tbOpen = action(QStringLiteral("Відбір записів"), QStyle::SP_BrowserReload);
    ToolButton2 = action(QStringLiteral("Вибір запису"), QStyle::SP_DialogApplyButton);
    ToolButton8 = action(QStringLiteral("Друк переліка об'єктів"), QStyle::SP_FileIcon);

    // Turns a DataSet step such as first or next into a slot; the step is skipped while the
    // selection is missing or closed.
    const auto move = [this](void (ds::DataSet::*step)()) {
        return [this, step] {
            runGuarded([step] {
                ds::DataSet *rows = selection();
                if (rows && rows->isActive())
                    (rows->*step)();
            });
        };
    };
    connect(aFirst, &QAction::triggered, this, move(&ds::DataSet::first));
    connect(aPrior, &QAction::triggered, this, move(&ds::DataSet::prior));
    connect(aNext, &QAction::triggered, this, move(&ds::DataSet::next));
    connect(aLast, &QAction::triggered, this, move(&ds::DataSet::last));
    connect(tbOpen, &QAction::triggered, this, [this] { runGuarded([this] { tbOpenClick(); }); });
    connect(ToolButton2, &QAction::triggered, this, [this] { runGuarded([this] { ToolButton2Click(); }); });
    connect(ToolButton8, &QAction::triggered, this, [this] { runGuarded([this] { ToolButton8Click(); }); });

    DBGrid = new QTableView(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid->setShowGrid(true);
    m_model = new ds::DataSetModel(selection(), this);
    // The model starts with the invoice columns until the first selection picks the layout.
    buildColumns(false);
    new ds::DataSetView(DBGrid, m_model, this);
    connect(DBGrid, &QAbstractItemView::doubleClicked, this,
            [this] { runGuarded([this] { ToolButton2Click(); }); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(StatusBar1);

    aHelp = ui::bindHelpKey(this, ui::HelpTopic::Select);
    aHelp->setObjectName(QStringLiteral("aHelp"));
}

TListSelect::~TListSelect()
{
    // The grid goes before the model that feeds it.
    delete DBGrid;
    DBGrid = nullptr;
}

void TListSelect::buildColumns(bool parcels)
{
    const auto column = [](const char *field, const QString &title, int width) {
        return ds::GridColumn(QLatin1String(field), title, width);
    };
    // The four invoice and agreement columns come first in both layouts. Parcels add cadastral
    // number, subject, address and area; invoices add work term, customer and sum.
    QList<ds::GridColumn> columns{column("Score_Num", QStringLiteral("Рахунок №"), 65),
                                  column("Score_Date", QStringLiteral("Дата"), 90),
                                  column("Agreement_Num", QStringLiteral("Догорір №"), 65),
                                  column("Agreement_Date", QStringLiteral("Дата"), 90)};
    if (parcels)
        columns << column("IKN", QStringLiteral("Кадастровий номер"), 90)
                << column("NameUser", QStringLiteral("Суб'єкт права"), 200)
                << column("Address", QStringLiteral("Адреса земельної ділянки"), 200)
                << column("Area", QStringLiteral("Площа"), 70);
    else
        columns << column("Termin_Date", QStringLiteral("Термін здачі робіт"), 90)
                << column("Cust_Name", QStringLiteral("Замовник"), 200) << column("Summ", QStringLiteral("Сума"), 65);
    m_model->setColumns(columns);
}

void TListSelect::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Maximising and reopening happen only on a show that the program asked for, not on a
    // spontaneous one from the window system.
    if (!event->spontaneous()) {
        setWindowState(windowState() | Qt::WindowMaximized);
        runGuarded([this] { FormShow(); });
    }
}

void TListSelect::FormShow()
{
    ToolButton8->setEnabled(bool(printList));
    tbOpenClick();
}

void TListSelect::tbOpenClick()
{
    ds::DataSet *rows = selection();
    if (!rows)
        return;
    // Closed first, so a failed or empty selection leaves no stale rows behind.
    rows->close();
    const TSelect *criteriaWindow = Select();
    // Only the invoices tab holds criteria; on the other two the list, and its print, stay empty.
    if (!criteriaWindow || !criteriaWindow->invoiceTabActive()) {
        buildColumns(false);
        // The columns go back to the invoice layout, and the count shows 0.
        DM1()->OpenEmptySelection();
        StatusBar1->showMessage(QStringLiteral("Знайдено записів: 0"));
        return;
    }
    const TDM1::SelectionCriteria criteria = criteriaWindow->criteria();
    // Columns are chosen before the query opens, according to whether the criteria concern
    // parcels.
    buildColumns(criteria.onParcels());
    const QString statement = DM1()->OpenSelection(criteria);
    // The query may carry no Summ field, hence findField. When it does, sums show with two
    // decimals, so 1500 appears as 1500.00.
    if (ds::Field *sum = rows->findField(QStringLiteral("Summ")))
        sum->setDisplayFormat(QStringLiteral("0.00"));
    // The text that OpenSelection returns is placed on the clipboard on every selection.
    QApplication::clipboard()->setText(statement);
    StatusBar1->showMessage(QStringLiteral("Знайдено записів: %1").arg(rows->recordCount()));
}

void TListSelect::ToolButton2Click()
{
    ds::DataSet *rows = selection();
    // There is nothing to follow when the selection is missing, closed or empty.
    if (!rows || !rows->isActive() || rows->isEmpty())
        return;
    const QString key = QStringLiteral("ID_Agreement");
    ds::DataSet *invoices = DM1()->QbAgreement;
    // The invoice list is moved only when it is open, and the key is matched without regard to
    // letter case.
    if (invoices && invoices->isActive())
        invoices->locate(key, rows->fieldByName(key).value(), ds::CaseInsensitive);
}

void TListSelect::ToolButton8Click()
{
    // Checked again, because the action stays enabled until the first showing runs FormShow.
    if (printList)
        printList(this);
}

void TListSelect::runGuarded(const std::function<void()> &step)
{
    // Any exception, of any type, is caught and shown over this window.
    try {
        step();
    } catch (...) {
        ui::showCurrentException(this);
    }
}

// Null until EnsureListSelect first makes the window.
TListSelect *ListSelect()
{
    return g_listSelect.existing();
}

TListSelect *EnsureListSelect(QWidget *owner)
{
    return g_listSelect.get(owner);
}
