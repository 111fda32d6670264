/*
 * Builds the list of right-establishing decisions over DM1's QbDecision with its editor, and keeps
 * the list and its search window in file-level guarded pointers, so DecisionList builds them once
 * and later calls return the same list. TListDecision adds search, find-next, three sort buttons
 * and a quick search typed into the grid, and its editor factory makes a TNewDecision for each
 * edit. The editor shows the place names decoded from the KUATU code and the issuing body and
 * representative found in DM1's firm and people queries. Its pickers write into the decision
 * record through setValue and then refresh the bound widgets.
 */
#include "directories/DecisionLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>

#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/EditorForm.h"
#include "directories/FNewForAll.h"
#include "directories/FSeekDecision.h"
#include "directories/FirmStaffChoosers.h"
#include "directories/KuatuLists.h"
#include "directories/ListForm.h"
#include "directories/SimpleLists.h"
#include "ui/MessageBoxes.h"

namespace {

// A QPointer, so it turns null if the list is deleted with its owner, and DecisionList then builds
// a new one.
QPointer<ListForm> g_list;
// Null until the first "Пошук ..." creates it as a child of the list's parent; later searches
// reuse it.
QPointer<TSeekDecision> g_seek;
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::Lists;

// NoFocus keeps a click on the button from taking focus away from the field being edited.
QToolButton *pickButton(const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setText(QStringLiteral("..."));
    b->setToolTip(tip);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Display-only box: ClickFocus leaves it out of Tab traversal but still lets the user click in and
// select the text.
QLineEdit *readOnlyBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

// Inserts its own widgets at fixed positions among the rows of the descriptor's boxes: the four
// place names at row 0, the name memo at row 2, the date right below the code row, then the kind,
// body and representative rows at the end.
class TNewDecision : public EditorForm {
public:
    TNewDecision(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        ds::DataSet &decisions = *descriptor.dataSet;
        QFormLayout *form = boxLayout();

        auto *places = new QWidget(this);
        auto *placesForm = new QFormLayout(places);
        placesForm->setContentsMargins(0, 0, 0, 0);
        const QString captions[] = {QStringLiteral("Область"), QStringLiteral("Район"), QStringLiteral("Рада"),
                                    QStringLiteral("Нас.пункт")};
        for (int i = 0; i < 4; ++i) {
            m_places[i] = readOnlyBox(places);
            placesForm->addRow(captions[i], m_places[i]);
        }
        // Inserted first, so the later row indices (the name's 2, the code row's return value)
        // already count this block.
        form->insertRow(0, places);

        m_name = new QPlainTextEdit(this);
        m_name->setObjectName(QStringLiteral("Name"));
        m_name->setTabChangesFocus(true);
        // Caps the memo at four text lines, so a long name scrolls instead of stretching the form.
        m_name->setMaximumHeight(m_name->fontMetrics().lineSpacing() * 4);
        binders()->memo(m_name, decisions, QStringLiteral("Name"));
        auto *nameLabel = new QLabel(QStringLiteral("Найменування"), this);
        QFont bold = nameLabel->font();
        bold.setBold(true);
        nameLabel->setFont(bold);
        form->insertRow(2, nameLabel, m_name);

        QLineEdit *code = box(QStringLiteral("ID_Kuatu"));
        code->setMaxLength(10);   // the column's width: an eleventh character is not taken silently
        auto *pickPlace = pickButton(QStringLiteral("Список населених пунктів"), this);
        pickPlace->setObjectName(QStringLiteral("sbKuatu"));
        // extendBoxRow returns the form row of the code box; the date is placed in the row below
        // it.
        const int codeRow = extendBoxRow(code, {}, {pickPlace});
        connect(pickPlace, &QToolButton::clicked, this, [this] { pickKuatu(); });
        // textEdited fires only on user typing, not on setText, so each keystroke decodes the
        // partial code again and reloads the body and representative.
        connect(code, &QLineEdit::textEdited, this, [this](const QString &text) { showPlaces(text); });

        m_date = new ds::CheckDateEdit(this);
        binders()->dateEdit(m_date, decisions, QStringLiteral("Dec_Date"));
        form->insertRow(codeRow + 1, QStringLiteral("Дата"), m_date);

        m_kind = new QComboBox(this);
        m_kind->setObjectName(QStringLiteral("ID_Typeorgan"));
        // Shows TbTypeDec's Name and stores its ID_TypeDec in the record's ID_Typeorgan.
        binders()->lookupCombo(m_kind, decisions, QStringLiteral("ID_Typeorgan"), *DM2()->TbTypeDec,
                               QStringLiteral("ID_TypeDec"), QStringLiteral("Name"));
        auto *pickKind = pickButton(QStringLiteral("Список підстав"), this);
        auto *kindRow = new QHBoxLayout;
        kindRow->addWidget(m_kind, 1);
        kindRow->addWidget(pickKind);
        form->addRow(QStringLiteral("Вид підстави"), kindRow);
        connect(pickKind, &QToolButton::clicked, this, [this] { pickTypeDec(); });

        m_body = readOnlyBox(this);
        m_body->setObjectName(QStringLiteral("Organ"));
        m_pickBody = pickButton(QStringLiteral("Список юридичних осіб"), this);
        auto *bodyRow = new QHBoxLayout;
        bodyRow->addWidget(m_body, 1);
        bodyRow->addWidget(m_pickBody);
        form->addRow(QStringLiteral("Орган"), bodyRow);
        m_person = readOnlyBox(this);
        m_person->setObjectName(QStringLiteral("Representative"));
        m_pickPerson = pickButton(QStringLiteral("Список представників"), this);
        auto *personRow = new QHBoxLayout;
        personRow->addWidget(m_person, 1);
        personRow->addWidget(m_pickPerson);
        form->addRow(QStringLiteral("представник"), personRow);
        connect(m_pickBody, &QToolButton::clicked, this, [this] { pickBody(); });
        connect(m_pickPerson, &QToolButton::clicked, this, [this] { pickRepresentative(); });
        // The memo is not one of the descriptor's boxes, so the Tab order from the name to the
        // code box is set here.
        keepTabOrder(m_name, code);
    }

    // The pick buttons work only when a chooser has been installed in FirmStaffLists; the names
    // are filled from the current record before the dialog opens.
    int exec() override
    {
        m_pickBody->setEnabled(bool(FirmStaffLists().firm));
        m_pickPerson->setEnabled(bool(FirmStaffLists().staff));
        ShowPlaceNames();
        return EditorForm::exec();
    }

    // The names the code stands for, and the issuing body with its representative.
    void ShowPlaceNames()
    {
        showPlaces(descriptor().dataSet->fieldByName(QStringLiteral("ID_Kuatu")).asString());
    }

protected:
    // The focus is set after the base class's showEvent, so the name memo ends up focused whatever
    // the base chose.
    void showEvent(QShowEvent *event) override
    {
        EditorForm::showEvent(event);
        m_name->setFocus();
    }

private:
    // The body and representative boxes are cleared first, so a failed lookup leaves them empty
    // rather than stale. The body needs DM1, a positive ID_Firm, an active QbFirm and a successful
    // locate, which also moves QbFirm's current row. The representative is looked up only after
    // the body was found.
    void showPlaces(const QString &code)
    {
        TDM2 *dm = DM2();
        ds::DataSet &d = *descriptor().dataSet;
        m_body->clear();
        m_person->clear();
        dm->DecodeKuatu(code, 0);
        m_places[0]->setText(dm->AreaName);
        m_places[1]->setText(dm->RegionName);
        m_places[2]->setText(dm->AdviceName);
        m_places[3]->setText(dm->PlaceName);
        TDM1 *dm1 = DM1();
        const int firm = d.fieldByName(QStringLiteral("ID_Firm")).asInteger();
        if (!dm1 || firm <= 0 || !dm1->QbFirm->isActive() || !dm1->QbFirm->locate(QStringLiteral("ID_Firm"), firm))
            return;
        m_body->setText(dm1->QbFirm->fieldByName(QStringLiteral("Name_Who")).asString());
        const int person = d.fieldByName(QStringLiteral("ID_People")).asInteger();
        if (person > 0 && dm1->QsPeople->isActive() && dm1->QsPeople->locate(QStringLiteral("ID_People"), person))
            m_person->setText(dm1->QsPeople->fieldByName(QStringLiteral("Family")).asString());
    }

    // Puts the record into edit state when it is not editing yet, so any picker can write a field
    // without the user having typed anything first.
    void setValue(const QString &field, const QVariant &value)
    {
        ds::DataSet &d = *descriptor().dataSet;
        if (!d.isEditing())
            d.edit();
        d.fieldByName(field).setValue(value);
    }

    void pickKuatu()
    {
        try {
            // Pushes typed text into the record first, so SelectKuatu starts from the code as it
            // stands in the box.
            binders()->commitEditors();
            InstallKuatuChooser(nullptr);
            const QString code =
                DM2()->SelectKuatu(descriptor().dataSet->fieldByName(QStringLiteral("ID_Kuatu")).asString(), 0);
            setValue(QStringLiteral("ID_Kuatu"), code);
            // Refreshes the bound widgets so the code box shows the new code, then decodes it into
            // names.
            binders()->refresh();
            ShowPlaceNames();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    void pickTypeDec()
    {
        // Opened in mode "Select"; only the hint Ok means a row was chosen, and that row is then
        // TbTypeDec's current row.
        ListForm *kinds = SimpleList(SimpleListKind::TypeDec, parentWidget());
        kinds->setHint(QLatin1String(formmode::Select));
        kinds->exec();
        if (kinds->hint() != QLatin1String(formmode::Ok))
            return;
        try {
            setValue(QStringLiteral("ID_Typeorgan"), DM2()->TbTypeDec->fieldByName(QStringLiteral("ID_TypeDec")).value());
            binders()->refresh();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    void pickBody()
    {
        TDM1 *dm1 = DM1();
        // Returns on a missing DM1, a missing chooser or a cancelled choice. After a choice the
        // chosen firm becomes the body, and TbWorking's current row, when there is one, becomes
        // the representative.
        if (!dm1 || !FirmStaffLists().firm || !FirmStaffLists().firm(this))
            return;
        try {
            setValue(QStringLiteral("ID_Firm"), dm1->QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
            m_body->setText(dm1->QbFirm->fieldByName(QStringLiteral("Name_Who")).asString());
            if (dm1->TbWorking->isActive() && !dm1->TbWorking->isEmpty()) {
                setValue(QStringLiteral("ID_People"), dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).value());
                m_person->setText(dm1->TbWorking->fieldByName(QStringLiteral("People")).asString());
            }
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    void pickRepresentative()
    {
        TDM1 *dm1 = DM1();
        ds::DataSet &d = *descriptor().dataSet;
        // QbFirm must first be positioned on the record's firm, since the staff chooser lists the
        // staff of QbFirm's current firm. With no matching firm nothing opens.
        if (!dm1 || !FirmStaffLists().staff || !dm1->QbFirm->isActive()
            || !dm1->QbFirm->locate(QStringLiteral("ID_Firm"), d.fieldByName(QStringLiteral("ID_Firm")).value()))
            return;
        if (!FirmStaffLists().staff(this))
            return;
        try {
            setValue(QStringLiteral("ID_People"), dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).value());
            m_person->setText(dm1->TbWorking->fieldByName(QStringLiteral("People")).asString());
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    // In the order area, region, council, settlement, matching the captions and DecodeKuatu's four
    // names.
    QLineEdit *m_places[4] = {};
    QPlainTextEdit *m_name = nullptr;
    ds::CheckDateEdit *m_date = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_body = nullptr;
    QLineEdit *m_person = nullptr;
    QToolButton *m_pickBody = nullptr;
    QToolButton *m_pickPerson = nullptr;
};

class TListDecision : public ListForm {
public:
    TListDecision(const ListDescriptor &descriptor, QWidget *parent) : ListForm(descriptor, parent)
    {
        chooseAction()->setToolTip(QStringLiteral("Обрати запис"));
        auto *find = new QAction(QStringLiteral("Пошук ..."), this);
        find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        // WidgetShortcut makes Ctrl+F and F3 fire only while a widget holding the action has
        // focus; adding them to the grid makes them work there.
        find->setShortcutContext(Qt::WidgetShortcut);
        auto *next = new QAction(QStringLiteral("Продовжити пошук"), this);
        next->setShortcut(QKeySequence(Qt::Key_F3));
        next->setShortcutContext(Qt::WidgetShortcut);
        toolBar()->insertAction(chooseAction(), find);
        toolBar()->addAction(next);
        grid()->addActions({find, next});
        contextMenu()->addAction(find);
        contextMenu()->addAction(next);
        connect(find, &QAction::triggered, this, [this] {
            if (!g_seek)
                g_seek = new TSeekDecision(parentWidget());
            g_seek->exec();
        });
        connect(next, &QAction::triggered, this, [] {
            if (!g_seek)
                return;
            // Does nothing before the first search. Otherwise it enables the window's find-next
            // button only when its query is active and then clicks it, so a search that has not
            // run yet does nothing.
            g_seek->sbFindNext->setEnabled(g_seek->QbSelect->isActive());
            g_seek->sbFindNext->click();
        });
        dataSetView()->setTypingHandler([this](QChar c) { quickSearch(c); });

        // Three sort buttons over the columns, one of them down.
        auto *strip = new QWidget(this);
        auto *row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        auto *group = new QButtonGroup(this);
        // The QButtonGroup is exclusive, so pressing one sort button releases the other two.
        const auto button = [&](const QString &tip, const QString &text, const QString &index, int width) {
            auto *b = new QToolButton(strip);
            b->setToolTip(tip);
            b->setText(text);
            b->setCheckable(true);
            b->setAutoRaise(true);
            b->setFixedWidth(width);
            group->addButton(b);
            row->addWidget(b);
            connect(b, &QToolButton::clicked, this, [this, index] { sortBy(index); });
            return b;
        };
        button(QStringLiteral("Сортування по порядку"), QStringLiteral("#"), QStringLiteral("PR_Decision"), 24);
        // Starts down, to match the date index that exec sets when no order is chosen yet.
        button(QStringLiteral("Сортування по даті та номеру"), QStringLiteral("Дата, номер"),
               QStringLiteral("SE_Decision_Date"), 180)
            ->setChecked(true);
        button(QStringLiteral("Сортування по найменуванню"), QStringLiteral("Найменування"),
               QStringLiteral("SE_Decision_Name"), 300);
        row->addStretch();
        addHeaderWidget(strip);
        resize(680, 420);
    }

    // Sorts by date only when neither an index nor an order is set, which keeps a sort the user
    // picked on later openings.
    int exec() override
    {
        ds::DataSet &d = *descriptor().dataSet;
        if (d.indexName().isEmpty() && d.order().isEmpty())
            sortBy(QStringLiteral("SE_Decision_Date"));
        return ListForm::exec();
    }

    // Runs only for keys accepted by opensOn, with the box prefilled with that key. Text starting
    // with a digit is a prefix of Dec_Num, anything else a prefix of Name; for example "12" finds
    // the first number starting with 12.
    void quickSearch(QChar c)
    {
        if (!TNewForAll::opensOn(c))
            return;
        QString text(c);
        if (!TNewForAll::ask(parentWidget(), this, QStringLiteral("Знайти документ"), text))
            return;
        const bool number = !text.isEmpty() && text.at(0).isDigit();
        ds::DataSet &d = *descriptor().dataSet;
        bool found = false;
        try {
            found = d.locate(number ? QStringLiteral("Dec_Num") : QStringLiteral("Name"), text, ds::PartialKey);
        } catch (...) {
            ui::showCurrentException(this);
            return;
        }
        if (!found) {
            ui::beep();
            ui::messageBox((number ? QStringLiteral("Номер документу ") : QStringLiteral("Найменування документу "))
                               + text + QStringLiteral(" не знайдено у базі !"),
                           ui::Icon::None, ui::Buttons::Ok, {}, this);
        }
    }

private:
    // Requeries only an open data set; on a closed one the index takes effect when it opens.
    void sortBy(const QString &index)
    {
        ds::DataSet &d = *descriptor().dataSet;
        try {
            d.setIndexName(index);
            if (d.isActive())
                d.requery();
        } catch (...) {
            ui::showCurrentException(this);
        }
    }
};

}  // namespace

// Returns an existing list as it is and ignores a different `owner`; otherwise it builds both
// descriptors.
ListForm *DecisionList(QWidget *owner)
{
    if (g_list)
        return g_list;
    TDM1 *dm1 = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список підстав виникнення права");
    l.dataSet = dm1->QbDecision;
    l.columns = {{QStringLiteral("Dec_Date"), QStringLiteral("Дата"), 80},
                 {QStringLiteral("Dec_Num"), QStringLiteral("Номер"), 100},
                 {QStringLiteral("Name"), QStringLiteral("Найменування"), 300},
                 {QStringLiteral("Blank_Num"), QStringLiteral("Бланк"), 100}};
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    l.closeRule = ListCloseRule::CancelUnlessOkOrSelected;
    // The question is assembled from this prefix, the row's Name and the closing " ?".
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити документ який підтверджує право - ");
    l.deleteQuestionField = QStringLiteral("Name");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;

    EditorDescriptor e;
    e.dataSet = dm1->QbDecision;
    e.createCaption = QStringLiteral("Створення нового рішення виникнення права");
    e.changeCaption = QStringLiteral("Зміна рішення виникнення права");
    e.boxes = {{QStringLiteral("ID_Decision"), QStringLiteral("Код запису"), {}, true},
               {QStringLiteral("ID_Kuatu"), QStringLiteral("Код КУАТУ"), {}, false},
               {QStringLiteral("Dec_Num"), QStringLiteral("Номер"), {}, false},
               {QStringLiteral("Blank_Num"), QStringLiteral("Бланк номер"), {}, false}};
    // Refuses a blank name or a trimmed code whose length is not exactly 10, with one message for
    // both and naming the field at fault. For example, "12345" has length 5 and is refused, which
    // matches the box's maximum length of 10.
    e.check = [](const ds::DataSet &d) -> RecordRefusal {
        const QString message =
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Найменування\" та \"Код КУАТУ\" !");
        if (d.fieldByName(QStringLiteral("Name")).asString().trimmed().isEmpty())
            return {message, QStringLiteral("Name")};
        if (d.fieldByName(QStringLiteral("ID_Kuatu")).asString().trimmed().size() != 10)
            return {message, QStringLiteral("ID_Kuatu")};
        return {};
    };
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = kHelpTopic;
    // The descriptor is captured by value, and each call makes a new editor from it.
    l.createEditor = [e](QWidget *parent) -> EditorForm * {
        auto *editor = new TNewDecision(e, parent);
        editor->setObjectName(QStringLiteral("TNewDecision"));
        editor->setMinimumWidth(520);
        return editor;
    };
    g_list = new TListDecision(l, owner);
    g_list->setObjectName(QStringLiteral("TListDecision"));
    return g_list;
}

TSeekDecision *DecisionSeek()
{
    return g_seek;
}

// The search window goes first, then the list; deleting the null data of an unset pointer does
// nothing.
void DestroyDecisionLists()
{
    delete g_seek.data();
    g_seek = nullptr;
    delete g_list.data();
    g_list = nullptr;
}
