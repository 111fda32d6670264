#include "directories/TemplateSetLists.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolBar>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "directories/CatalogEditor.h"
#include "directories/ListForm.h"
#include "directories/SimpleLists.h"
#include "ui/MessageBoxes.h"

namespace {

QPointer<ListForm> g_lists[2], g_items[2];
QPointer<QWidget> g_owner;

QWidget *ownerOf(QWidget *owner)
{
    if (owner && !g_owner)
        g_owner = owner;
    return owner ? owner : g_owner.data();
}

// What tells the twins apart.
struct Twin {
    const char *listName, *editorName, *itemsName;
    QString caption, createCaption, changeCaption, deleteQuestion;
    const char *key;            // the template's key
    SimpleListKind kindList;    // the list an item's kind is chosen from
    const char *kindKey;        // the kind's key, in the kind table and in the item
    const char *itemName;       // the item's copy of the kind's name
    bool hasTerm;               // items carry a term in days
    ds::DataSet *templates(TDM1 &dm) const { return hasTerm ? dm.QbListWork : dm.QbListDoc; }
    ds::DataSet *items(TDM1 &dm) const { return hasTerm ? dm.TbListWorkLnk : dm.TbListDocLnk; }
    ds::DataSet *kinds(TDM2 &dm) const { return hasTerm ? dm.TbTypeWork : dm.TbTypeBlank; }
};

const Twin &twin(TemplateSet set)
{
    static const Twin docs{"TListDoc", "TNewDoc", "TListDocLnk",
                           QStringLiteral("Шаблони документів"),
                           QStringLiteral("Створення шаблону документів"),
                           QStringLiteral("Зміна шаблону документів"),
                           QStringLiteral("Вы впевнені, що бажаєте видалити шалон документів - "),
                           "ID_ListDoc", SimpleListKind::TypeBlank, "ID_TypeBlank", "NameBlank", false};
    static const Twin works{"TListWork", "TNewWork", "TListWorkLnk",
                            QStringLiteral("Шаблони графіку робіт"),
                            QStringLiteral("Створення шаблону графіка робіт"),
                            QStringLiteral("Зміна шаблону графіка робіт"),
                            QStringLiteral("Вы впевнені, що бажаєте видалити шалон графіку робіт - "),
                            "ID_ListWork", SimpleListKind::TypeWork, "ID_TypeWork", "NameWork", true};
    return set == TemplateSet::Works ? works : docs;
}

int index(TemplateSet set)
{
    return set == TemplateSet::Works ? 1 : 0;
}

// A list opened over another modal window (the agreement editor, the template list) becomes its
// child, so that the window manager stacks the caller under the list, not behind the main window.
ListForm *shownOver(ListForm *list, QWidget *caller)
{
    if (caller && list->parentWidget() != caller)
        list->setParent(caller, list->windowFlags());
    return list;
}

// The template editor: the stamps in a pale strip at the top, subject, kind of person and name.
class TNewTemplateSet : public CatalogEditor {
public:
    TNewTemplateSet(const EditorDescriptor &d, QWidget *parent) : CatalogEditor(d, parent)
    {
        // The data module stamps both dates; the strip only shows them.
        for (const char *field : {"Created", "Edited"}) {
            QLineEdit *stamp = box(QLatin1String(field));
            stamp->setFrame(false);
            tint(stamp, "#F4F1E6");
        }
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        boxLayout()->addRow(line);
        TDM2 &dm2 = *DM2();
        QWidget *subject = addLookup(QStringLiteral("ID_TypeAgreement"), QStringLiteral("Предмет договору"),
                                     *dm2.TbTypeAgreement, QStringLiteral("ID_TypeAgreement"), QStringLiteral("Name"));
        addLookup(QStringLiteral("ID_TypeUser"), QStringLiteral("Особа"), *dm2.TbTypeUser, QStringLiteral("ID_TypeUser"),
                  QStringLiteral("Name"));
        addMemo(QStringLiteral("Name"), QStringLiteral("Назва"), 70);
        setFirstFocus(subject);
        setMinimumWidth(480);
    }
};

// TListDoc / TListWork: "Документи" opens the items of the current template; a double-click
// chooses only for a caller that selects, and opens the items otherwise.
class TListTemplateSet : public ListForm {
public:
    TListTemplateSet(const ListDescriptor &d, TemplateSet set, QWidget *parent) : ListForm(d, parent), m_set(set)
    {
        m_items = new QAction(QStringLiteral("Документи"), this);   // ToolButton2
        m_items->setToolTip(QStringLiteral("Документи"));
        m_items->setObjectName(QStringLiteral("ToolButton2"));
        toolBar()->addAction(m_items);
        connect(m_items, &QAction::triggered, this, [this] { ToolButton2Click(); });
        changeAction()->setToolTip(QStringLiteral("Знінити"));
        // The context menu names the same command with its own caption.
        auto *menuChange = new QAction(QStringLiteral("Змінмити"), this);
        menuChange->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        menuChange->setShortcutContext(Qt::WidgetShortcut);
        contextMenu()->insertAction(changeAction(), menuChange);
        contextMenu()->removeAction(changeAction());
        connect(menuChange, &QAction::triggered, this, &ListForm::changeRow);
        // The grid's own double-click chooses; this list decides by mode and answers on an empty
        // grid too, so it takes the double-click from the viewport.
        disconnect(grid(), &QAbstractItemView::doubleClicked, this, nullptr);
        grid()->viewport()->installEventFilter(this);
    }

