/*
 * Builds the three price-catalog lists over DM4's tables: collections, sections and sub-sections.
 * Each list is made on first call and parented to the first owner given. Two nested walks run over
 * them. RunCatalogDrillDown lets the user browse a collection, a section and up to three levels of
 * sub-sections; RunCatalogPicker walks the same path and hands each chosen section to a callback.
 * Both call TDM4::ShowSubSections to refill TbServiceLnk for a parent key before the sub-section
 * list is shown, so one list serves every level.
 */
#include "directories/CatalogLists.h"

#include <QAction>
#include <QLayout>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>

#include "data/catalog/CatalogModule.h"
#include "dataset/DataSet.h"
#include "directories/CatalogEditor.h"
#include "directories/ListForm.h"
#include "directories/SrvDetailLists.h"
#include "ui/MessageBoxes.h"

namespace {

// QPointer reads null once a list is deleted, for instance with its parent, so the next call
// builds it again.
QPointer<ListForm> g_service, g_serviceLst, g_serviceLnk;
QPointer<QWidget> g_owner;
const QString kSectionCaptionNew = QStringLiteral("Створення разділу у сборнику цін");
const QString kSectionCaptionEdit = QStringLiteral("Зміна разділу у сборнику цін");
const QString kNameRequired = QStringLiteral("Перед збереженням необхідно заповнити поле \"Найменування\" !");

QWidget *ownerOf(QWidget *owner)
{
    // The first non-null owner is kept: ServiceList(w) followed by ServiceLstList(nullptr) parents
    // both lists to w.
    if (owner && !g_owner)
        g_owner = owner;
    return owner ? owner : g_owner.data();
}

// The section editors: number, item, name and note; the sub-section one adds its price-table
// label and kind.
EditorForm *sectionEditor(const EditorDescriptor &base, bool subSection, QWidget *parent)
{
    // Works on a copy so `base` stays the same for the next editor; the stamp boxes from `base`
    // stay first.
    EditorDescriptor e = base;
    e.boxes += {{QStringLiteral("Number"), QStringLiteral("Номер"), {}, false},
                {QStringLiteral("Small"), QStringLiteral("Пункт"), {}, false}};
    if (subSection)
        e.boxes.append({QStringLiteral("Table"), QStringLiteral("Таблиця"), {}, false});
    // Replaces the required list instead of adding to it, so only the name must be filled.
    e.required = {{QStringLiteral("Name"), kNameRequired}};
    auto *editor = new CatalogEditor(e, parent);
    editor->addMemo(QStringLiteral("Name"), QStringLiteral("Найменування"));
    editor->addMemo(QStringLiteral("Note"), QStringLiteral("Коментарі"), 90);
    if (subSection)
        editor->addRadioGroup(QStringLiteral("ID_ServiceType"), QString(),
                              {{QStringLiteral("сума для розділу"), 0}, {QStringLiteral("відсоток до кошторису"), 1}}, 2);
    // The dialog opens with the cursor in the number box.
    editor->setFirstFocus(editor->box(QStringLiteral("Number")));
    editor->setObjectName(subSection ? QStringLiteral("TNewServiceLnk") : QStringLiteral("TNewServiceLst"));
    editor->setMinimumWidth(480);
    return editor;
}

// Shows one list in mode "Select" (unless `keepMode`) and answers whether it answered "Ok".
bool choose(ListForm *list, bool keepMode = false)
{
    // With keepMode the hint the list already holds is left, so its double-click follows that
    // mode.
    if (!keepMode)
        list->setHint(QLatin1String(formmode::Select));
    list->exec();
    // True only for "Ok"; CatalogListDescriptor turns every other answer into "Cancel".
    return list->hint() == QLatin1String(formmode::Ok);
}

bool showSubSections(TDM4 &dm4, const QVariant &parent, bool keepMode = false)
{
    // A failed refill is shown to the user and counted as a cancel, which ends the walk's current
    // level.
    try {
        dm4.ShowSubSections(parent);
    } catch (...) {
        ui::showCurrentException(g_owner);
        return false;
    }
    return choose(ServiceLnkList(), keepMode);
}

// Both TbServiceLst and TbServiceLnk carry ID_ServiceList, so this helper serves either.
QVariant currentSection(ds::DataSet *set)
{
    return set->fieldByName(QStringLiteral("ID_ServiceList")).value();
}

}  // namespace

