/*
 * Builds the small reference lists, each a ListForm with an EditorForm over one TDM2 table, and
 * keeps one per kind in g_lists. pairSpec holds everything that differs between kinds; makeList
 * turns a spec into a ListDescriptor and the list, and the list's createEditor callback later
 * turns the same spec into the editor through makeEditor. Two kinds get editor subclasses: the
 * grounds of activity show a code the user cannot reach, and the land-grant grounds pick their
 * registering body through the TypeOrg list. SimpleList, OpenSimpleList and DestroySimpleLists are
 * the only entry points from outside.
 */
#include "directories/SimpleLists.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

#include <array>

#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/EditorForm.h"
#include "directories/ListForm.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

// Every list and editor made here opens this same help topic.
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::Lists;

// The usual required-name message of these editors.
const QString kNameMessage = QStringLiteral("Перед збереженням необхідно заповнити поле \"Найменування\" !");

// One slot per kind, indexed by the enum's value; TypeWork must stay the highest value, since
// SimpleList indexes with at(), which throws std::out_of_range past the array's end.
constexpr int kKinds = int(SimpleListKind::TypeWork) + 1;
std::array<ui::SingleWindow<ListForm>, kKinds> g_lists;

// Everything that makes one list and its editor differ from the others.
struct PairSpec {
    QString listName;
    QString editorName;
    ds::DataSet *dataSet = nullptr;
    QString caption;
    QList<ds::GridColumn> columns;
    // The defaults a kind keeps unless its case in pairSpec sets its own.
    ListShowRule showRule = ListShowRule::OpensEditorClearsAnswer;
    DoubleClickRule doubleClickRule = DoubleClickRule::Choose;
    QString deleteQuestion;
    // Unless a kind overrides them, the delete question ends with the row's Name and " ?".
    QString deleteQuestionField = QStringLiteral("Name");
    QString deleteQuestionEnd = QStringLiteral(" ?");

    QString createCaption;
    QString changeCaption;
    QString builtInCaption;   // the editor's caption before a mode replaces it
    QList<EditorBox> boxes;
    QList<RequiredField> required;
    // By default a save posts and then reads the table again on the same row; the kinds set to
    // Post only post.
    PostingRule postingRule = PostingRule::PostAndReread;
    EditorCloseRule editorCloseRule = EditorCloseRule::None;
};

// The usual two columns: the code 60 wide and Name 287 wide.
QList<ds::GridColumn> codeAndName(const QString &codeField)
{
    return {{codeField, QStringLiteral("Код"), 60}, {QStringLiteral("Name"), QStringLiteral("Найменування"), 287}};
}

// Every box made through this helper has its last member false; only the TypeActivity code box in
// this file sets it true.
EditorBox box(const QString &field, const QString &label, const QString &note = {})
{
    return {field, label, note, false};
}

EditorBox nameBox()
{
    return box(QStringLiteral("Name"), QStringLiteral("Найменування"));
}

