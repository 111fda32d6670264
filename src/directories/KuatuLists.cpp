/*
 * Builds the four territorial lists and their editors from one table of per-level settings and
 * keeps one window per level. KuatuList makes a level's list on first request through makeList,
 * which fills a ListDescriptor and an EditorDescriptor from levelSpecs and adds a factory for
 * TerritoryEditor; TerritoryList adds the answer that tells whether to go down a level and header
 * lines that reopen the upper lists. InstallKuatuChooser plugs these lists into TDM2 as its
 * chooser, turning a list's closing hint into a KuatuAnswer, and DestroyKuatuLists removes that
 * chooser before dropping the windows. g_owner keeps an owner so lists opened from inside other
 * lists still get a parent.
 */
#include "directories/KuatuLists.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include <array>
#include <utility>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/EditorForm.h"
#include "directories/FirmStaffChoosers.h"
#include "directories/KuatuHeader.h"
#include "directories/ListForm.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using Level = TDM2::KuatuList;

namespace {

// One slot per level, indexed by the level's integer value, like levelSpecs.
std::array<ui::SingleWindow<ListForm>, 4> g_lists;
// QPointer becomes null when the owner is destroyed, so later lists are then made without a parent
// rather than under a deleted one.
QPointer<QWidget> g_owner;

constexpr ui::HelpTopic kHelpTopic = ui::HelpTopic::Lists;

// One authority of a level: a firm and a person of its staff.
struct Authority {
    QString firmCaption;     // "Рада", "Земельні ресурси"
    QString personCaption;   // "голова", "начальник", "глава"
    QString firmField;
    QString personField;
};

// Where the level that names its authorities differs in what a chosen firm or person fills.
enum class AuthorityStyle {
    District,   // area and district editors: the staff row's name beside the person
    Council,    // council and settlement editors: firm and head names, cleared without staff
};

QString fieldText(ds::DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).asString();
}

// The editor of one level: its boxes, the names of the levels above, the authority lines.
class TerritoryEditor : public EditorForm {
public:
    TerritoryEditor(const EditorDescriptor &descriptor, Level level, const QList<Authority> &authorities,
                    QWidget *parent)
        : EditorForm(descriptor, parent), m_level(level)
    {
        // Council and settlement editors fill names differently from area and district editors
        // when a firm or person is chosen.
        m_style = (level == Level::Advice || level == Level::Place) ? AuthorityStyle::Council
                                                                     : AuthorityStyle::District;
        ds::DataSet &set = *descriptor.dataSet;
        // The names of the levels above, read-only, over the boxes.
        QList<KuatuHeader::Line> lines;
        static const QString captions[] = {QStringLiteral("Область"), QStringLiteral("Район"), QStringLiteral("Рада")};
        // A level shows every level above it: the area editor gets no header, the settlement
        // editor the area, district and council lines; three captions suffice because the lowest
        // level is never above another.
        for (int i = 0; i < int(level); ++i)
            lines.append({Level(i), captions[i], {}});
        if (!lines.isEmpty()) {
            m_header = new KuatuHeader(lines, true, this);
            // Row 0, so the upper levels' names stand above the level's own boxes.
            boxLayout()->insertRow(0, m_header);
        }
        // The kind of a council or settlement stands in a small box before its name.
        if (level == Level::Advice || level == Level::Place) {
            QLineEdit *name = box(QStringLiteral("Name"));
            auto *kind = new QLineEdit(this);
            kind->setObjectName(QStringLiteral("ID_TypePlace"));
            // The kind is a single character in a box about three characters wide, placed on the
            // name's row.
            kind->setMaxLength(1);
            kind->setMaximumWidth(kind->fontMetrics().horizontalAdvance(QStringLiteral("WWW")));
            binders()->lineEdit(kind, set, QStringLiteral("ID_TypePlace"));
            extendBoxRow(name, {kind}, {});
        }
        for (const Authority &a : authorities)
            addAuthority(a);
    }

    int exec() override
    {
        const FirmStaffChoosers &choosers = FirmStaffLists();
        // Runs on every opening, because choosers can be installed after the editor was made, and
        // names left from the previous record must not stay on screen.
        for (Line &l : m_authorities) {
            l.firmButton->setEnabled(bool(choosers.firm));
            l.personButton->setEnabled(bool(choosers.staff));
            l.firmName->clear();
            l.personName->clear();
            // The head's family name is shown on opening; the firms' names are not looked up.
            if (m_level != Level::Area)
                l.personName->setText(personFamily(descriptor().dataSet->fieldByName(l.a.personField).value()));
        }
        // Refreshed on opening as well as on the data sets' signals.
        if (m_header)
            m_header->refresh();
        return EditorForm::exec();
    }

private:
    struct Line {
        Authority a;
        QLineEdit *firmName = nullptr;
        QLineEdit *personName = nullptr;
        QToolButton *firmButton = nullptr;
        QToolButton *personButton = nullptr;
    };

