/*
 * Lists the rows of DM1()->QbObjUser in a grid, filtered by the KUATU code in edKuatu and ordered
 * by the checked sort button. Both values go to DM1()->OpenObjUser each time the query is
 * reopened. Every programmatic showing reopens the query, and every close copies the current row
 * into m_result and closes the data set again. Choosing a row sets the hint "Ok", while the search
 * window TSeekObject and the quick search move the current row of the same data set. User actions
 * go through run(), which passes them to editorparts::runReporting.
 */
#include "documents/LstObjUser.h"

#include <QAction>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/DataSetNavigator.h"
#include "documents/EditorParts.h"
#include "documents/FSeekObject.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupMenu.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

// Both hooks start empty, so typing into the grid starts no search until the main window sets
// them.
std::function<bool(QWidget *, const QString &, QString &)> TListObjUser::quickSearch;
std::function<bool(QChar)> TListObjUser::opensQuickSearch;

namespace {
// One list and one search window for the whole run, each made on first use.
ui::SingleWindow<TListObjUser> g_list;
ui::SingleWindow<TSeekObject> g_seek;

// Makes the search window for the list on first use and returns that same window afterwards.
TSeekObject *ensureSeek(TListObjUser *list)
{
    return g_seek.get(list, list);
}
}  // namespace

TListObjUser::TListObjUser(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ListObjUser"));
    setWindowTitle(QStringLiteral("Земельні ділянки та суб'єкти права"));
    DataSet *set = DM1()->QbObjUser;
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    aChoose = bar->addAction(QStringLiteral("Обрати"));
    aSeek = bar->addAction(QStringLiteral("Пошук ..."));
    aSeekNext = bar->addAction(QStringLiteral("Продовжити пошук"));
    bar->addSeparator();
    // The land base is read only here.
    aCreate = bar->addAction(QStringLiteral("Створити"));
    aEdit = bar->addAction(QStringLiteral("Змінити"));
    aDelete = bar->addAction(QStringLiteral("Видалити"));
    aSeek->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    aSeekNext->setShortcut(QKeySequence(Qt::Key_F3));
    aCreate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    aEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    aDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // Shown in the toolbar and the popup menu, but never enabled here.
    for (QAction *a : {aCreate, aEdit, aDelete})
        a->setEnabled(false);
    outer->addWidget(bar);
    outer->addWidget(new ds::DataSetNavigator(set, this));

    auto *kuatu = new QHBoxLayout;
    kuatu->addWidget(new QLabel(QStringLiteral("Код КУАТУ"), this));
    edKuatu = new QLineEdit(this);
    edKuatu->setObjectName(QStringLiteral("edKuatu"));
    kuatu->addWidget(edKuatu, 1);
    sbKuatu = new QToolButton(this);
    sbKuatu->setText(QStringLiteral("…"));
    sbKuatu->setToolTip(QStringLiteral("Обрати код КУАТУ"));
    kuatu->addWidget(sbKuatu);
    outer->addLayout(kuatu);

    auto *sorts = new QHBoxLayout;
    sortButtons = new QButtonGroup(this);
    sortButtons->setExclusive(true);
    // hints[i] and texts[i] describe button i, and i is the id that OpenQuery passes as the sort
    // order. The "#" button keeps its own width while the other three share the row's spare space.
    const char *hints[] = {"Сортування за порядком", "Сортування за кадастровим номером", "Сортування за адресою",
                           "Сортування за субїектом права"};
    const char *texts[] = {"#", "Кадастровий номер", "Адреса", "Суб'єкт права"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setCheckable(true);
        b->setText(QString::fromUtf8(texts[i]));
        b->setToolTip(QString::fromUtf8(hints[i]));
        sortButtons->addButton(b, i);
        sorts->addWidget(b, i == 0 ? 0 : 1);
    }
    // Sorting by cadastral number (id 1) is the default, and the exclusive group keeps exactly one
    // button checked.
    sortButtons->button(1)->setChecked(true);
    outer->addLayout(sorts);

    // Wide enough for a whole cadastral number and a usual address and name.
    grid = editorparts::detailGrid(set,
                                   {{QStringLiteral("IKN"), QStringLiteral("Кадастровий номер"), 135},
                                    {QStringLiteral("Address"), QStringLiteral("Адреса земельної ділянки"), 170},
                                    {QStringLiteral("NameUser"), QStringLiteral("Суб'єкт права"), 140},
                                    {QStringLiteral("Area"), QStringLiteral("Площа")}},
                                   this);
    grid->setObjectName(QStringLiteral("grid"));
    // The filter takes Enter and single typed characters before the grid handles them.
    grid->installEventFilter(this);
    outer->addWidget(grid, 1);
    QMenu *menu = ui::attachPopupMenu(grid);
    for (QAction *a : {aChoose, aSeek, aSeekNext, aCreate, aEdit, aDelete})
        menu->addAction(a);

    connect(aChoose, &QAction::triggered, this, [this] { run([this] { chooseRow(); }); });
    connect(aSeek, &QAction::triggered, this, [this] { run([this] { seekClick(); }); });
    connect(aSeekNext, &QAction::triggered, this, [this] { run([this] { seekNextClick(); }); });
    connect(sbKuatu, &QToolButton::clicked, this, [this] { run([this] { kuatuClick(); }); });
    connect(edKuatu, &QLineEdit::returnPressed, this, [this] { run([this] { OpenQuery(); }); });
    connect(sortButtons, &QButtonGroup::idClicked, this, [this] { run([this] { OpenQuery(); }); });
    connect(grid, &QTableView::doubleClicked, this, [this] { run([this] { chooseRow(); }); });
    resize(820, 520);
}

