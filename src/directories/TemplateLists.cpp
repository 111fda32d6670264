/*
 * Builds the estimate-template list and its item list over TDM4 data sets on first use and keeps
 * them in guarded pointers, so later calls reuse the same forms until DestroyTemplateLists deletes
 * them. The template list uses a plain CatalogEditor. The item list uses TNewSrvLnk, whose section
 * list is reloaded from TbServiceList whenever the item's collection is read or changed. Its check
 * refuses an item without a collection or a section, and otherwise fills the item's name and type
 * from that section. RunEstimateTemplates alternates between the two lists until the template list
 * ends without Ok.
 */
#include "directories/TemplateLists.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>

#include "data/catalog/CatalogModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/CatalogEditor.h"
#include "directories/ListForm.h"
#include "ui/MessageBoxes.h"

namespace {

// QPointer turns null when its form is deleted, so the getters below rebuild a deleted form
// instead of using a dangling pointer.
QPointer<ListForm> g_templates, g_items;
QPointer<QWidget> g_owner;

// The first non-null owner is remembered. A later call without an owner gets that one, which is
// still null if no owner has been given yet or it has been deleted.
QWidget *ownerOf(QWidget *owner)
{
    if (owner && !g_owner)
        g_owner = owner;
    return owner ? owner : g_owner.data();
}

// An item of a template: a collection and one of its sections.
class TNewSrvLnk : public CatalogEditor {
public:
    TNewSrvLnk(const EditorDescriptor &d, QWidget *parent) : CatalogEditor(d, parent)
    {
        TDM4 *dm = DM4();
        ds::DataSet &item = *d.dataSet;
        addMemo(QStringLiteral("Name"), QStringLiteral("Найменування"));
        addMemo(QStringLiteral("Note"), QStringLiteral("Коментарі"));
        m_collection = addLookup(QStringLiteral("ID_Service"), QStringLiteral("Збірник"), *dm->TbService,
                                 QStringLiteral("ID_Service"), QStringLiteral("Name"));
        m_sections = new QListWidget(this);
        m_sections->setObjectName(QStringLiteral("ID_ServiceList"));
        m_sections->setMinimumHeight(220);
        binders()->lookupList(m_sections, item, QStringLiteral("ID_ServiceList"), *dm->TbServiceList,
                              QStringLiteral("ID_ServiceList"), QStringLiteral("Name"));
        boxLayout()->addRow(new QLabel(QStringLiteral("Параметр"), this), m_sections);
        saveButton()->setText(QStringLiteral("Сохранить"));
        cancelButton()->setText(QStringLiteral("Отменить"));
        setFirstFocus(box(QStringLiteral("Number")));
        // Choosing a collection in the combo reloads the sections for it.
        connect(m_collection, qOverload<int>(&QComboBox::activated), this, [this] { DBLookupComboBox1Click(); });
    }

    // If reading ID_Service throws, the message is shown and the editor still opens with whatever
    // sections were loaded.
    int exec() override
    {
        // The sections of the item's own collection (of collection 1 for an item without one).
        try {
            const QVariant collection = descriptor().dataSet->fieldByName(QStringLiteral("ID_Service")).value();
            openSections(collection.isNull() ? QVariant(1) : collection);
        } catch (...) {
            ui::showCurrentException(this);
        }
        return CatalogEditor::exec();
    }

    void done(int result) override
    {
        // TbServiceList is closed once the editor finishes, on save or cancel alike, so it does
        // not stay filtered by this item's collection.
        CatalogEditor::done(result);
        DM4()->TbServiceList->close();
    }

    void DBLookupComboBox1Click()
    {
        try {
            // The combo's choice is first written into the data set, so the field read next holds
            // the new collection, not the previous one.
            binders()->commitEditors();
            openSections(descriptor().dataSet->fieldByName(QStringLiteral("ID_Service")).value());
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

private:
    // The set is closed before its ID_Service parameter changes and is reopened after it. The
    // binders then refresh so the section list shows the new rows.
    void openSections(const QVariant &collection)
    {
        ds::DataSet &sections = *DM4()->TbServiceList;
        sections.close();
        sections.setParam(QStringLiteral("ID_Service"), collection);
        sections.open();
        binders()->refresh();
    }

    QComboBox *m_collection = nullptr;
    QListWidget *m_sections = nullptr;
};

}  // namespace

ListForm *EstimateTemplateList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_templates) {
        ds::DataSet *set = DM4()->TbListService;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Шаблони кошторисів"),
                                        {{QStringLiteral("Name"), QStringLiteral("Найменування"), 420}},
                                        QStringLiteral("Ви впевнені, що бажаєте видалити шаблон кошторису - "));
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нового шаблону кошториса"),
                                            QStringLiteral("Зміна шаблону кошториса"));
        e.boxes.append({QStringLiteral("Name"), QStringLiteral("Найменування"), {}, false});
        e.required = {{QStringLiteral("Name"), QStringLiteral("Перед збереженням необхідно заповнити поле \"Найменування\" !")}};
        // The lambda holds its own copy of e, so every editor made later starts from the
        // descriptor as it stands here.
        l.createEditor = [e](QWidget *p) -> EditorForm * {
            auto *editor = new CatalogEditor(e, p);
            editor->addMemo(QStringLiteral("Note"), QStringLiteral("Коментарі"), 90);
            editor->setFirstFocus(editor->box(QStringLiteral("Name")));
            editor->setObjectName(QStringLiteral("TNewSrv"));
            editor->setMinimumWidth(460);
            return editor;
        };
        g_templates = new ListForm(l, parent);
        g_templates->setObjectName(QStringLiteral("TListSrv"));
        g_templates->chooseAction()->setToolTip(QStringLiteral("Обрати запис"));
        g_templates->resize(520, 420);
    }
    return g_templates;
}