    // Looks the person up by ID in DM1's QsPeople, which moves that set's cursor; a null, zero or
    // negative ID, an inactive set or an ID not found gives an empty name.
    static QString personFamily(const QVariant &id)
    {
        TDM1 *dm1 = DM1();
        if (!dm1 || id.isNull() || id.toInt() <= 0 || !dm1->QsPeople->isActive()
            || !dm1->QsPeople->locate(QStringLiteral("ID_People"), id))
            return {};
        return fieldText(dm1->QsPeople, "Family");
    }

    QToolButton *smallButton(const QString &tip, const QString &field)
    {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("sb") + field);
        b->setText(QStringLiteral("..."));
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        // Starts disabled; exec enables it only while the matching chooser is installed.
        b->setEnabled(false);
        return b;
    }

    void addAuthority(const Authority &a)
    {
        ds::DataSet &set = *descriptor().dataSet;
        Line l;
        l.a = a;
        // Builds one row: an editable number box bound to the ID field, a read-only name box and
        // the chooser button, handing the name box and button back through the references into the
        // Line.
        const auto line = [&](const QString &caption, const QString &field, QLineEdit *&name, QToolButton *&button) {
            auto *number = new QLineEdit(this);
            number->setObjectName(field);
            // Wide enough for nine digits.
            number->setMaximumWidth(number->fontMetrics().horizontalAdvance(QStringLiteral("000000000")));
            binders()->lineEdit(number, set, field);
            name = new QLineEdit(this);
            name->setObjectName(field + QStringLiteral("Name"));
            name->setReadOnly(true);
            name->setFocusPolicy(Qt::ClickFocus);
            button = smallButton(caption, field);
            auto *row = new QHBoxLayout;
            row->addWidget(number);
            row->addWidget(name, 1);
            row->addWidget(button);
            boxLayout()->addRow(caption, row);
        };
        line(a.firmCaption, a.firmField, l.firmName, l.firmButton);
        line(a.personCaption, a.personField, l.personName, l.personButton);
        // The index is captured rather than a reference, because the QList may move its elements
        // as it grows; the Line is appended after both connects, so the index equals its position.
        const int index = int(m_authorities.size());
        connect(l.firmButton, &QToolButton::clicked, this, [this, index] { chooseFirm(index); });
        connect(l.personButton, &QToolButton::clicked, this, [this, index] { choosePerson(index); });
        m_authorities.append(l);
    }

    // After the firm list returns a choice, writes the current QbFirm's ID into the firm field and
    // shows its Name_Who; the staff member under TbWorking's cursor, if there is one, fills the
    // person field. With no staff, the council style clears the person field and both name boxes,
    // while the district style leaves the earlier person in place.
    void chooseFirm(int index)
    {
        TDM1 *dm1 = DM1();
        const FirmStaffChoosers &choosers = FirmStaffLists();
        if (!dm1 || !choosers.firm || !choosers.firm(this))
            return;
        Line &l = m_authorities[index];
        ds::DataSet &set = *descriptor().dataSet;
        try {
            // The record is put into editing only when it is not already, so an edit begun by the
            // list carries on.
            if (!set.isEditing())
                set.edit();
            set.fieldByName(l.a.firmField).setValue(dm1->QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
            l.firmName->setText(fieldText(dm1->QbFirm, "Name_Who"));
            if (dm1->TbWorking->isActive() && !dm1->TbWorking->isEmpty()) {
                set.fieldByName(l.a.personField).setValue(dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).value());
            } else if (m_style == AuthorityStyle::Council) {
                set.fieldByName(l.a.personField).clear();
                l.firmName->clear();
                l.personName->clear();
            }
        } catch (...) {
            // A failure of edit or setValue is shown in a message box and the editor stays open.
            ui::showCurrentException(this);
        }
    }

    // Staff can only be chosen for the firm already stored in the firm field: QbFirm is first
    // moved to it, and when the field is empty or the firm is not found, no list opens. The
    // district style then shows TbWorking's People text, the council style the firm's Name_Who and
    // the person's family name from QsPeople.
    void choosePerson(int index)
    {
        TDM1 *dm1 = DM1();
        const FirmStaffChoosers &choosers = FirmStaffLists();
        Line &l = m_authorities[index];
        ds::DataSet &set = *descriptor().dataSet;
        if (!dm1 || !choosers.staff || !dm1->QbFirm->isActive()
            || !dm1->QbFirm->locate(QStringLiteral("ID_Firm"), set.fieldByName(l.a.firmField).value()))
            return;
        if (!choosers.staff(this))
            return;
        try {
            if (!set.isEditing())
                set.edit();
            const QVariant person = dm1->TbWorking->fieldByName(QStringLiteral("ID_People")).value();
            set.fieldByName(l.a.personField).setValue(person);
            if (m_style == AuthorityStyle::District) {
                l.personName->setText(fieldText(dm1->TbWorking, "People"));
            } else {
                l.firmName->setText(fieldText(dm1->QbFirm, "Name_Who"));
                l.personName->setText(personFamily(person));
            }
        } catch (...) {
            ui::showCurrentException(this);
        }
    }

    Level m_level;
    AuthorityStyle m_style = AuthorityStyle::District;
    KuatuHeader *m_header = nullptr;
    // Authority rows in the order added; the button lambdas reach them by index.
    QList<Line> m_authorities;
};

