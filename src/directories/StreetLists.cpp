/*
 * Builds the street directory over TDM2.TbStreet: one TListStreet held by a SingleWindow, and a
 * new TNewStreet for each createEditor call. Unless opened with ShowAll, the list keeps the
 * table's filter to one settlement. It re-sorts either by number or by code and name while staying
 * on the current street. A name search fills a separate QbSelect dataset, and findNext cycles
 * through its rows, moving the main table onto each hit. The editor binds the street row and shows
 * the place names for the КУАТУ code, whether the code is typed or picked through SelectKuatu.
 */
#include "directories/StreetLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/DataSetNavigator.h"
#include "dataset/FieldBinders.h"
#include "directories/EditorForm.h"
#include "directories/FNewForAll.h"
#include "directories/KuatuHeader.h"
#include "directories/KuatuLists.h"
#include "directories/ListForm.h"
#include "directories/PlaceNames.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

// The SingleWindow holds the one list; getMade builds it only when none is held.
ui::SingleWindow<ListForm> g_list;
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::Lists;

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

// The street editor: the names the code stands for, the code with its picker, the kind, the
// names, the index and a comment.
class TNewStreet : public EditorForm {
public:
    // The place-names panel goes in at row 0, above the descriptor's boxes. The street-kind combo
    // is inserted right after the code row.
    TNewStreet(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        ds::DataSet &streets = *descriptor.dataSet;
        m_names = new PlaceNames(this);
        boxLayout()->insertRow(0, m_names);

        // The code box gets its picker beside it.
        QLineEdit *code = box(QStringLiteral("ID_Kuatu"));
        // The code box accepts at most 10 characters.
        code->setMaxLength(10);
        auto *pick = new QToolButton(this);
        pick->setObjectName(QStringLiteral("SpeedButton3"));
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("Список населённых пунктов"));
        pick->setFocusPolicy(Qt::NoFocus);
        const int row = extendBoxRow(code, {}, {pick});
        connect(pick, &QToolButton::clicked, this, [this] { pickKuatu(); });
        // textEdited fires only on typing. When the code changes from code, through pickKuatu or
        // exec, those paths call ShowKuatuNames themselves.
        connect(code, &QLineEdit::textEdited, this, [this](const QString &text) { ShowKuatuNames(text); });

        m_kind = new QComboBox(this);
        m_kind->setObjectName(QStringLiteral("ID_TypeStreet"));
        binders()->lookupCombo(m_kind, streets, QStringLiteral("ID_TypeStreet"), *DM2()->TbTypeStreet,
                               QStringLiteral("ID_TypeStreet"), QStringLiteral("Name"));
        auto *kindLabel = boldLabel(QStringLiteral("Вид вулиці"), this);
        kindLabel->setBuddy(m_kind);
        boxLayout()->insertRow(row + 1, kindLabel, m_kind);

        m_note = new QPlainTextEdit(this);
        m_note->setObjectName(QStringLiteral("Note"));
        // The comment box is limited to about four lines of text.
        m_note->setMaximumHeight(m_note->fontMetrics().lineSpacing() * 4);
        binders()->memo(m_note, streets, QStringLiteral("Note"));
        boxLayout()->addRow(QStringLiteral("Коментарі"), m_note);
    }

    // The names of the area, district, council and settlement a code stands for.
    void ShowKuatuNames(const QString &code) { m_names->showCode(code); }

    int exec() override
    {
        // The names are shown from the stored code on each opening, because loading the row does
        // not fire textEdited.
        ShowKuatuNames(descriptor().dataSet->fieldByName(QStringLiteral("ID_Kuatu")).asString());
        return EditorForm::exec();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        EditorForm::showEvent(event);
        // Focus is set after the base handler, so the street kind is focused when the editor
        // appears.
        m_kind->setFocus();
    }