void TListObjUser::run(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

void TListObjUser::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show that the program asked for reopens the query. A spontaneous show from the window
    // system, such as a restore, leaves the list as it was.
    if (!event->spontaneous())
        run([this] { OpenQuery(); });
    grid->setFocus();
}

void TListObjUser::OpenQuery()
{
    DataSet *set = DM1()->QbObjUser;
    // The current object's id is kept only when the set has rows. done() closes the set, so a
    // fresh showing keeps nothing and starts at the first row; the id matters when the filter or
    // sort changes while the list is open. An invalid id gives toLongLong 0, so the locate is
    // skipped.
    const QVariant remembered = set->isActive() && !set->isEmpty() ? set->fieldByName(QStringLiteral("ID_Object")).value() : QVariant();
    set->close();
    DM1()->OpenObjUser(edKuatu->text(), sortButtons->checkedId());
    if (remembered.toLongLong() > 0)
        set->locate(QStringLiteral("ID_Object"), remembered);
}

void TListObjUser::chooseRow()
{
    DataSet *set = DM1()->QbObjUser;
    // With no row there is nothing to choose, and the window stays open.
    if (!set->isActive() || set->isEmpty())
        return;
    m_hint = QStringLiteral("Ok");
    accept();
}

void TListObjUser::kuatuClick()
{
    // The field takes whatever SelectKuatu returns; the list is refiltered only by a later Enter
    // in the field or a sort click.
    edKuatu->setText(DM2()->SelectKuatu(edKuatu->text(), 0));
}

void TListObjUser::seekClick()
{
    ensureSeek(this)->exec();
}

void TListObjUser::seekNextClick()
{
    // Before the first search the window does not exist, so F3 does nothing.
    if (g_seek.existing())
        g_seek.existing()->btNext->click();
}

void TListObjUser::positionOn(const QVariant &idObject, const QVariant &idUser)
{
    DataSet *set = DM1()->QbObjUser;
    // Stops when the set is closed or the object is not in it. With no subject given, the first
    // row of the object stays current.
    if (!set->isActive() || !set->locate(QStringLiteral("ID_Object"), idObject))
        return;
    if (!idUser.isValid())
        return;
    // Two subjects of one object: the list's own order decides which comes first, so the
    // subject is found after the object.
    set->locate(QStringList{QStringLiteral("ID_Object"), QStringLiteral("ID_User")}, {idObject, idUser});
}