    QAction *itemsAction() const { return m_items; }

    void ToolButton2Click()
    {
        if (!hasRows())
            return;
        shownOver(TemplateSetItemList(m_set), this)->exec();
    }

    void DBGrid1DblClick()
    {
        if (!hasRows())
            createRow();
        else if (openMode() == QLatin1String(formmode::Select))
            chooseRow();
        else
            ToolButton2Click();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == grid()->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            DBGrid1DblClick();
            return true;
        }
        return ListForm::eventFilter(watched, event);
    }

private:
    TemplateSet m_set;
    QAction *m_items = nullptr;
};

// TListDocLnk / TListWorkLnk: no editor; an item is made or changed by choosing its kind, and
// its cells (the term in days among them) are typed into the grid.
class TListTemplateItems : public ListForm {
public:
    TListTemplateItems(const ListDescriptor &d, TemplateSet set, QWidget *parent) : ListForm(d, parent), m_set(set)
    {
        auto *strip = new QWidget(this);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(6, 3, 6, 3);
        row->addWidget(new QLabel(QStringLiteral("Список"), strip));
        m_name = new QLineEdit(strip);
        m_name->setObjectName(QStringLiteral("edListName"));
        m_name->setReadOnly(true);
        row->addWidget(m_name, 1);
        addHeaderWidget(strip);

        grid()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                | QAbstractItemView::SelectedClicked);
        grid()->setSelectionBehavior(QAbstractItemView::SelectItems);
        for (QAction *a : {createAction(), changeAction(), deleteAction()})
            disconnect(a, &QAction::triggered, this, nullptr);
        connect(createAction(), &QAction::triggered, this, [this] { ToolButton3Click(); });
        connect(changeAction(), &QAction::triggered, this, [this] { ToolButton26Click(); });
        connect(deleteAction(), &QAction::triggered, this, [this] { ToolButton1Click(); });
    }

    int exec() override
    {
        ds::DataSet *templates = twin(m_set).templates(*DM1());
        m_name->setText(templates->isActive() && !templates->isEmpty()
                            ? templates->fieldByName(QStringLiteral("Name")).asString()
                            : QString());
        if (!hasRows())
            ToolButton3Click();
        return ListForm::exec();
    }

    void ToolButton3Click()
    {
        if (!chooseKind(false))
            return;
        store([](ds::DataSet &items) { items.append(); });
    }

    void ToolButton26Click()
    {
        if (!hasRows() || !chooseKind(true))
            return;
        store([](ds::DataSet &items) { items.edit(); });
    }

    void ToolButton1Click()
    {
        if (!hasRows())
            return;
        try {
            descriptor().dataSet->remove();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

private:
    // The kind list in mode "Select", on the current item's kind when changing one.
    bool chooseKind(bool onCurrent)
    {
        const Twin &t = twin(m_set);
        ds::DataSet &kinds = *t.kinds(*DM2());
        ListForm *list = SimpleList(t.kindList, g_owner);
        try {
            if (onCurrent)
                kinds.locate(QLatin1String(t.kindKey), descriptor().dataSet->fieldByName(QLatin1String(t.kindKey)).value());
        } catch (...) {
            ui::showCurrentException(this);
            return false;
        }
        list->setHint(QLatin1String(formmode::Select));
        list->exec();
        return list->hint() == QLatin1String(formmode::Ok);
    }

    // Writes the chosen kind and its name into a new or the current item and stores it; an item
    // that cannot be stored is dropped again, with the message.
    void store(const std::function<void(ds::DataSet &)> &start)
    {
        const Twin &t = twin(m_set);
        ds::DataSet &items = *descriptor().dataSet;
        ds::DataSet &kinds = *t.kinds(*DM2());
        try {
            start(items);
            items.fieldByName(QLatin1String(t.kindKey)).setValue(kinds.fieldByName(QLatin1String(t.kindKey)).value());
            items.fieldByName(QLatin1String(t.itemName)).setValue(kinds.fieldByName(QStringLiteral("Name")).value());
            items.post();
        } catch (...) {
            if (items.isEditing())
                items.cancel();
            ui::showCurrentException(this);
        }
    }

    TemplateSet m_set;
    QLineEdit *m_name = nullptr;
};

}  // namespace