// Fills a spec for one kind from dm's tables; a kind without a case here comes back with the
// defaults and a null data set.
PairSpec pairSpec(SimpleListKind kind, TDM2 &dm)
{
    PairSpec s;
    switch (kind) {
    case SimpleListKind::TypeDoc:
        s.listName = QStringLiteral("TListTypeDoc");
        s.editorName = QStringLiteral("TNewTypeDoc");
        s.dataSet = dm.TbTypeDoc;
        s.caption = QStringLiteral("Виды документів які підтверджують особу");
        // Document kinds show their two short codes centred before the name.
        s.columns = {ds::GridColumn(QStringLiteral("NameSmall1"), QStringLiteral("Код 1"), 60).aligned(Qt::AlignHCenter),
                     ds::GridColumn(QStringLiteral("NameSmall2"), QStringLiteral("Код 2"), 60).aligned(Qt::AlignHCenter),
                     {QStringLiteral("Name"), QStringLiteral("Найменування"), 287}};
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид документу ");
        s.createCaption = QStringLiteral("Створення документу який підтверджує особу");
        s.changeCaption = QStringLiteral("Зміна документу який підтверджує особу");
        s.boxes = {box(QStringLiteral("ID_TypeDoc"), QStringLiteral("Код запису")),
                   box(QStringLiteral("NameSmall1"), QStringLiteral("Код 1"), QStringLiteral("(для регистраційної картки)")),
                   box(QStringLiteral("NameSmall2"), QStringLiteral("Код 2"), QStringLiteral("(для файлу обміну)")),
                   nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        break;

    // Countries clear the answer when shown and never open the editor for an empty table; a
    // double-click chooses only under "Select".
    case SimpleListKind::Country:
        s.listName = QStringLiteral("TListCountry");
        s.editorName = QStringLiteral("TNewCountry");
        s.dataSet = dm.TbCountry;
        s.caption = QStringLiteral("Список держав");
        s.columns = codeAndName(QStringLiteral("ID_Country"));
        s.showRule = ListShowRule::ClearsAnswerOnly;
        s.doubleClickRule = DoubleClickRule::ByMode;
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити державу ");
        s.deleteQuestionEnd = QStringLiteral(" з списку ?");
        s.createCaption = QStringLiteral("Створення держави");
        s.changeCaption = QStringLiteral("Зміна параметрів держави");
        // Countries are the only kind with a built-in editor caption.
        s.builtInCaption = QStringLiteral("Создание (корректирование) страны");
        s.boxes = {box(QStringLiteral("ID_Country"), QStringLiteral("Код держави")), nameBox()};
        // The code must be typed although the data module numbers a new country itself.
        s.required = requiredWith(
            {QStringLiteral("Name"), QStringLiteral("ID_Country")},
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Код держави\" и \"Найменування\" !"));
        s.postingRule = PostingRule::Post;
        s.editorCloseRule = EditorCloseRule::Abandon;
        break;

    // Posts keep every default rule.
    case SimpleListKind::TypeWorking:
        s.listName = QStringLiteral("TListTypeWorking");
        s.editorName = QStringLiteral("TNewTypeWorking");
        s.dataSet = dm.TbTypeWorking;
        s.caption = QStringLiteral("Види посад працівників");
        s.columns = codeAndName(QStringLiteral("ID_TypeWorking"));
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити посаду працівників ");
        s.createCaption = QStringLiteral("Створення виду посади");
        s.changeCaption = QStringLiteral("Зміна виду посади");
        s.boxes = {box(QStringLiteral("ID_TypeWorking"), QStringLiteral("Код записи")),
                   box(QStringLiteral("Name"), QStringLiteral("Наименование")),
                   box(QStringLiteral("Name2"), QStringLiteral("кому ?")),
                   box(QStringLiteral("Name3"), QStringLiteral("кого ?"))};
        s.required = {{QStringLiteral("Name"),
                       QStringLiteral("Перед збереженням необхідно заповнити поля \"Найменування\" !")}};
        break;

    case SimpleListKind::TypeFirm:
        s.listName = QStringLiteral("TListTypeFirm");
        s.editorName = QStringLiteral("TNewTypeFirm");
        s.dataSet = dm.TbTypeFirm;
        s.caption = QStringLiteral("Види форм власності підприємств");
        s.columns = codeAndName(QStringLiteral("ID_TypeFirm"));
        // Forms of ownership keep the caller's mode when an empty table opens the editor first,
        // and a double-click chooses only under "Select".
        s.showRule = ListShowRule::OpensEditorKeepsMode;
        s.doubleClickRule = DoubleClickRule::ByMode;
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити форму власності підприємств ");
        s.createCaption = QStringLiteral("Створення форми власності підприємств");
        s.changeCaption = QStringLiteral("Зміна форми власності підприємств");
        s.boxes = {box(QStringLiteral("ID_TypeFirm"), QStringLiteral("Код документу")), nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        break;

    // Registering bodies keep the default rules; TypeDecEditor opens this list to choose a body.
    case SimpleListKind::TypeOrg:
        s.listName = QStringLiteral("TListTypeOrg");
        s.editorName = QStringLiteral("TNewTypeOrg");
        s.dataSet = dm.TbTypeOrg;
        s.caption = QStringLiteral("Список видів реєструючих органів");
        s.columns = codeAndName(QStringLiteral("ID_TypeOrg"));
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид реєструючих органів ");
        s.createCaption = QStringLiteral("Створення виду реєструючого органу");
        s.changeCaption = QStringLiteral("Зміна виду реєструючого органу");
        s.boxes = {box(QStringLiteral("ID_TypeOrg"), QStringLiteral("Код документу")), nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        break;

    case SimpleListKind::TypeDec:
        s.listName = QStringLiteral("TListTypeDec");
        s.editorName = QStringLiteral("TNewTypeDec");
        s.dataSet = dm.TbTypeDec;
        s.caption = QStringLiteral("Список видів підстав надання земель");
        s.columns = {{QStringLiteral("NameSmall1"), QStringLiteral("Код"), 60},
                     {QStringLiteral("NameSmall2"), QStringLiteral("Код2"), 60},
                     {QStringLiteral("Name"), QStringLiteral("Наименование"), 287}};
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид підстави надання земель ");
        s.createCaption = QStringLiteral("Створення виду підстави надання ділянок");
        s.changeCaption = QStringLiteral("Зміна виду підстави надання ділянок");
        // In the order they stand on the window; the registering body follows (TypeDecEditor).
        s.boxes = {box(QStringLiteral("ID_TypeDec"), QStringLiteral("Код документу")),
                   box(QStringLiteral("NameSmall1"), QStringLiteral("Код для реєстраційної картки")),
                   box(QStringLiteral("NameSmall2"), QStringLiteral("Код для файлу обміну")),
                   nameBox()};
        // ID_TypeOrg is required although it has no box in the spec; TypeDecEditor adds the combo
        // and the number box that write it.
        s.required = requiredWith(
            {QStringLiteral("Name"), QStringLiteral("NameSmall1"), QStringLiteral("ID_TypeOrg")},
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Найменування\", \"Код для реєстраційної "
                           "картки\" та \"Код реєстраційного органу\" !"));
        break;

    case SimpleListKind::TypePerson:
        s.listName = QStringLiteral("TListTypePerson");
        s.editorName = QStringLiteral("TNewTypePerson");
        s.dataSet = dm.TbTypePerson;
        s.caption = QStringLiteral("Список категорій землекористувачів");
        // The list calls the number "Код" and the group "Номер"; the editor names them otherwise.
        s.columns = {{QStringLiteral("Number"), QStringLiteral("Код"), 60},
                     {QStringLiteral("Groupe"), QStringLiteral("Номер"), 60},
                     {QStringLiteral("Name"), QStringLiteral("Найменування"), 287}};
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити категорію землекористувачів ");
        s.createCaption = QStringLiteral("Створення категорії землекористувача");
        s.changeCaption = QStringLiteral("Зміна категорії землекористувача");
        s.boxes = {box(QStringLiteral("ID_TypePerson"), QStringLiteral("Код запису")),
                   box(QStringLiteral("Groupe"), QStringLiteral("Код з форми 6-зем")),
                   box(QStringLiteral("Number"), QStringLiteral("Номер")),
                   nameBox()};
        s.required = requiredWith(
            {QStringLiteral("Number"), QStringLiteral("Name")},
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Номер\" та \"Найменування\" !"));
        s.postingRule = PostingRule::Post;
        s.editorCloseRule = EditorCloseRule::Abandon;
        break;

    // Posts without rereading and abandons a change on close, like countries, but with the default
    // show and double-click rules.
    case SimpleListKind::TypeBlank:
        s.listName = QStringLiteral("TListTypeBlank");
        s.editorName = QStringLiteral("TNewTypeBlank");
        s.dataSet = dm.TbTypeBlank;
        s.caption = QStringLiteral("Список видів документу");
        s.columns = codeAndName(QStringLiteral("ID_TypeBlank"));
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид документу ");
        s.createCaption = QStringLiteral("Створення виду документу");
        s.changeCaption = QStringLiteral("Зміна виду документу");
        s.boxes = {box(QStringLiteral("ID_TypeBlank"), QStringLiteral("Код документу")), nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        s.postingRule = PostingRule::Post;
        s.editorCloseRule = EditorCloseRule::Abandon;
        break;

    case SimpleListKind::TypeActivity:
        s.listName = QStringLiteral("TListTypeActivity");
        s.editorName = QStringLiteral("TNewTypeActivity");
        s.dataSet = dm.TbTypeActivity;
        s.caption = QStringLiteral("База підстав діяльності фізичних осіб");
        s.columns = {{QStringLiteral("ID_TypeActivity"), QStringLiteral("Код"), 60},
                     {QStringLiteral("Name_Who"), QStringLiteral("Підстава"), 287}};
        // The grounds of activity keep the caller's mode, and their delete question quotes
        // Name_Who instead of Name.
        s.showRule = ListShowRule::OpensEditorKeepsMode;
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити підставу діяльності - ");
        s.deleteQuestionField = QStringLiteral("Name_Who");
        s.createCaption = QStringLiteral("Створення нової підстави діяльності фізичних осіб");
        s.changeCaption = QStringLiteral("Зміна існуючої підстави діяльності фізичних осіб");
        s.boxes = {{QStringLiteral("ID_TypeActivity"), QStringLiteral("Код підстави"), {}, true},
                   box(QStringLiteral("Name_Who"), QStringLiteral("Підстава")),
                   box(QStringLiteral("Name_Whom"), QStringLiteral("Підстави"))};
        s.required = {{QStringLiteral("Name_Who"),
                       QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Підстава\" !")}};
        s.editorCloseRule = EditorCloseRule::Abandon;
        break;

    case SimpleListKind::TypeStreet:
        s.listName = QStringLiteral("TListTypeStreet");
        s.editorName = QStringLiteral("TNewTypeStreet");
        s.dataSet = dm.TbTypeStreet;
        s.caption = QStringLiteral("Список видів вулиць/проїздів");
        s.columns = codeAndName(QStringLiteral("ID_TypeStreet"));
        s.showRule = ListShowRule::OpensEditorKeepsMode;
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид вулиць/проїздів ");
        s.createCaption = QStringLiteral("Створення виду улиці/проїзду");
        s.changeCaption = QStringLiteral("Зміна виду улиці/проїзду");
        s.boxes = {box(QStringLiteral("ID_TypeStreet"), QStringLiteral("Код запису")), nameBox(),
                   box(QStringLiteral("NameSmall"), QStringLiteral("скорочено"))};
        // Street kinds need their code typed as well as the name; place kinds below do the same.
        s.required = requiredWith(
            {QStringLiteral("ID_TypeStreet"), QStringLiteral("Name")},
            QStringLiteral("Перед збереженням необхідно заповнити поля \"Код запису\" та \"Найменування\" !"));
        s.postingRule = PostingRule::Post;
        break;

    case SimpleListKind::TypePlace:
        s.listName = QStringLiteral("TListTypePlace");
        s.editorName = QStringLiteral("TNewTypePlace");
        s.dataSet = dm.TbTypePlace;
        s.caption = QStringLiteral("Список типів населених пунктів");
        s.columns = codeAndName(QStringLiteral("ID_TypePlace"));
        s.showRule = ListShowRule::OpensEditorKeepsMode;
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити тип населеного пункту ");
        s.createCaption = QStringLiteral("Створення виду населеного пункту");
        s.changeCaption = QStringLiteral("Зміна виду населеного пункту");
        s.boxes = {box(QStringLiteral("ID_TypePlace"), QStringLiteral("Код запису")), nameBox()};
        s.required = requiredWith(
            {QStringLiteral("ID_TypePlace"), QStringLiteral("Name")},
            QStringLiteral("Перед збереженням необхідно заповнити поле \"Код запису\" та \"Найменування\" !"));
        s.postingRule = PostingRule::Post;
        break;

    // Order states keep every default rule, and so do the kinds of work below.
    case SimpleListKind::TypeAgrState:
        s.listName = QStringLiteral("TListTypeAgrState");
        s.editorName = QStringLiteral("TNewTypeAgrState");
        s.dataSet = dm.TbTypeAgrState;
        s.caption = QStringLiteral("Список видів стану замовлень");
        s.columns = codeAndName(QStringLiteral("ID_TypeAgrState"));
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид стану замовлень ");
        s.createCaption = QStringLiteral("Створення виду стану замовлень");
        s.changeCaption = QStringLiteral("Зміна виду стану замовлень");
        s.boxes = {box(QStringLiteral("ID_TypeAgrState"), QStringLiteral("Код запису")), nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        break;

    case SimpleListKind::TypeWork:
        s.listName = QStringLiteral("TListTypeWork");
        s.editorName = QStringLiteral("TNewTypeWork");
        s.dataSet = dm.TbTypeWork;
        s.caption = QStringLiteral("Список видів робіт");
        s.columns = codeAndName(QStringLiteral("ID_TypeWork"));
        s.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити вид робіт ");
        s.createCaption = QStringLiteral("Створення виду робіт");
        s.changeCaption = QStringLiteral("Зміна виду робіт");
        s.boxes = {box(QStringLiteral("ID_TypeWork"), QStringLiteral("Код запису")), nameBox()};
        s.required = {{QStringLiteral("Name"), kNameMessage}};
        break;
    }
    return s;
}

// The grounds of activity: the code is the database's and only shown, like a label; the user
// starts at the ground itself.
class TypeActivityEditor : public EditorForm {
public:
    // Makes the code box look like a label: no frame, no focus, and the tooltip colours of the
    // current palette.
    TypeActivityEditor(const EditorDescriptor &descriptor, QWidget *parent) : EditorForm(descriptor, parent)
    {
        QLineEdit *code = box(QStringLiteral("ID_TypeActivity"));
        code->setFrame(false);
        code->setFocusPolicy(Qt::NoFocus);
        QPalette p = code->palette();
        p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
        p.setColor(QPalette::Text, p.color(QPalette::ToolTipText));
        code->setPalette(p);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Focus is set after the base handler has run, so the cursor starts on Name_Who.
        EditorForm::showEvent(event);
        box(QStringLiteral("Name_Who"))->setFocus();
    }
};

// The kinds of land-grant grounds name their registering body three ways, all writing
// ID_TypeOrg: a drop-down of the bodies by name, the number itself, and the list of bodies.
class TypeDecEditor : public EditorForm {
public:
    // Adds one row bound twice to ID_TypeOrg of the grounds record: the combo shows the body's
    // Name looked up in TbTypeOrg, the line edit the number itself, and the button opens the
    // bodies list. owner is kept for that list and is not the Qt parent.
    TypeDecEditor(const EditorDescriptor &descriptor, QWidget *parent, QWidget *owner)
        : EditorForm(descriptor, parent), m_owner(owner)
    {
        ds::DataSet &decs = *descriptor.dataSet;
        ds::DataSet &orgs = *DM2()->TbTypeOrg;
        const QString key = QStringLiteral("ID_TypeOrg");

        auto *label = new QLabel(QStringLiteral("Код реєстраційного органу"), this);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        m_combo = new QComboBox(this);   // DBLookupComboBox1
        m_combo->setObjectName(QStringLiteral("DBLookupComboBox1"));
        m_combo->setMinimumContentsLength(20);
        m_number = new QLineEdit(this);   // DBEdit6
        m_number->setObjectName(QStringLiteral("DBEdit6"));
        // Wide enough for eight digits in the current font.
        m_number->setMaximumWidth(m_number->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
        auto *pick = new QToolButton(this);   // SpeedButton5
        pick->setObjectName(QStringLiteral("SpeedButton5"));
        pick->setText(QStringLiteral("..."));
        pick->setToolTip(QStringLiteral("Перелік органів"));
        pick->setFocusPolicy(Qt::NoFocus);
        label->setBuddy(m_combo);

        // Both widgets are bound to the same ID_TypeOrg field of the grounds record.
        binders()->lookupCombo(m_combo, decs, key, orgs, key, QStringLiteral("Name"));
        binders()->lineEdit(m_number, decs, key);

        auto *row = new QHBoxLayout;
        row->addWidget(m_combo, 1);
        row->addWidget(m_number);
        row->addWidget(pick);
        boxLayout()->addRow(label, row);
        connect(pick, &QToolButton::clicked, this, [this] { chooseBody(); });

        // The name is typed before the exchange code, though it stands below it.
        QWidget *chain[] = {box(QStringLiteral("ID_TypeDec")), box(QStringLiteral("NameSmall1")),
                            box(QStringLiteral("Name")), box(QStringLiteral("NameSmall2")),
                            m_combo, m_number, saveButton(), cancelButton()};
        // Each neighbouring pair is linked, so the eight widgets give seven links from the record
        // code to Cancel.
        for (size_t i = 1; i < std::size(chain); ++i)
            keepTabOrder(chain[i - 1], chain[i]);
    }

private:
    // Opens the bodies list in "Select" and, on "Ok", copies the ID_TypeOrg of TbTypeOrg's current
    // row into the grounds record; any other answer changes nothing.
    void chooseBody()
    {
        ListForm *bodies = SimpleList(SimpleListKind::TypeOrg, m_owner);
        bodies->setHint(QLatin1String(formmode::Select));
        bodies->exec();
        if (bodies->hint() != QLatin1String(formmode::Ok))
            return;
        try {
            descriptor().dataSet->fieldByName(QStringLiteral("ID_TypeOrg"))
                .setValue(DM2()->TbTypeOrg->fieldByName(QStringLiteral("ID_TypeOrg")).value());
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    // QPointer turns null when the owner is deleted, so the bodies list is then asked for with a
    // null owner.
    QPointer<QWidget> m_owner;
    QComboBox *m_combo = nullptr;
    QLineEdit *m_number = nullptr;
};

// Copies the spec into an EditorDescriptor and picks the class by kind: TypeDec and TypeActivity
// get their subclasses, every other kind a plain EditorForm.
EditorForm *makeEditor(SimpleListKind kind, const PairSpec &s, QWidget *parent, QWidget *owner)
{
    EditorDescriptor e;
    e.dataSet = s.dataSet;
    e.createCaption = s.createCaption;
    e.changeCaption = s.changeCaption;
    e.boxes = s.boxes;
    e.required = s.required;
    e.postingRule = s.postingRule;
    e.closeRule = s.editorCloseRule;
    e.helpTopic = kHelpTopic;

    EditorForm *editor = nullptr;
    switch (kind) {
    case SimpleListKind::TypeDec: editor = new TypeDecEditor(e, parent, owner); break;
    case SimpleListKind::TypeActivity: editor = new TypeActivityEditor(e, parent); break;
    default: editor = new EditorForm(e, parent); break;
    }
    editor->setObjectName(s.editorName);
    // Room for a name of a hundred characters and more without scrolling at once.
    editor->setMinimumWidth(420);
    // Only kinds with a built-in caption get a title here, which today means countries.
    if (!s.builtInCaption.isEmpty())
        editor->setWindowTitle(s.builtInCaption);
    return editor;
}

// Makes the list for one kind with owner as its parent; the editor waits in createEditor until the
// list first needs one.
ListForm *makeList(SimpleListKind kind, QWidget *owner)
{
    TDM2 *dm = DM2();
    Q_ASSERT(dm);
    // The spec is computed once and copied into the callback, so the editor gets the same boxes
    // and rules the list was made with.
    const PairSpec s = pairSpec(kind, *dm);

    ListDescriptor l;
    l.caption = s.caption;
    l.dataSet = s.dataSet;
    l.columns = s.columns;
    // owner is held as a QPointer so that a deleted owner reaches makeEditor as null.
    l.createEditor = [kind, s, owner = QPointer<QWidget>(owner)](QWidget *parent) {
        return makeEditor(kind, s, parent, owner);
    };
    l.showRule = s.showRule;
    l.doubleClickRule = s.doubleClickRule;
    // Every simple list leaves its answer text as it is on close.
    l.closeRule = ListCloseRule::None;
    l.deleteQuestion = s.deleteQuestion;
    l.deleteQuestionField = s.deleteQuestionField;
    l.deleteQuestionEnd = s.deleteQuestionEnd;
    l.helpTopic = kHelpTopic;

    auto *list = new ListForm(l, owner);
    list->setObjectName(s.listName);

    switch (kind) {
    case SimpleListKind::Country: {
        // The country grid takes the grid's own delete key as well, with the plain question.
        auto *remove = new QAction(list);
        remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
        // WidgetShortcut makes the key work only while the grid itself has focus.
        remove->setShortcutContext(Qt::WidgetShortcut);
        list->grid()->addAction(remove);
        ds::DataSet *countries = s.dataSet;
        QObject::connect(remove, &QAction::triggered, list, [list, countries] {
            // Nothing happens on a closed or empty table, so this handler calls remove() only when
            // a row exists.
            if (!countries->isActive() || countries->isEmpty())
                return;
            if (ui::messageBox(QStringLiteral("Видалити запис?"), ui::Icon::Question, ui::Buttons::OkCancel, {},
                               list)
                != ui::Answer::Ok)
                return;
            try {
                countries->remove();
            } catch (...) {
                ui::showCurrentException(list);
            }
        });
        break;
    }
    case SimpleListKind::TypeActivity:
        // Only the grounds of activity get their own hint on the choose button.
        list->chooseAction()->setToolTip(QStringLiteral("Вибір запису"));
        break;
    default:
        break;
    }
    return list;
}

}  // namespace

// at() throws std::out_of_range for a kind past TypeWork; otherwise the kind's slot is asked for
// its list, with makeList as the way to make it.
ListForm *SimpleList(SimpleListKind kind, QWidget *owner)
{
    return g_lists.at(size_t(kind)).getMade([kind, owner] { return makeList(kind, owner); });
}

void DestroySimpleLists()
{
    // Goes over every kind's slot, whether or not its list was ever made.
    for (ui::SingleWindow<ListForm> &slot : g_lists)
        slot.destroy();
}

// The mode goes into the answer text before exec, and the caller reads the answer and the current
// row of the list's data set afterwards.
void OpenSimpleList(SimpleListKind kind, const QString &mode, QWidget *owner)
{
    ListForm *list = SimpleList(kind, owner);
    list->setHint(mode);
    list->exec();
}