ListForm *EstimateTemplateItemList(QWidget *owner)
{
    QWidget *parent = ownerOf(owner);
    if (!g_items) {
        TDM4 *dm = DM4();
        ds::DataSet *set = dm->TbListServiceLnk;
        ListDescriptor l = CatalogListDescriptor(set, QStringLiteral("Список параметрів для шаблону кошторисів"),
                                        {{QStringLiteral("Number"), QStringLiteral("Номер"), 60},
                                         {QStringLiteral("Name"), QStringLiteral("Найменування"), 420}},
                                        QStringLiteral("Ви впевнені, що бажаєте видалити запис - "));
        EditorDescriptor e = CatalogEditorDescriptor(set, QStringLiteral("Створення нового параметру для шаблону"),
                                            QStringLiteral("Зміна параметру для шаблону"));
        e.boxes.append({QStringLiteral("Number"), QStringLiteral("Номер"), {}, false});
        // The tests run in order and the first failure wins. For example, with ID_Service 3 and
        // ID_ServiceList 0, the refusal points at ID_ServiceList. The check writes into the record
        // being saved: a blank Name takes the section's name, or an empty string when the lookup
        // finds none.
        e.check = [set, dm](const ds::DataSet &) -> RecordRefusal {
            const auto zero = [set](const char *f) { return set->fieldByName(QLatin1String(f)).asInteger() == 0; };
            const QString message = QStringLiteral("Перед збереженням необхідно запонити поля \"Збірник\" та \"Параметр\" !");
            if (zero("ID_Service"))
                return {message, QStringLiteral("ID_Service")};
            if (zero("ID_ServiceList"))
                return {message, QStringLiteral("ID_ServiceList")};
            const QVariant section = set->fieldByName(QStringLiteral("ID_ServiceList")).value();
            if (set->fieldByName(QStringLiteral("Name")).asString().trimmed().isEmpty()) {
                const QVariant name = dm->TbServiceList->lookup(QStringLiteral("ID_ServiceList"), section, QStringLiteral("Name"));
                set->fieldByName(QStringLiteral("Name")).setValue(name.isValid() ? name.toString() : QString());
            }
            // ID_ServiceType is copied only when TsServiceLst finds the section; otherwise the
            // item keeps its current type.
            if (dm->TsServiceLst->locate(QStringLiteral("ID_ServiceList"), section))
                set->fieldByName(QStringLiteral("ID_ServiceType"))
                    .setValue(dm->TsServiceLst->fieldByName(QStringLiteral("ID_ServiceType")).value());
            return {};
        };
        l.createEditor = [e](QWidget *p) -> EditorForm * {
            auto *editor = new TNewSrvLnk(e, p);
            editor->setObjectName(QStringLiteral("TNewSrvLnk"));
            editor->setMinimumWidth(560);
            return editor;
        };
        g_items = new ListForm(l, parent);
        g_items->setObjectName(QStringLiteral("TListSrvLnk"));
        g_items->chooseAction()->setToolTip(QStringLiteral("Вибір запису"));
        g_items->resize(560, 420);
    }
    return g_items;
}

void DestroyTemplateLists()
{
    // Items go before templates. Deleting an already-null pointer does nothing, and each pointer
    // is reset so the next getter call builds a new form.
    for (QPointer<ListForm> *p : {&g_items, &g_templates}) {
        delete p->data();
        *p = nullptr;
    }
}

void RunEstimateTemplates(QWidget *owner)
{
    // Without the data module, neither list is made.
    if (!DM4())
        return;
    ListForm *templates = EstimateTemplateList(owner);
    ListForm *items = EstimateTemplateItemList(owner);
    // The hint is set to Select before every run because exec leaves the closing result in it.
    // Only the template list's result ends the loop; the item list's result is not read.
    for (;;) {
        templates->setHint(QLatin1String(formmode::Select));
        templates->exec();
        if (templates->hint() != QLatin1String(formmode::Ok))
            return;
        items->setHint(QLatin1String(formmode::Select));
        items->exec();
    }
}