// Replaces the list's grid with a vertical splitter holding the grid and a read-only memo, sized 3
// to 1. The memo shows `field` of the current row.
QPlainTextEdit *AttachNoteMemo(ListForm *list, ds::DataSet *set, const QString &field)
{
    auto *splitter = new QSplitter(Qt::Vertical, list);
    auto *memo = new QPlainTextEdit(splitter);
    memo->setObjectName(QStringLiteral("NoteMemo"));
    memo->setReadOnly(true);
    QLayoutItem *old = list->layout()->replaceWidget(list->grid(), splitter);
    // replaceWidget hands back the old layout item for the caller to free; the grid itself
    // survives and moves into the splitter.
    delete old;
    splitter->addWidget(list->grid());
    splitter->addWidget(memo);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    const auto follow = [memo, set, field] {
        // A closed or empty data set shows empty text instead of reading a field.
        memo->setPlainText(set->isActive() && !set->isEmpty() ? set->fieldByName(field).asString() : QString());
    };
    // Moving, editing and reloading each refresh the memo. The memo is the context, so these
    // connections end when it is destroyed.
    QObject::connect(set, &ds::DataSet::currentChanged, memo, follow);
    QObject::connect(set, &ds::DataSet::recordChanged, memo, follow);
    QObject::connect(set, &ds::DataSet::rowsReset, memo, follow);
    // Fills the memo at once for the row current now.
    follow();
    return memo;
}

ListForm *ServiceList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_service) {
        TDM4 *dm = DM4();
        ListDescriptor l = CatalogListDescriptor(dm->TbService, QStringLiteral("Список збірників цін"),
                                       {{QStringLiteral("Date"), QStringLiteral("Дата"), 90},
                                        {QStringLiteral("Name"), QStringLiteral("Найменування"), 380}},
                                       QStringLiteral("Ви впевнені, що бажаєте видалити сбірник цін - "));
        l.chooseHint = kCatalogChooseHint;
        const EditorDescriptor base =
            CatalogEditorDescriptor(dm->TbService, QStringLiteral("Створення збірника цін"), QStringLiteral("Зміна збірника цін"));
        // The collection editor appends a date box after the stamps, and both the date and the
        // name are required.
        l.createEditor = [base](QWidget *p) -> EditorForm * {
            EditorDescriptor e = base;
            e.boxes.append({QStringLiteral("Date"), QStringLiteral("Дата збірника"), {}, false});
            const QString message = QStringLiteral("Перед збереженням необхідно заповнити поля \"Дата збірника\" та \"Найменування\" !");
            e.required = {{QStringLiteral("Date"), message}, {QStringLiteral("Name"), message}};
            auto *editor = new CatalogEditor(e, p);
            editor->addMemo(QStringLiteral("Name"), QStringLiteral("Найменування"));
            editor->setFirstFocus(editor->box(QStringLiteral("Date")));
            editor->setObjectName(QStringLiteral("TNewService"));
            editor->setMinimumWidth(460);
            return editor;
        };
        g_service = new ListForm(l, parent);
        g_service->setObjectName(QStringLiteral("TListService"));
        g_service->resize(560, 420);
    }
    return g_service;
}

ListForm *ServiceLstList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_serviceLst) {
        TDM4 *dm = DM4();
        ListDescriptor l = CatalogListDescriptor(dm->TbServiceLst, QStringLiteral("Список розділів збірника цін"),
                                       {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                                        {QStringLiteral("Name"), QStringLiteral("Найменування"), 420}},
                                       QStringLiteral("Ви впевнені, що бажаєте видалити збірник цін - "));
        l.chooseHint = kCatalogChooseHint;
        const EditorDescriptor base = CatalogEditorDescriptor(dm->TbServiceLst, kSectionCaptionNew, kSectionCaptionEdit);
        l.createEditor = [base](QWidget *p) { return sectionEditor(base, false, p); };
        g_serviceLst = new ListForm(l, parent);
        g_serviceLst->setObjectName(QStringLiteral("TListServiceLst"));
        AttachNoteMemo(g_serviceLst, dm->TbServiceLst, QStringLiteral("Note"));
        g_serviceLst->resize(600, 480);
    }
    return g_serviceLst;
}

ListForm *ServiceLnkList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_serviceLnk) {
        TDM4 *dm = DM4();
        ListDescriptor l = CatalogListDescriptor(dm->TbServiceLnk, QStringLiteral("Список підрозділів збірнику цін"),
                                       {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                                        {QStringLiteral("Name"), QStringLiteral("Найменування"), 420}},
                                       QStringLiteral("Ви впевнені, що бажаєте видалити збірник цін - "));
        l.chooseHint = kCatalogChooseHint;
        const EditorDescriptor base = CatalogEditorDescriptor(dm->TbServiceLnk, kSectionCaptionNew, kSectionCaptionEdit);
        l.createEditor = [base](QWidget *p) { return sectionEditor(base, true, p); };
        ListForm *list = new ListForm(l, parent);
        g_serviceLnk = list;
        list->setObjectName(QStringLiteral("TListServiceLnk"));
        AttachNoteMemo(list, dm->TbServiceLnk, QStringLiteral("Note"));
        list->toolBar()->addSeparator();
        // Adds a toolbar action that opens one detail list from SrvDetailLists for the current
        // sub-section. The action does nothing on an empty list, and the detail list gets an empty
        // hint rather than whatever it last held.
        const auto button = [list](const char *name, const QString &text, ListForm *(*open)(QWidget *)) {
            QAction *a = list->toolBar()->addAction(text);
            a->setObjectName(QLatin1String(name));
            a->setToolTip(text);
            // The list is the context, so the action's handler goes with the list.
            QObject::connect(a, &QAction::triggered, list, [list, open] {
                if (!list->hasRows())
                    return;
                ListForm *detail = open(list);
                detail->setHint(QString());
                detail->exec();
            });
        };
        button("ToolButton8", QStringLiteral("Категорії"), &SrvCatList);
        button("ToolButton6", QStringLiteral("Параметри"), &SrvParamList);
        button("ToolButton5", QStringLiteral("Таблиця значень"), &SrvTableList);
        button("ToolButton9", QStringLiteral("Примітки"), &SrvNoteList);
        list->resize(860, 480);
    }
    return g_serviceLnk;
}

