/*
 * Builds the land-use kinds list over TDM2.TbUses and the target-use list over TDM2.TbTypeUses on
 * first request, and keeps them in guarded pointers until DestroyUsesLists deletes them. Each list
 * gets a ListDescriptor from listOf and an editor factory whose EditorDescriptor comes from
 * editorOf. The kind editor TNewUses shows the kind's links in TbUsesLnk and adds a link by
 * opening TypeUsesList in its own modal loop, then copying the key of the row left current in
 * TbTypeUses. Because TNewUses reaches the target-use list itself, the first owner ever given is
 * remembered in g_owner and used as the parent for later windows. TNewTypeUses requeries
 * TsTypeUses and refreshes TbUsesLnk after a save, so the link texts follow the change.
 */
#include "directories/UsesLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"

namespace {

// Held by QPointer: if a parent deletes one of these windows, the pointer turns null and the next
// factory call builds the window again.
QPointer<ListForm> g_uses;
QPointer<ListForm> g_typeUses;
// The first non-null owner passed to either factory. It is the parent for a list made without an
// owner, and TNewUses passes it when it opens the target-use list. DestroyUsesLists does not clear
// it.
QPointer<QWidget> g_owner;
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::Lists;

// A land-use kind with the target uses it covers. Adding the first target use to a new kind
// stores the kind first, so that the links have a kind to name.
class TNewUses : public EditorForm {
public:
    TNewUses(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        TDM2 *dm = DM2();
        // The code box gets a flat grey look, set apart from the name box the user types into.
        QLineEdit *code = box(QStringLiteral("ID_Uses"));
        code->setFrame(false);
        QPalette grey = code->palette();
        grey.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
        code->setPalette(grey);

        auto *links = new QWidget(this);
        auto *row = new QHBoxLayout(links);
        row->setContentsMargins(0, 0, 0, 0);
        m_links = new QTableView(links);
        m_links->setObjectName(QStringLiteral("DBGrid1"));
        // The grid shows TbUsesLnk through a one-column model on NameUses. Model errors come up as
        // error boxes over this editor.
        auto *model = new ds::DataSetModel(dm->TbUsesLnk, m_links);
        model->setColumns({{QStringLiteral("NameUses"), QStringLiteral("Використання"), 360}});
        model->setErrorHandler([this](const QString &message) { ui::showError(message, this); });
        new ds::DataSetView(m_links, model);
        // Links are never edited in the grid. They change only through the "+" and "-" buttons or
        // the Insert key.
        m_links->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_links->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_links->horizontalHeader()->setStretchLastSection(true);
        row->addWidget(m_links, 1);
        auto *buttons = new QVBoxLayout;
        m_append = new QToolButton(links);
        m_append->setObjectName(QStringLiteral("sbAppend"));
        m_append->setText(QStringLiteral("+"));
        m_append->setToolTip(QStringLiteral("Створити"));
        m_delete = new QToolButton(links);
        m_delete->setObjectName(QStringLiteral("sbDelete"));
        m_delete->setText(QStringLiteral("-"));
        m_delete->setToolTip(QStringLiteral("Видалити"));
        buttons->addWidget(m_append);
        buttons->addWidget(m_delete);
        buttons->addStretch();
        row->addLayout(buttons);
        boxLayout()->addRow(new QLabel(QStringLiteral("Вид використання"), this));
        boxLayout()->addRow(links);
        // With WidgetShortcut context, Insert adds a link only while the grid has focus, so the
        // key is left alone in the other boxes.
        auto *insertKey = new QAction(m_links);
        insertKey->setShortcut(QKeySequence(Qt::Key_Insert));
        insertKey->setShortcutContext(Qt::WidgetShortcut);
        m_links->addAction(insertKey);
        connect(insertKey, &QAction::triggered, this, [this] { sbAppendClick(); });
        connect(m_append, &QToolButton::clicked, this, [this] { sbAppendClick(); });
        connect(m_delete, &QToolButton::clicked, this, [this] { sbDeleteClick(); });
    }

    // In mode New the delete button starts disabled; sbAppendClick enables it once the kind has
    // been stored.
    int exec() override
    {
        const bool isNew = hint() == QLatin1String(formmode::New);
        m_delete->setEnabled(!isNew);
        return EditorForm::exec();
    }

    void done(int result) override
    {
        // The kind was posted and read again: its links are read again with it.
        if (hint() == QLatin1String(formmode::Ok)) {
            ds::DataSet *links = DM2()->TbUsesLnk;
            try {
                links->close();
                links->open();
            } catch (...) {
                // The error is shown, but EditorForm::done still runs below, so the window closes
                // anyway.
                ui::showCurrentException(this);
            }
        }
        EditorForm::done(result);
    }