// A level's list: its answers "Ok" (go down a level) and "Selected" (stop here), the "Вибір"
// button, and the names of the levels above with buttons that move them.
class TerritoryList : public ListForm {
public:
    TerritoryList(const ListDescriptor &descriptor, Level level, QWidget *parent)
        : ListForm(descriptor, parent), m_level(level)
    {
        // Every level but the settlement gets a "Вибір" action that closes with Selected, so the
        // caller stops at this level instead of going down.
        if (level != Level::Place) {
            auto *pick = new QAction(QStringLiteral("Вибір"), this);
            pick->setToolTip(QStringLiteral("Вибір"));
            // Placed just before "Обрати" on the toolbar.
            toolBar()->insertAction(chooseAction(), pick);
            connect(pick, &QAction::triggered, this, [this] {
                if (!hasRows())
                    return;
                setHint(QLatin1String(formmode::Selected));
                accept();
            });
        }
        QList<KuatuHeader::Line> lines;
        static const QString captions[] = {QStringLiteral("Область"), QStringLiteral("Район"), QStringLiteral("Рада")};
        // Each button opens the upper level's list through KuatuList, the same window the chooser
        // uses; choosing there moves that level's current row, which the header then shows through
        // its signals.
        for (int i = 0; i < int(level); ++i) {
            const Level upper = Level(i);
            // The district list shows the area list without a mode; the lower lists choose.
            const bool select = level != Level::Region;
            lines.append({upper, captions[i], [this, upper, select] {
                              ListForm *list = KuatuList(upper, g_owner);
                              if (select)
                                  list->setHint(QLatin1String(formmode::Select));
                              list->exec();
                          }});
        }
        if (!lines.isEmpty())
            addHeaderWidget(new KuatuHeader(lines, false, this));
    }

    // Answers Ok when the current row has entries below, so the caller goes on to the next level,
    // and Selected otherwise, so it stops here; a district whose council set is empty closes with
    // Selected.
    void chooseRow() override
    {
        if (!hasRows())
            return;
        setHint(QLatin1String(goesDown() ? formmode::Ok : formmode::Selected));
        accept();
    }

private:
    // Whether the current row has entries on the level below.
    bool goesDown() const
    {
        TDM2 *dm = DM2();
        const auto hasAny = [](ds::DataSet *set) { return set->isActive() && !set->isEmpty(); };
        switch (m_level) {
        case Level::Area: return hasAny(dm->TbRegion);
        // A district or council whose code is 0 never goes down, whatever the lower set holds.
        case Level::Region: return dm->TbRegion->fieldByName(QStringLiteral("ID_Region")).asInteger() != 0 && hasAny(dm->TbAdvice);
        case Level::Advice: return dm->TbAdvice->fieldByName(QStringLiteral("ID_Advice")).asInteger() != 0 && hasAny(dm->TbPlace);
        // The settlement level always answers Ok, which ends the walk.
        case Level::Place: return true;
        }
        return true;
    }

    Level m_level;
};

EditorBox editBox(const char *field, const char *label)
{
    return {QLatin1String(field), QString::fromUtf8(label), {}, false};
}

