/*
 * Builds the persons list over TDM1's QbPeople together with its editor and its sort and search
 * setup, and keeps it in one file-wide slot. makeList fills a ListDescriptor for the grid, an
 * EditorDescriptor and PlaceEditor texts for TNewPeople, and a DirectoryList setup, then hands
 * them to a DirectoryList. The editor is built later, by the createEditor callback, when the list
 * first needs it. The public functions reach the list only through g_list: PeopleList asks for it,
 * OpenPeopleList writes the mode and runs it, PeopleSeek reads its search window,
 * DestroyPeopleList drops it.
 */
#include "directories/PeopleLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/ZovDeclension.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/DataSetModel.h"
#include "dataset/FieldBinders.h"
#include "directories/DirectoryList.h"
#include "directories/FNewForAll.h"
#include "directories/FSeekDirectory.h"
#include "directories/PersonRules.h"
#include "directories/PlaceEditor.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

namespace {

// The one slot the persons list lives in; every public function below goes through it, so its
// callers share one list, one data set position and one answer text.
ui::SingleWindow<ListForm> g_list;
// Shared by the list and its editor, so both open the same help topic.
constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::User;

// The person editor: names with their declined forms, country, address, tax number with the
// date of birth it holds, identity document.
class TNewPeople : public PlaceEditor {
public:
    // Adds to the PlaceEditor boxes the decline buttons, two country rows, the birth-date row and
    // the document rows. Rows are placed with rowOf on boxes already in the layout, and each
    // insertion shifts the rows after it, so the order of the steps below decides where each new
    // row lands.
    TNewPeople(const EditorDescriptor &descriptor, const Texts &texts, QWidget *parent)
        : PlaceEditor(descriptor, texts, parent)
    {
        ds::DataSet &record = *descriptor.dataSet;
        const QString decline = QStringLiteral("Склонение фамилии");
        // Both side buttons run the same declining, which fills whichever of the two name forms is
        // still blank.
        QToolButton *dative = sideButton(box(QStringLiteral("Family2")), QStringLiteral("SpeedButton60"), QStringLiteral("..."), decline);
        QToolButton *genitive = sideButton(box(QStringLiteral("Family3")), QStringLiteral("SpeedButton61"), QStringLiteral("..."), decline);
        connect(dative, &QToolButton::clicked, this, [this] { declineNames(); });
        connect(genitive, &QToolButton::clicked, this, [this] { declineNames(); });

        // The country list opens as a list here: a double-click edits a country, "Обрати" chooses.
        const int countryRow = rowOf(box(QStringLiteral("Family3"))) + 1;
        // The country row goes right below the genitive name. The empty list mode opens the
        // country list as a plain list, where a double-click edits a country and "Обрати" chooses.
        // Citizenship draws on the same list and stores that list's ID_Country value in its own
        // field.
        addListRow(QStringLiteral("ID_Country"), QStringLiteral("Держва"), SimpleListKind::Country,
                     QStringLiteral("ID_Country"), QStringLiteral("Список держав"), countryRow, QString());
        addListRow(QStringLiteral("Citizenship"), QStringLiteral("Громодянство"), SimpleListKind::Country,
                     QStringLiteral("ID_Country"), QStringLiteral("Список держав"), rowOf(box(QStringLiteral("Phone"))) + 1,
                     QString());

        // The birth date has no box in the descriptor, so its date editor is made and bound to
        // DateBirthes here.
        m_birth = new ds::CheckDateEdit(this);
        m_birth->setObjectName(QStringLiteral("DateBirthes"));
        binders()->dateEdit(m_birth, record, QStringLiteral("DateBirthes"));
        auto *birthButton = new QToolButton(this);
        birthButton->setObjectName(QStringLiteral("sbBirth"));
        birthButton->setText(QStringLiteral("..."));
        birthButton->setToolTip(QStringLiteral("Формирование даты рождения по идентификационному коду"));
        birthButton->setFocusPolicy(Qt::NoFocus);
        auto *birthLine = new QHBoxLayout;
        birthLine->addWidget(m_birth);
        birthLine->addWidget(birthButton);
        birthLine->addStretch();
        // Read after the citizenship row went in, so the birth row lands right under the tax
        // number wherever that row now stands.
        const int taxRow = rowOf(box(QStringLiteral("Taxcode")));
        boxLayout()->insertRow(taxRow + 1, QStringLiteral("Дата народження"), birthLine);
        connect(birthButton, &QToolButton::clicked, this, [this] { birthDateFromTaxCode(); });

        // taxRow + 2 counts the birth-date row just inserted at taxRow + 1, so the document kind
        // follows the date and comes before the row that stood after the tax number.
        addListRow(QStringLiteral("ID_TypeDoc"), QStringLiteral("Вид документу"), SimpleListKind::TypeDoc,
                     QStringLiteral("ID_TypeDoc"), QStringLiteral("Список видів документів"), taxRow + 2);
        m_issued = new ds::CheckDateEdit(this);
        m_issued->setObjectName(QStringLiteral("Pas_Date"));
        binders()->dateEdit(m_issued, record, QStringLiteral("Pas_Date"));
        // rowOf is asked again because the rows above have moved; the issue date goes right under
        // the document number.
        boxLayout()->insertRow(rowOf(box(QStringLiteral("Pas_Number"))) + 1, QStringLiteral("дата видачі"), m_issued);
        // The tax number box takes at most 12 characters.
        box(QStringLiteral("Taxcode"))->setMaxLength(12);
        resize(560, sizeHint().height());
    }