void DestroyCatalogLists()
{
    DestroySrvDetailLists();
    // Detail lists go first, then the sub-section, section and collection lists; each pointer is
    // cleared so the next call builds the list anew.
    for (QPointer<ListForm> *p : {&g_serviceLnk, &g_serviceLst, &g_service}) {
        delete p->data();
        *p = nullptr;
    }
}

void RunCatalogDrillDown(QWidget *owner)
{
    TDM4 *dm = DM4();
    // Without DM4 there is nothing to walk.
    if (!dm)
        return;
    ListForm *collections = ServiceList(owner);
    ListForm *sections = ServiceLstList(owner);
    // Built now with `owner`, so the later ServiceLnkList() calls without an owner find it already
    // made.
    ServiceLnkList(owner);
    // "Ok" on a collection opens its sections; cancelling sections returns here, and cancelling
    // here ends the walk.
    while (choose(collections)) {
        while (choose(sections)) {
            const QVariant top = currentSection(dm->TbServiceLst);
            // One pass per round: the first level, then two more; the third keeps the mode the
            // second left ("Ok"), so a double-click there edits.
            while (showSubSections(*dm, top)) {
                // A cancel at the second level goes back to the section list.
                if (!showSubSections(*dm, currentSection(dm->TbServiceLnk)))
                    break;
                // Its answer is ignored: either way the loop shows the top section's first level
                // again.
                showSubSections(*dm, currentSection(dm->TbServiceLnk), true);
            }
        }
    }
}

void RunCatalogPicker(QWidget *owner,
                      const std::function<void(const QString &name, const QVariant &id, const QVariant &type)> &add)
{
    TDM4 *dm = DM4();
    if (!dm)
        return;
    ListForm *collections = ServiceList(owner);
    ListForm *sections = ServiceLstList(owner);
    ListForm *subs = ServiceLnkList(owner);
    // The name, key and kind of one catalog row, as passed to `add`.
    struct Section {
        QString name;
        QVariant id, type;
    };
    const auto current = [](ds::DataSet *set) {
        return Section{set->fieldByName(QStringLiteral("Name")).asString(), set->fieldByName(QStringLiteral("ID_ServiceList")).value(),
                       set->fieldByName(QStringLiteral("ID_ServiceType")).value()};
    };
    // Refills TbServiceLnk with the children of `parent` and answers whether there are any.
    const auto open = [dm](const QVariant &parent) {
        dm->ShowSubSections(parent);
        return !dm->TbServiceLnk->isEmpty();
    };
    while (choose(collections)) {
        while (choose(sections)) {
            const Section s0 = current(dm->TbServiceLst);
            for (;;) {
                // A top section without sub-sections is added itself, and the user goes back to
                // the section list.
                if (!open(s0.id)) {
                    add(s0.name, s0.id, s0.type);
                    break;
                }
                // Down to three levels: a section without sub-sections is added, and the
                // sub-sections of the top section are shown again.
                Section chosen{};
                bool cancelled = false;
                // At levels 1 and 2 a choice that has children opens them and the loop goes one
                // level deeper; at level 3 the choice is taken as it is. For example, a level-1
                // row with children, then a level-2 row without children, ends with the level-2
                // row chosen.
                for (int level = 1; level <= 3; ++level) {
                    if (!choose(subs)) {
                        cancelled = true;
                        break;
                    }
                    chosen = current(dm->TbServiceLnk);
                    if (level == 3 || !dm->HasSubSections(chosen.id))
                        break;
                    open(chosen.id);
                }
                // A cancel at any level adds nothing and returns to the section list.
                if (cancelled)
                    break;
                // After adding, the loop refills the top section's sub-sections so another can be
                // picked.
                add(chosen.name, chosen.id, chosen.type);
            }
        }
    }
}