    // For a new kind, the typed text is committed first, an empty Name refuses, and the kind is
    // posted and put back in edit. The editor then switches to mode Edit with the change caption.
    // Only after that is the target-use list opened modally. Only an "Ok" answer adds a link,
    // taking the key of the TbTypeUses row the list left current.
    void sbAppendClick()
    {
        TDM2 *dm = DM2();
        ds::DataSet &kinds = *descriptor().dataSet;
        if (hint() == QLatin1String(formmode::New)) {
            try {
                binders()->commitEditors();
                if (!isFilled(kinds, QStringLiteral("Name"))) {
                    ui::refuseUnfilled(QStringLiteral("Прежде чем добавить вид использования необходимо заполнить поле \"Наименование\" !"),
                                       box(QStringLiteral("Name")), this);
                    return;
                }
                // Post then edit: the kind gets a stored row that links can name, and the editor
                // still holds an open row for the user's later changes.
                kinds.post();
                kinds.edit();
            } catch (...) {
                ui::showCurrentException(this);
                // A failed post returns here with the mode still New, so the next "+" tries again.
                return;
            }
            setHint(QLatin1String(formmode::Edit));
            setWindowTitle(descriptor().changeCaption);
            m_delete->setEnabled(true);
        }
        // The target-use list is a child of the first owner, not of this editor, and it is the
        // same window the lists menu uses.
        ListForm *targets = TypeUsesList(g_owner);
        targets->exec();
        // Closing or cancelling the list adds nothing.
        if (targets->hint() != QLatin1String(formmode::Ok))
            return;
        ds::DataSet &links = *dm->TbUsesLnk;
        try {
            links.append();
            links.fieldByName(QStringLiteral("ID_TypeUses"))
                .setValue(dm->TbTypeUses->fieldByName(QStringLiteral("ID_TypeUses")).value());
            links.post();
        } catch (...) {
            ui::showCurrentException(this);
            // After a failed post, the half-made link row is cancelled so that TbUsesLnk does not
            // stay in insert state.
            if (links.isEditing())
                links.cancel();
        }
    }