// What sets one level's list and editor apart from the others'.
struct LevelSpec {
    const char *listName;
    const char *editorName;
    const char *caption;
    // A member pointer: the data set is read from whichever TDM2 DM2() returns at the time the
    // list is made.
    ds::DataSet *TDM2::*dataSet;
    const char *codeField;
    // Set for council and settlement: a double click then changes the row unless the list was
    // opened in Select mode.
    bool doubleClickByMode;
    const char *deleteQuestion;
    const char *createCaption;
    const char *changeCaption;
    QList<std::pair<const char *, const char *>> boxes;   // field, label
    // Fields that must be filled before saving; requiredMessage is the text that goes with them.
    QStringList required;
    const char *requiredMessage;
};

// In the order of TDM2::KuatuList.
const std::array<LevelSpec, 4> &levelSpecs()
{
    // Static, so the table is built once; entries are read by the level's integer value and must
    // keep the enum's order.
    static const std::array<LevelSpec, 4> specs{{
        {"TListArea", "TNewArea", "Список областей", &TDM2::TbArea, "ID_Area", false,
         "Ви впевнені, що бажаєте видалити область - ", "Створення області", "Зміна параметрів области",
         {{"ID_Area", "Код області"}, {"Name", "Назва області"}, {"NameSmall", "Номер області"}, {"Length", "Відстань"},
          {"Time", "Час"}},
         {QStringLiteral("Name"), QStringLiteral("ID_Area")},
         "Перед збереженням необхідно заповнити поля \"Код області\" и \"Назва області\" !"},
        {"TListRegion", "TNewRegion", "Список районів", &TDM2::TbRegion, "ID_Region", false,
         "Ви впевнені, що бажаєте видалити район - ", "Створення району", "Зміна параметрів району",
         {{"ID_Region", "Код району"}, {"Name", "Найменування"}, {"Length", "Відстань"}, {"Time", "Час"}},
         {QStringLiteral("Name"), QStringLiteral("ID_Region"), QStringLiteral("ID_Area")},
         "Перед збереженням потрібно заповнити поля \"Код області\", \"Код району\" и \"Найменування району\" !"},
        {"TListAdvice", "TNewAdvice", "Список рад", &TDM2::TbAdvice, "ID_Advice", true,
         "Ви впевнені, що бажаєте видалити раду - ", "Створення ради", "Зміна параметрів ради",
         {{"ID_Code", "Код запису"}, {"Name", "Найменування ради"}, {"ID_Area", "Код області"},
          {"ID_Region", "Код району"}, {"ID_Advice", "Код ради"}, {"Length", "Відстань"}, {"Time", "Час"}},
         {QStringLiteral("Name"), QStringLiteral("ID_Advice"), QStringLiteral("ID_Region"), QStringLiteral("ID_Area")},
         "Перед збереженням необхідно заповнити поля \"Код області\", \"Код району\", \"Код ради\" і \"Найменування ради\" !"},
        {"TListPlace", "TNewPlace", "Список населених пунктів", &TDM2::TbPlace, "ID_Place", true,
         "Ви впевнені, що бажаєте видалити населений пункт - ", "Створення населеного пункту", "Зміна населеного пункту",
         {{"ID_Code", "Код запису"}, {"Name", "Найменування"}, {"ID_Area", "Код області"}, {"ID_Region", "Код району"},
          {"ID_Advice", "Код ради"}, {"ID_Place", "Код населеного пункту"}, {"Length", "Відстань"}, {"Time", "Час"}},
         {QStringLiteral("Name"), QStringLiteral("ID_Place"), QStringLiteral("ID_Region"), QStringLiteral("ID_Area")},
         "Перед збереженням необхідно заповнити поля \"Код району\", \"Код області\", \"Код ради\", \"Код населеного пункту\" та \"Найменування населеного пункту\" !"},
    }};
    return specs;
}