private:
    void pickKuatu()
    {
        ds::DataSet &streets = *descriptor().dataSet;
        try {
            // Typed values are committed before binders()->refresh reloads the widgets from the
            // row. Without this, the refresh would throw away unsaved typing.
            binders()->commitEditors();
            InstallKuatuChooser(nullptr);
            // The chooser starts from the row's current code. Its answer is written into ID_Kuatu,
            // and the row is put into edit mode first if it is not already editing.
            const QString code = DM2()->SelectKuatu(streets.fieldByName(QStringLiteral("ID_Kuatu")).asString(), 0);
            if (!streets.isEditing())
                streets.edit();
            streets.fieldByName(QStringLiteral("ID_Kuatu")).setValue(code);
            binders()->refresh();
            ShowKuatuNames(code);
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    PlaceNames *m_names = nullptr;
    QComboBox *m_kind = nullptr;
    QPlainTextEdit *m_note = nullptr;
};

// The street list: all streets or one settlement's, sorted two ways, searched by name.
class TListStreet : public ListForm {
public:
    // The navigator's action is hidden and the stock choose action is removed. The added "Обрати"
    // action calls ListForm::chooseRow directly, so it always chooses, unlike the overridden
    // chooseRow.
    TListStreet(const ListDescriptor &descriptor, QWidget *parent) : ListForm(descriptor, parent)
    {
        TDM2 *dm = DM2();
        m_hits = new ds::DataSet(QStringLiteral("QbSelect"), this);

        // The record navigator is not on this toolbar; the choose button always chooses.
        for (QAction *a : toolBar()->actions())
            if (toolBar()->widgetForAction(a) == navigator())
                a->setVisible(false);
        toolBar()->removeAction(chooseAction());
        m_find = new QAction(QStringLiteral("Пошук ..."), this);
        m_find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        // Widget-context shortcuts work only while a widget that holds the action has focus. That
        // is why both actions are also added to the grid.
        m_find->setShortcutContext(Qt::WidgetShortcut);
        m_findNext = new QAction(QStringLiteral("Продовжити пошук"), this);
        m_findNext->setShortcut(QKeySequence(Qt::Key_F3));
        m_findNext->setShortcutContext(Qt::WidgetShortcut);
        m_findNext->setEnabled(false);
        auto *pick = new QAction(QStringLiteral("Обрати"), this);
        pick->setToolTip(QStringLiteral("Выбор проекта"));
        toolBar()->addAction(m_find);
        toolBar()->addAction(m_findNext);
        toolBar()->addSeparator();
        toolBar()->addAction(pick);
        grid()->addActions({m_find, m_findNext});
        // The search actions go before the fourth context-menu item. If the menu has fewer than
        // four items, value(3) is null and they are appended at the end.
        contextMenu()->insertActions(contextMenu()->actions().value(3), {m_find, m_findNext});
        connect(m_find, &QAction::triggered, this, [this] { search(QString()); });
        connect(m_findNext, &QAction::triggered, this, [this] { findNext(); });
        connect(pick, &QAction::triggered, this, [this] { ListForm::chooseRow(); });
        // Typing a character that TNewForAll::opensOn accepts opens the search with that character
        // already entered.
        dataSetView()->setTypingHandler([this](QChar c) {
            if (TNewForAll::opensOn(c))
                search(QString(c));
        });

        // Makes the handler for one header button. It opens that КУАТУ level's list in Select mode
        // and does not read the answer.
        const auto level = [this](TDM2::KuatuList l) {
            return [this, l] {
                ListForm *list = KuatuList(l, parentWidget());
                list->setHint(QLatin1String(formmode::Select));
                list->exec();
            };
        };
        m_header = new KuatuHeader({{TDM2::KuatuList::Area, QStringLiteral("Область"), level(TDM2::KuatuList::Area)},
                                    {TDM2::KuatuList::Region, QStringLiteral("Район"), level(TDM2::KuatuList::Region)},
                                    {TDM2::KuatuList::Place, QStringLiteral("Нас.пункт"), level(TDM2::KuatuList::Place)}},
                                   false, this);
        addHeaderWidget(m_header);

        auto *sorts = new QWidget(this);
        auto *sortRow = new QHBoxLayout(sorts);
        sortRow->setContentsMargins(6, 0, 6, 0);
        auto *group = new QButtonGroup(this);
        m_byNumber = new QToolButton(sorts);
        m_byNumber->setToolTip(QStringLiteral("Сортування за порядком"));
        m_byNumber->setText(QStringLiteral("Код"));
        m_byCode = new QToolButton(sorts);
        m_byCode->setToolTip(QStringLiteral("Сортування за кодом КУАТУ та найменуванням"));
        m_byCode->setText(QStringLiteral("КУАТУ, найменування"));
        for (QToolButton *b : {m_byNumber, m_byCode}) {
            b->setCheckable(true);
            b->setAutoRaise(true);
            group->addButton(b);
            sortRow->addWidget(b);
        }
        sortRow->addStretch();
        // This only marks the code-and-name button. No sort is run here, so the first order shown
        // is whatever the table already has.
        m_byCode->setChecked(true);
        connect(m_byNumber, &QToolButton::clicked, this, [this] { sortBy(QStringLiteral("ID_Street")); });
        // The two-field order sorts by КУАТУ code first and by street name within each code.
        connect(m_byCode, &QToolButton::clicked, this, [this] { sortBy(QStringLiteral("ID_Kuatu;NameStreet")); });
        addHeaderWidget(sorts);
        Q_UNUSED(dm);
        resize(560, 420);
    }

    int exec() override
    {
        ds::DataSet &streets = *descriptor().dataSet;
        // The filter is applied only when the hint is not ShowAll and a filter text exists. For
        // example, a Select opening with a settlement filter shows only that settlement's streets
        // and disables the header buttons.
        const bool all = hint() == QLatin1String(formmode::ShowAll);
        try {
            streets.setFiltered(!all && !streets.filterText().isEmpty());
        } catch (...) {
            ui::showCurrentException(this);
        }
        m_header->setButtonsEnabled(all);
        m_header->refresh();
        return ListForm::exec();
    }

    // Enter and the menu item choose only for a caller; for maintenance they open the editor.
    void chooseRow() override
    {
        if (openMode() == QLatin1String(formmode::Select))
            ListForm::chooseRow();
        else
            changeRow();
    }

    void search(const QString &first)
    {
        QString text = first;
        // If the dialog is cancelled, the previous hits and the state of F3 stay as they were.
        if (!TNewForAll::ask(parentWidget(), this, QStringLiteral("Знайти вулицю/проїзд"), text))
            return;
        // The old hits are closed and F3 is disabled before the query runs. If SeekStreets throws,
        // no stale hits remain to cycle through.
        m_hits->close();
        m_findNext->setEnabled(false);
        try {
            DM2()->SeekStreets(*m_hits, text);
        } catch (...) {
            ui::showCurrentException(this);
            return;
        }
        m_findNext->setEnabled(m_hits->isActive());
        // The first hit is jumped to right away. The not-found message appears only when the query
        // ran and returned no rows.
        findNext();
        if (m_hits->isActive() && m_hits->isEmpty()) {
            ui::beep();
            ui::messageBox(QStringLiteral("Вулицю/проїзд ") + text + QStringLiteral(" не знайдено у базі !"),
                           ui::Icon::None, ui::Buttons::Ok, {}, this);
        }
    }

    // Moves the main table to the hit under the cursor, then advances the cursor, wrapping at the
    // end. With hits A, B and C, repeated presses visit A, B, C, A. If the hit rows have no
    // ID_Street field, only the cursor moves.
    void findNext()
    {
        if (!m_hits->isActive() || m_hits->isEmpty())
            return;
        try {
            if (m_hits->findField(QStringLiteral("ID_Street")))
                descriptor().dataSet->locate(QStringLiteral("ID_Street"),
                                             m_hits->fieldByName(QStringLiteral("ID_Street")).value());
            m_hits->next();
            if (m_hits->eof())
                m_hits->first();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    ds::DataSet *hits() const { return m_hits; }
    QAction *findAction() const { return m_find; }
    QAction *findNextAction() const { return m_findNext; }

private:
    // Remembers the current ID_Street, re-queries in the new order and locates that street again
    // if the cursor landed elsewhere. On an empty table nothing is remembered, so no locate is
    // tried.
    void sortBy(const QString &order)
    {
        ds::DataSet &streets = *descriptor().dataSet;
        try {
            const QVariant current = streets.isEmpty() ? QVariant() : streets.fieldByName(QStringLiteral("ID_Street")).value();
            streets.setOrder(order);
            streets.requery();
            if (current.isValid() && streets.fieldByName(QStringLiteral("ID_Street")).value() != current)
                streets.locate(QStringLiteral("ID_Street"), current);
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    ds::DataSet *m_hits = nullptr;
    KuatuHeader *m_header = nullptr;
    QAction *m_find = nullptr;
    QAction *m_findNext = nullptr;
    QToolButton *m_byNumber = nullptr;
    QToolButton *m_byCode = nullptr;
};

ListForm *makeList(QWidget *owner)
{
    TDM2 *dm = DM2();
    ListDescriptor l;
    l.caption = QStringLiteral("Список вулиць/проїздів");
    l.dataSet = dm->TbStreet;
    l.columns = {ds::GridColumn(QStringLiteral("ID_Street"), QStringLiteral("Код"), 60),
                 ds::GridColumn(QStringLiteral("ID_Kuatu"), QStringLiteral("КУАТУ"), 100),
                 {QStringLiteral("NameFull"), QStringLiteral("Найменування"), 300}};
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    // With CancelUnlessOk, any close other than an Ok answer counts as a cancel.
    l.closeRule = ListCloseRule::CancelUnlessOk;
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вулицю/проїзд ");
    l.deleteQuestionField = QStringLiteral("NameStreet");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;

    EditorDescriptor e;
    e.dataSet = dm->TbStreet;
    e.createCaption = QStringLiteral("Створення виду вулиці");
    e.changeCaption = QStringLiteral("Зміна виду вулиці");
    e.boxes = {{QStringLiteral("ID_Kuatu"), QStringLiteral("Код КУАТУ"), {}, false},
               {QStringLiteral("NameStreet"), QStringLiteral("Найменування"), {}, false},
               {QStringLiteral("NameWhom"), QStringLiteral("по вулиці"), {}, false},
               {QStringLiteral("ID_Index"), QStringLiteral("Поштовий індекс"), {}, false}};
    const QString message =
        QStringLiteral("Перед збереженням необхідно заповнити поля \"Вид вулиці\", \"Найменування\" та \"Код КУАТУ\" !");
    // All three required fields share one message. The street kind also carries the menu path of
    // its list.
    e.required = {{QStringLiteral("ID_TypeStreet"), message, QStringLiteral("\"Списки\" → \"Видів проїзду\"")},
                  {QStringLiteral("NameStreet"), message},
                  {QStringLiteral("ID_Kuatu"), message}};
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::None;
    e.helpTopic = kHelpTopic;
    // The descriptor is captured by value. Each call builds a new TNewStreet owned by the given
    // parent and does not keep it.
    l.createEditor = [e](QWidget *parent) -> EditorForm * {
        auto *editor = new TNewStreet(e, parent);
        editor->setObjectName(QStringLiteral("TNewStreet"));
        editor->setMinimumWidth(460);
        return editor;
    };
    auto *list = new TListStreet(l, owner);
    list->setObjectName(QStringLiteral("TListStreet"));
    return list;
}

}  // namespace

ListForm *StreetList(QWidget *owner)
{
    // The owner matters only when the list is first built. Later calls return the held list
    // whatever owner they pass.
    return g_list.getMade([owner] { return makeList(owner); });
}

void OpenStreetList(const QString &mode, QWidget *owner)
{
    ListForm *list = StreetList(owner);
    list->setHint(mode);
    list->exec();
}

void DestroyStreetList()
{
    // Removes the held list, so the next StreetList call builds a fresh one.
    g_list.destroy();
}