    // "Склонение фамилии": the declined forms of the full name, into boxes still empty.
    void declineNames()
    {
        // commitInput pushes what is typed into the record first, since the names are read from
        // the record, not from the boxes; when it returns false nothing is declined.
        if (!commitInput())
            return;
        ds::DataSet &record = *descriptor().dataSet;
        const QString family = record.fieldByName(QStringLiteral("Family")).asString().trimmed();
        // A form already in the record is kept; only a blank one, spaces counting as blank, gets
        // the declined text.
        if (record.fieldByName(QStringLiteral("Family2")).asString().trimmed().isEmpty())
            setColumn(QStringLiteral("Family2"), FullNameDative(family));
        if (record.fieldByName(QStringLiteral("Family3")).asString().trimmed().isEmpty())
            setColumn(QStringLiteral("Family3"), FullNameGenitive(family));
    }

    // Fills DateBirthes from the first five digits of the tax number, e.g. a code starting "00366"
    // gives 1 January 1901. A short code, or one with a non-digit among its first five characters,
    // ends in a message and leaves the date as it was; a date already set is replaced only after
    // the user agrees.
    void birthDateFromTaxCode()
    {
        if (!commitInput())
            return;
        ds::DataSet &record = *descriptor().dataSet;
        const QString code = record.fieldByName(QStringLiteral("Taxcode")).asString().trimmed();
        // Under five characters there is nothing to read a date from, and this case gets its own
        // message.
        if (code.size() < 5) {
            ui::messageBox(QStringLiteral("Для выполнения операции формирования даты рождения по идентификационному "
                                          "коду необходимо ввести значение идентификационного кода."),
                           ui::Icon::Information, ui::Buttons::Ok, {}, this);
            return;
        }
        // With at least five characters present, an invalid date here means one of the first five
        // is not a digit.
        const QDate date = BirthDateFromTaxCode(code);
        // Only digits hold a date; the old box ended in a raw conversion error here.
        if (!date.isValid()) {
            ui::messageBox(QStringLiteral("Перші п'ять символів ідентифікаційного коду мають бути цифрами. "
                                          "Дату народження не змінено."),
                           ui::Icon::Warning, ui::Buttons::Ok, {}, this);
            return;
        }
        // Only a date already present is asked about; an empty field is filled straight away.
        if (!record.fieldByName(QStringLiteral("DateBirthes")).isNull()
            && ui::messageBox(QStringLiteral("Вы уверены, что хотите выполнить формирование даты рождения по "
                                             "идентификационному коду ?"),
                              ui::Icon::Question, ui::Buttons::OkCancel, {}, this)
                   != ui::Answer::Ok)
            return;
        // The field takes a date-time, so the date is stored at midnight.
        setColumn(QStringLiteral("DateBirthes"), QDateTime(date, QTime(0, 0)));
    }

private:
    // The two date editors made in the constructor, because the descriptor has no boxes for these
    // fields.
    ds::CheckDateEdit *m_birth = nullptr;
    ds::CheckDateEdit *m_issued = nullptr;
};

// Puts together the list, editor and directory setup for the persons and makes the DirectoryList
// as a child of owner. Nothing here opens a window, and the editor itself is made only when
// createEditor is called.
ListForm *makeList(QWidget *owner)
{
    // The list, its editor and the search all work on dm->QbPeople, so the row the user picks is
    // the row the editor changes and the caller reads.
    TDM1 *dm = DM1();
    ListDescriptor l;
    l.caption = QStringLiteral("Список фізичних осіб");
    l.dataSet = dm->QbPeople;
    l.columns = {ds::GridColumn(QStringLiteral("Taxcode"), QStringLiteral("Код"), 100).aligned(Qt::AlignCenter),
                 ds::GridColumn(QStringLiteral("Family"), QStringLiteral("ПІБ"), 260),
                 ds::GridColumn(QStringLiteral("Address"), QStringLiteral("Адреса"), 300)};
    // An empty person table opens the editor first and the caller's mode stays in the answer text;
    // a double-click chooses under "Select" and changes the row otherwise.
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.doubleClickRule = DoubleClickRule::ByMode;
    l.closeRule = ListCloseRule::None;
    // The delete question is this text, then the row's Family value, then " ?".
    l.deleteQuestion = QStringLiteral("Ви впевнені, що бажаєте видалити фізичну особу - ");
    l.deleteQuestionField = QStringLiteral("Family");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;

    // The boxes come in the order the editor shows them, and they include every field PlaceEditor
    // asks for: ID_Kuatu, ID_Street, the three house numbers and Address.
    EditorDescriptor e;
    e.dataSet = dm->QbPeople;
    e.createCaption = QStringLiteral("Створення нової фізичної особи");
    e.changeCaption = QStringLiteral("Зміна параметрів фізичної особи");
    e.boxes = {{QStringLiteral("Family"), QStringLiteral("Фамілія Ім'я Побатькові"), {}, false},
               {QStringLiteral("Family2"), QStringLiteral("кому ?"), {}, false},
               {QStringLiteral("Family3"), QStringLiteral("кого ?"), {}, false},
               {QStringLiteral("ID_Kuatu"), QStringLiteral("Код КУАТУ"), {}, false},
               {QStringLiteral("ID_Street"), QStringLiteral("Вулиця"), {}, false},
               {QStringLiteral("Num_House"), QStringLiteral("Будинок"), {}, false},
               {QStringLiteral("Num_GrpHouse"), QStringLiteral("Корпус"), {}, false},
               {QStringLiteral("Num_Flat"), QStringLiteral("Квартира"), {}, false},
               {QStringLiteral("Address"), QStringLiteral("Адреса"), {}, false},
               {QStringLiteral("Phone"), QStringLiteral("Телефон"), {}, false},
               {QStringLiteral("Taxcode"), QStringLiteral("Ідентифікаційний код"), {}, false},
               {QStringLiteral("Pas_Serial"), QStringLiteral("Документ серія"), {}, false},
               {QStringLiteral("Pas_Number"), QStringLiteral("номер"), {}, false},
               {QStringLiteral("Pas_Take"), QStringLiteral("видано"), {}, false}};
    // Family is the one required field, with this message when it is blank.
    e.required = {{QStringLiteral("Family"),
                   QStringLiteral("Перед тем, как сохранить необходимо заполнить поле \"Фамилия Имя Отчество\" !")}};
    // Saving posts the record without reading the data set again; closing the editor other than by
    // its buttons abandons the pending change.
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = kHelpTopic;
    // Name look-ups of other windows see the person just stored.
    e.afterSave = [dm] { dm->QsPeople->refresh(); };
    // In the order of PlaceEditor::Texts: chooser hint, street list hint, street-before-code
    // message, address button hint, address question.
    PlaceEditor::Texts texts{QStringLiteral("Список населених пунктів"), QStringLiteral("Список вулиць"),
                             QStringLiteral("Перед тим як обрати вулицю потрібно заполнити поле \"Код КУАТУ\" !"),
                             QStringLiteral("Автоматично заповнити адресу"),
                             QStringLiteral("Виконати заповнення поля \"Адреса\" ?")};
    // e and texts are captured by value because this callback runs later, when the list first
    // needs an editor, long after makeList has returned.
    l.createEditor = [e, texts](QWidget *parent) -> EditorForm * {
        auto *editor = new TNewPeople(e, texts, parent);
        editor->setObjectName(QStringLiteral("TNewPeople"));
        return editor;
    };

    // The list and its search window share ID_People as their key.
    DirectoryList::Setup s;
    s.key = QStringLiteral("ID_People");
    s.sorts = {{QStringLiteral("Сортування за порядком"), QStringLiteral("Код запису"), QStringLiteral("PR_People")},
               {QStringLiteral("Сортування по идентифікаційному номеру"), QStringLiteral("Ідент. номер"),
                QStringLiteral("SE_People_ID")},
               {QStringLiteral("Сортування за ПІБ"), QStringLiteral("ПІБ"), QStringLiteral("SE_People_Name")}};
    s.firstSort = 2;
    s.seek.caption = QStringLiteral("Пошук фізичної особи");
    s.seek.captions[0] = QStringLiteral("ПІБ");
    s.seek.captions[1] = QStringLiteral("Адреса проживання");
    s.seek.captions[2] = QStringLiteral("Індивідуальний номер");
    s.seek.target = dm->QbPeople;
    s.seek.key = s.key;
    // The search window's kind picks one of the three captions above: 0 searches by name, 1 by
    // address, and 2 or any other value by tax number.
    s.seek.seek = [dm](ds::DataSet &hits, int kind, const QString &text) {
        dm->SeekPeople(hits, kind == 0   ? TDM1::PeopleSeek::Name
                             : kind == 1 ? TDM1::PeopleSeek::Address
                                         : TDM1::PeopleSeek::TaxCode,
                       text);
    };
    s.seekName = QStringLiteral("TSeekPeople");
    s.quickCaption = QStringLiteral("Знайти фізичну особу");
    // The quick search looks codes up in TAXCODE; each of the two missing messages holds one %1
    // placeholder.
    s.codeField = QStringLiteral("TAXCODE");
    s.codeMissing = QStringLiteral("Індивідуальний код %1 не знайдено у базі !");
    s.nameMissing = QStringLiteral("Фізичну особу %1 не знайдено у базі !");
    // Refreshes QsPeople, the same step the editor takes after a save.
    s.reread = [dm] { dm->QsPeople->refresh(); };
    s.chooseEdits = true;
    // Made as a DirectoryList so that PeopleSeek can cast back to it and reach its search window.
    auto *list = new DirectoryList(l, s, owner);
    list->setObjectName(QStringLiteral("TListPeople"));
    return list;
}

}  // namespace

// owner is used only inside the maker lambda, that is, only when the list gets made.
ListForm *PeopleList(QWidget *owner)
{
    return g_list.getMade([owner] { return makeList(owner); });
}

// The mode goes into the answer text before exec, as ListForm expects; afterwards the caller reads
// the answer through PeopleList(...)->hint() and the chosen person as QbPeople's current record.
void OpenPeopleList(const QString &mode, QWidget *owner)
{
    ListForm *list = PeopleList(owner);
    list->setHint(mode);
    list->exec();
}

// qobject_cast gives null both when the slot holds no list and when it holds a ListForm that is
// not a DirectoryList, so callers must check the result.
TSeekDirectory *PeopleSeek()
{
    auto *list = qobject_cast<DirectoryList *>(g_list.existing());
    return list ? list->seekWindow() : nullptr;
}

void DestroyPeopleList()
{
    g_list.destroy();
}