    // Nothing happens on an inactive or empty link table. Otherwise the user confirms a question
    // naming the link's NameUses. A delete that fails is shown and the row stays.
    void sbDeleteClick()
    {
        ds::DataSet &links = *DM2()->TbUsesLnk;
        if (!links.isActive() || links.isEmpty())
            return;
        if (ui::messageBox(QStringLiteral("Вы уверены, что хотите удалить вид использования ")
                               + links.fieldByName(QStringLiteral("NameUses")).asString() + QStringLiteral(" ?"),
                           ui::Icon::Question, ui::Buttons::OkCancel, {}, this)
            != ui::Answer::Ok)
            return;
        try {
            links.remove();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

private:
    // The grid of TbUsesLnk; m_delete's enabled state follows the mode, as described in exec and
    // sbAppendClick.
    QTableView *m_links = nullptr;
    QToolButton *m_append = nullptr;
    QToolButton *m_delete = nullptr;
};

// A target use; the link texts are computed from TsTypeUses, which is read again after a save.
class TNewTypeUses : public EditorForm {
public:
    using EditorForm::EditorForm;

    // After an "Ok" save, TsTypeUses is requeried and TbUsesLnk refreshed. Errors are shown, and
    // the window closes regardless.
    void done(int result) override
    {
        if (hint() == QLatin1String(formmode::Ok)) {
            try {
                DM2()->TsTypeUses->requery();
                DM2()->TbUsesLnk->refresh();
            } catch (...) {
                ui::showCurrentException(this);
            }
        }
        EditorForm::done(result);
    }
};

// The kinds list with the two sort buttons over its column titles.
class TListUses : public ListForm {
public:
    // The two checkable buttons share a QButtonGroup, which is exclusive by default, so only one
    // stays checked; the name button starts checked. Their widths, 60 and 300, are the widths
    // UsesList gives the Код and Найменування columns, so each button sits over its column.
    TListUses(const ListDescriptor &descriptor, QWidget *parent) : ListForm(descriptor, parent)
    {
        auto *strip = new QWidget(this);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *group = new QButtonGroup(this);
        const auto button = [&](const char *name, const QString &tip, const QString &text, int width) {
            auto *b = new QToolButton(strip);
            b->setObjectName(QLatin1String(name));
            b->setToolTip(tip);
            b->setText(text);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setFixedWidth(width);
            group->addButton(b);
            row->addWidget(b);
            return b;
        };
        QToolButton *byCode = button("sbSortCode", QStringLiteral("Сортировка по коду записи"), QStringLiteral("Код"), 60);
        QToolButton *byName = button("sbSortName", QStringLiteral("Сортировка по наименованию"),
                                     QStringLiteral("Найменування"), 300);
        row->addStretch();
        byName->setChecked(true);
        connect(byCode, &QToolButton::clicked, this, [this] { sortBy(QStringLiteral("ID_Uses")); });
        connect(byName, &QToolButton::clicked, this, [this] { sortBy(QStringLiteral("Name")); });
        addHeaderWidget(strip);
    }

private:
    // The order is the field name itself, ID_Uses or Name. A failed requery is shown as an error.
    void sortBy(const QString &order)
    {
        try {
            descriptor().dataSet->setOrder(order);
            descriptor().dataSet->requery();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }
};

// Shared settings of both lists. The delete question is the given text, then the row's Name, then
// " ?". For example, with a row named "Сад" the kinds list asks "Ви впевнені, що бажаєте видалити
// вид використання земель Сад ?".
ListDescriptor listOf(ds::DataSet *set, const QString &caption, const QList<ds::GridColumn> &columns,
                      const QString &question)
{
    ListDescriptor l;
    l.caption = caption;
    l.dataSet = set;
    l.columns = columns;
    l.showRule = ListShowRule::OpensEditorClearsAnswer;
    l.doubleClickRule = DoubleClickRule::Choose;
    l.closeRule = ListCloseRule::None;
    l.deleteQuestion = question;
    l.deleteQuestionField = QStringLiteral("Name");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;
    return l;
}

// Shared editor settings: create and change captions, the Abandon close rule and the one help
// topic of this file.
EditorDescriptor editorOf(ds::DataSet *set, const QString &create, const QString &change)
{
    EditorDescriptor e;
    e.dataSet = set;
    e.createCaption = create;
    e.changeCaption = change;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = kHelpTopic;
    return e;
}

}  // namespace

// The owner only matters on the first call. After that, the same window is returned whatever owner
// is passed, and its parent stays the one chosen at creation: the owner if given, else g_owner.
ListForm *UsesList(QWidget *owner)
{
    if (owner && !g_owner)
        g_owner = owner;
    if (!g_uses) {
        TDM2 *dm = DM2();
        ListDescriptor l = listOf(dm->TbUses, QStringLiteral("Список видів використання земель"),
                                  {ds::GridColumn(QStringLiteral("ID_Uses"), QStringLiteral("Код"), 60).aligned(Qt::AlignHCenter),
                                   {QStringLiteral("Name"), QStringLiteral("Найменування"), 300}},
                                  QStringLiteral("Ви впевнені, що бажаєте видалити вид використання земель "));
        EditorDescriptor e = editorOf(dm->TbUses, QStringLiteral("Створення виду використання земель"),
                                      QStringLiteral("Зміна виду використання земель"));
        e.boxes = {{QStringLiteral("ID_Uses"), QStringLiteral("Код запису"), {}, true},
                   {QStringLiteral("Name"), QStringLiteral("Найменування"), {}, false}};
        // Only Name is required; the code is not checked.
        e.required = {{QStringLiteral("Name"), QStringLiteral("Перед збереженням необхідно заповнити поля \"Найменування\" !")}};
        e.postingRule = PostingRule::PostAndReread;
        // The factory captures the descriptor by value, so every editor made later gets these
        // settings after this function has returned.
        l.createEditor = [e](QWidget *parent) -> EditorForm * {
            auto *editor = new TNewUses(e, parent);
            editor->setObjectName(QStringLiteral("TNewUses"));
            editor->setMinimumWidth(460);
            return editor;
        };
        g_uses = new TListUses(l, owner ? owner : g_owner.data());
        g_uses->setObjectName(QStringLiteral("TListUses"));
    }
    return g_uses;
}

// Follows the UsesList pattern, but builds a plain ListForm without the sort strip. Number and
// Name are both required and share one message.
ListForm *TypeUsesList(QWidget *owner)
{
    if (owner && !g_owner)
        g_owner = owner;
    if (!g_typeUses) {
        TDM2 *dm = DM2();
        ListDescriptor l = listOf(dm->TbTypeUses, QStringLiteral("Список цільового використання земель"),
                                  {{QStringLiteral("Number"), QStringLiteral("Код"), 80},
                                   {QStringLiteral("Name"), QStringLiteral("Найменування"), 320}},
                                  QStringLiteral("Ви впевнені, що бажаєте видалити цільове використання земель "));
        EditorDescriptor e = editorOf(dm->TbTypeUses, QStringLiteral("Створення цільового використання земель"),
                                      QStringLiteral("Зміна цільового використання земель"));
        e.boxes = {{QStringLiteral("ID_TypeUses"), QStringLiteral("Код использования"), {}, true},
                   {QStringLiteral("Number"), QStringLiteral("Номер"), {}, false},
                   {QStringLiteral("Name"), QStringLiteral("Наименование"), {}, false}};
        const QString message = QStringLiteral("Перед збереженням необхідно заповнити поля \"Номер\" та \"Найменування\" !");
        e.required = {{QStringLiteral("Number"), message}, {QStringLiteral("Name"), message}};
        // Unlike the kinds editor, the target-use editor posts without rereading the row.
        e.postingRule = PostingRule::Post;
        l.createEditor = [e](QWidget *parent) -> EditorForm * {
            auto *editor = new TNewTypeUses(e, parent);
            editor->setObjectName(QStringLiteral("TNewTypeUses"));
            editor->setMinimumWidth(420);
            return editor;
        };
        g_typeUses = new ListForm(l, owner ? owner : g_owner.data());
        g_typeUses->setObjectName(QStringLiteral("TListTypeUses"));
    }
    return g_typeUses;
}

// Deleting through data() works when a pointer is already null, since deleting null does nothing.
// The next factory call builds a fresh window.
void DestroyUsesLists()
{
    delete g_uses.data();
    g_uses = nullptr;
    delete g_typeUses.data();
    g_typeUses = nullptr;
}