ListForm *TemplateSetList(TemplateSet set, QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    QPointer<ListForm> &list = g_lists[index(set)];
    if (!list) {
        const Twin &t = twin(set);
        ds::DataSet *templates = t.templates(*DM1());
        ListDescriptor l = CatalogListDescriptor(templates, t.caption,
                                                 {ds::GridColumn(QLatin1String(t.key), QStringLiteral("Код"), 60),
                                                  ds::GridColumn(QStringLiteral("Name"), QStringLiteral("Найменування"), 400)},
                                                 t.deleteQuestion);
        l.closeRule = ListCloseRule::CancelUnlessOkOrSelected;
        EditorDescriptor e = CatalogEditorDescriptor(templates, t.createCaption, t.changeCaption);
        const QString message =
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Предмет договору\", \"Особа\" та \"Назва\" !");
        e.required = {{QStringLiteral("ID_TypeAgreement"), message},
                      {QStringLiteral("ID_TypeUser"), message},
                      {QStringLiteral("Name"), message}};
        const QString editorName = QLatin1String(t.editorName);
        l.createEditor = [e, editorName](QWidget *p) -> EditorForm * {
            auto *editor = new TNewTemplateSet(e, p);
            editor->setObjectName(editorName);
            return editor;
        };
        list = new TListTemplateSet(l, set, parent);
        list->setObjectName(QLatin1String(t.listName));
        list->resize(560, 420);
    }
    return list;
}

ListForm *TemplateSetItemList(TemplateSet set, QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    QPointer<ListForm> &list = g_items[index(set)];
    if (!list) {
        const Twin &t = twin(set);
        QList<ds::GridColumn> columns{ds::GridColumn(QStringLiteral("Number"), QStringLiteral("Номер"), 60)};
        if (t.hasTerm)
            columns.append(ds::GridColumn(QStringLiteral("Termin"), QStringLiteral("Строк, діб"), 80));
        columns.append(ds::GridColumn(QLatin1String(t.itemName), QStringLiteral("Найменування"), 400));
        for (ds::GridColumn &c : columns)
            c.editable = true;
        ListDescriptor l = CatalogListDescriptor(t.items(*DM1()), QStringLiteral("Перелік документів"), columns, QString());
        l.doubleClickRule = DoubleClickRule::Choose;
        l.closeRule = ListCloseRule::CancelUnlessOkOrSelected;
        list = new TListTemplateItems(l, set, parent);
        list->setObjectName(QLatin1String(t.itemsName));
        list->resize(600, 420);
    }
    return list;
}

void DestroyTemplateSetLists()
{
    // The items lists may be children of the template lists: they go first.
    for (QPointer<ListForm> *p : {&g_items[0], &g_items[1], &g_lists[0], &g_lists[1]}) {
        delete p->data();
        *p = nullptr;
    }
}

void OpenTemplateSetList(TemplateSet set, QWidget *owner)
{
    ListForm *list = shownOver(TemplateSetList(set, owner), owner);
    list->setHint(QLatin1String(formmode::Edit));
    list->exec();
}

bool ChooseTemplateSet(TemplateSet set, QWidget *owner)
{
    ListForm *list = shownOver(TemplateSetList(set, owner), owner);
    list->setHint(QLatin1String(formmode::Select));
    list->exec();
    return list->hint() == QLatin1String(formmode::Ok);
}