ListForm *makeList(Level level, QWidget *owner)
{
    TDM2 *dm = DM2();
    const LevelSpec &spec = levelSpecs().at(size_t(level));
    ListDescriptor l;
    EditorDescriptor e;
    const Authority council{QStringLiteral("Рада"), QStringLiteral("голова"), QStringLiteral("Rda_Firm"),
                            QStringLiteral("Rda_People")};
    const Authority land{QStringLiteral("Земельні ресурси"), QStringLiteral("начальник"), QStringLiteral("Lnd_Firm"),
                         QStringLiteral("Lnd_People")};
    const Authority head{QStringLiteral("Рада"), QStringLiteral("глава"), QStringLiteral("Rda_Firm"),
                         QStringLiteral("Rda_People")};
    // Council editor: one Рада line with "глава"; settlement: one Рада line with "голова"; area
    // and district: Рада and land-resources lines. Both kinds of Рада line write Rda_Firm and
    // Rda_People.
    const QList<Authority> authorities = level == Level::Advice ? QList<Authority>{head}
                                         : level == Level::Place ? QList<Authority>{council}
                                                                 : QList<Authority>{council, land};
    const QString listName = QString::fromUtf8(spec.listName);
    const QString editorName = QString::fromUtf8(spec.editorName);
    const QString codeField = QString::fromUtf8(spec.codeField);
    l.caption = QString::fromUtf8(spec.caption);
    l.dataSet = dm->*spec.dataSet;
    if (spec.doubleClickByMode)
        l.doubleClickRule = DoubleClickRule::ByMode;
    // The close rule is set in two places: here for settlements, which turn any answer but Ok into
    // Cancel, and below for the other levels, which also keep Selected.
    if (level == Level::Place)
        l.closeRule = ListCloseRule::CancelUnlessOk;
    l.deleteQuestion = QString::fromUtf8(spec.deleteQuestion);
    e.createCaption = QString::fromUtf8(spec.createCaption);
    e.changeCaption = QString::fromUtf8(spec.changeCaption);
    for (const auto &[field, label] : spec.boxes)
        e.boxes.append(editBox(field, label));
    e.required = requiredWith(spec.required, QString::fromUtf8(spec.requiredMessage));
    if (level != Level::Place)
        l.closeRule = ListCloseRule::CancelUnlessOkOrSelected;
    // An empty list opens the editor for a new row at once and keeps the mode hint, so a chooser's
    // Select survives.
    l.showRule = ListShowRule::OpensEditorKeepsMode;
    l.deleteQuestionField = QStringLiteral("Name");
    l.deleteQuestionEnd = QStringLiteral(" ?");
    l.helpTopic = kHelpTopic;
    l.columns = {ds::GridColumn(codeField, QStringLiteral("Код"), 70).aligned(Qt::AlignHCenter),
                 {QStringLiteral("Name"), QStringLiteral("Найменування"), 300}};
    e.dataSet = l.dataSet;
    e.postingRule = PostingRule::Post;
    e.closeRule = EditorCloseRule::Abandon;
    e.helpTopic = kHelpTopic;
    // The descriptor, level, authorities and name are copied into the factory, because ListForm
    // calls it on the first create or change, long after makeList has returned.
    l.createEditor = [e, level, authorities, editorName](QWidget *parent) -> EditorForm * {
        auto *editor = new TerritoryEditor(e, level, authorities, parent);
        editor->setObjectName(editorName);
        editor->setMinimumWidth(460);
        return editor;
    };

    auto *list = new TerritoryList(l, level, owner);
    list->setObjectName(listName);
    if (level == Level::Area) {
        list->changeAction()->setToolTip(QStringLiteral("Знінити"));
        list->changeAction()->setText(QStringLiteral("Змінмити"));
    }
    return list;
}

}  // namespace

ListForm *KuatuList(Level level, QWidget *owner)
{
    return g_lists.at(size_t(level)).getMade([level, owner] {
        // The first non-null owner is kept; a later call with a null owner makes the list under
        // it.
        if (owner && !g_owner)
            g_owner = owner;
        return makeList(level, owner ? owner : g_owner.data());
    });
}

void OpenKuatuList(Level level, const QString &mode, QWidget *owner)
{
    ListForm *list = KuatuList(level, owner);
    // Set before exec, which copies it into the list's open mode.
    list->setHint(mode);
    list->exec();
}

void InstallKuatuChooser(QWidget *owner)
{
    if (owner)
        g_owner = owner;
    TDM2 *dm = DM2();
    if (!dm)
        return;
    // Each call shows the level's list in Select mode and maps its closing hint: Ok means go down,
    // Selected means stop at this level, anything else (such as the Cancel that the close rule
    // writes when the window is simply closed) is Cancel.
    dm->KuatuChooser = [](Level level) {
        ListForm *list = KuatuList(level, g_owner);
        list->setHint(QLatin1String(formmode::Select));
        list->exec();
        if (list->hint() == QLatin1String(formmode::Ok))
            return TDM2::KuatuAnswer::Ok;
        if (list->hint() == QLatin1String(formmode::Selected))
            return TDM2::KuatuAnswer::Selected;
        return TDM2::KuatuAnswer::Cancel;
    };
}

void DestroyKuatuLists()
{
    // The chooser is removed first, so nothing reopens a list while the slots are emptied.
    if (TDM2 *dm = DM2())
        dm->KuatuChooser = nullptr;
    for (ui::SingleWindow<ListForm> &slot : g_lists)
        slot.destroy();
}