void TListObjUser::QuickSearch(const QString &typed)
{
    QString text = typed;
    // Nothing happens when the hook is missing, the user cancels, or the confirmed text is empty.
    if (!quickSearch || !quickSearch(this, QStringLiteral("Знайти земельну ділянку"), text) || text.isEmpty())
        return;
    DataSet *set = DM1()->QbObjUser;
    // Text that begins with a digit is taken as a cadastral number; any other text is taken as an
    // address.
    if (text.at(0).isDigit()) {
        // The first row in the list's order whose number begins with the text, letter case kept.
        const ds::Bookmark mark = set->bookmark();
        // The scan stops on the first match: "32", for example, stops on the first IKN starting
        // with "32". With no match, the row that was current before the scan is restored.
        for (set->first(); !set->eof(); set->next()) {
            if (set->fieldByName(QStringLiteral("IKN")).asString().startsWith(text))
                return;
        }
        set->gotoBookmark(mark);
        ui::beep();
        ui::messageBox(QStringLiteral("Кадастровий номер ") + text + QStringLiteral(" не знайдено у базі !"), ui::Icon::Warning,
                       ui::Buttons::Ok, {}, this);
        return;
    }
    // Addresses go through the search window: its address mode is checked, the text is put in, and
    // its search is run.
    TSeekObject *seek = ensureSeek(this);
    seek->rbAddress->setChecked(true);
    seek->edAddress->setText(text);
    seek->findClick();
    if (!seek->hasHits()) {
        ui::beep();
        ui::messageBox(QStringLiteral("Адресу земельної ділянки ") + text + QStringLiteral(" не знайдено у базі !"),
                       ui::Icon::Warning, ui::Buttons::Ok, {}, this);
    }
}

bool TListObjUser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            run([this] { chooseRow(); });
            return true;
        }
        const QString typed = key->text();
        // Only a key that yields exactly one character is offered to opensQuickSearch; other keys
        // go on to the grid.
        if (typed.size() == 1 && opensQuickSearch && opensQuickSearch(typed.at(0))) {
            run([this, typed] { QuickSearch(typed); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TListObjUser::done(int result)
{
    DataSet *set = DM1()->QbObjUser;
    // Cleared first, so a closed or empty list leaves result() with null ids, empty texts and Area
    // 0.
    m_result = Result{};
    if (set->isActive() && !set->isEmpty()) {
        const auto value = [set](const char *field) { return set->fieldByName(QLatin1String(field)).value(); };
        const auto text = [set](const char *field) { return set->fieldByName(QLatin1String(field)).asString(); };
        m_result.ID_Object = value("ID_Object");
        m_result.ID_User = value("ID_User");
        m_result.ID_TypeOwner = value("ID_TypeOwner");
        m_result.ID_TypePerson = value("ID_TypePerson");
        m_result.ID_Decision = value("ID_Decision");
        m_result.DateFirst = value("DateFirst");
        m_result.DateLast = value("DateLast");
        m_result.IKN = text("IKN");
        m_result.Address = text("Address");
        m_result.NameUser = text("NameUser");
        m_result.Part = text("Part");
        m_result.Area = set->fieldByName(QStringLiteral("Area")).asFloat();
    }
    // The next showing starts at the first row.
    set->close();
    // A close through chooseRow keeps "Ok"; any other close, Esc or the close box included, gives
    // "Cancel".
    if (m_hint != QLatin1String("Ok"))
        m_hint = QStringLiteral("Cancel");
    QDialog::done(result);
}

TListObjUser *ListObjUser(QWidget *parent)
{
    return g_list.get(parent);
}

TSeekObject *SeekObject()
{
    return g_seek.existing();
}
