/*
 * Edits one subject of right (a row of DM1's TbAgrUser) for the current agreement: the form of
 * ownership, the kind of land use, dates, a share, the person or firm, and the document that
 * confirms the right. The reference fields are bound through a BinderGroup. The subject and
 * document boxes are unbound and are filled by ShowSubject and ShowDecision from DM1's people,
 * firm and decision queries, while the handlers write only keys and names back into the row.
 * Typing a name or a document number fills a floating list that an application-wide event filter
 * keeps placed, and clicking a line takes its key. showEvent appends or edits the row by the hint,
 * and done checks for unsaved changes and settles the row by the hint.
 */
#include "documents/EdAgrUser.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ZovDeclension.h"
#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "documents/EdAgreement.h"
#include "ui/EditorClosing.h"
#include "ui/HelpViewer.h"
#include "ui/MessageBoxes.h"
#include "ui/SingleWindow.h"

using ds::DataSet;

// Both pickers are empty until other code sets them. showEvent disables the matching button while
// a picker is empty, and the click handlers check it again. After a true answer the handlers read
// the chosen row from TbTypePerson and QbDecision.
std::function<bool(QWidget *)> TNewAgrUser::chooseTypePerson;
std::function<bool(QWidget *)> TNewAgrUser::chooseDecision;

namespace {

// The new box is also stored into the member by reference, so a call can sit inside addRow and the
// pointer is still kept.
QLineEdit *box(QLineEdit *&member, const char *name, QWidget *parent)
{
    member = new QLineEdit(parent);
    member->setObjectName(QLatin1String(name));
    return member;
}

QToolButton *button(QToolButton *&member, const char *name, const QString &hint, QWidget *parent)
{
    member = new QToolButton(parent);
    member->setObjectName(QLatin1String(name));
    member->setText(QStringLiteral("…"));
    member->setToolTip(hint);
    return member;
}

// The first widget takes the spare width, and the button beside it keeps its own size.
QHBoxLayout *row(QWidget *a, QWidget *b)
{
    auto *l = new QHBoxLayout;
    l->addWidget(a, 1);
    l->addWidget(b);
    return l;
}

// Returns false without searching when the set is closed or the value is null, so callers can pass
// an unset key. On a match the callers read the found row through fieldByName.
bool locate(DataSet *set, const char *field, const QVariant &value)
{
    return set->isActive() && !value.isNull() && set->locate(QLatin1String(field), value, ds::CaseInsensitive);
}

QString text(DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).asString();
}

// Signals are blocked so that filling boxes from code does not fire the textChanged handlers and
// start lookups or write into the row.
void setText(QLineEdit *edit, const QString &value)
{
    QSignalBlocker quiet(edit);
    edit->setText(value);
}

}  // namespace

TNewAgrUser::TNewAgrUser(QWidget *parent) : QDialog(parent), m_set(DM1()->TbAgrUser)
{
    setObjectName(QStringLiteral("NewAgrUser"));
    m_binders = new ds::BinderGroup(this);
    buildWindow();
    ui::bindHelpKey(this, ui::HelpTopic::User);
}

void TNewAgrUser::buildWindow()
{
    TDM2 &dm2 = *DM2();
    auto *outer = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    edID = new QLineEdit(this);
    edID->setObjectName(QStringLiteral("ID_AgrUser"));
    edID->setReadOnly(true);
    // The key is shown but never written back to the row.
    m_binders->lineEdit(edID, *m_set, QStringLiteral("ID_AgrUser"))->setWritable(false);
    top->addRow(QStringLiteral("Код об'єкту"), edID);
    cbTypeOwner = new QComboBox(this);
    cbTypeOwner->setObjectName(QStringLiteral("cbTypeOwner"));
    m_binders->lookupCombo(cbTypeOwner, *m_set, QStringLiteral("ID_TypeOwner"), *dm2.TbTypeOwner,
                           QStringLiteral("ID_TypeOwner"), QStringLiteral("NameFull"));
    top->addRow(QStringLiteral("Форма власності"), cbTypeOwner);
    cbTypePerson = new QComboBox(this);
    cbTypePerson->setObjectName(QStringLiteral("cbTypePerson"));
    m_binders->lookupCombo(cbTypePerson, *m_set, QStringLiteral("ID_TypePerson"), *dm2.TbTypePerson,
                           QStringLiteral("ID_TypePerson"), QStringLiteral("FullName"));
    top->addRow(QStringLiteral("Вид землекористування"),
                row(cbTypePerson, button(sbTypePerson, "sbTypePerson",
                                         QStringLiteral("Список видів категорій землекористувачів"), this)));
    top->addRow(QStringLiteral("Виникнення права"), box(edDateFirst, "edDateFirst", this));
    top->addRow(QStringLiteral("Припинення права"), box(edDateLast, "edDateLast", this));
    lbPart = new QLabel(QStringLiteral("Частина"), this);
    box(edPart, "edPart", this);
    m_binders->lineEdit(edPart, *m_set, QStringLiteral("Part"));
    top->addRow(lbPart, edPart);
    outer->addLayout(top);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsSubject = new QWidget(PageControl1);
    auto *subject = new QFormLayout(tsSubject);
    subject->addRow(QStringLiteral("Індивідуальний номер/код"), box(edUserCode, "edUserCode", tsSubject));
    subject->addRow(QStringLiteral("Суб'єкт права"),
                    row(box(cbUserName, "cbUserName", tsSubject),
                        button(sbListUsers, "sbListUsers", QStringLiteral("Список суб'єктів права"), tsSubject)));
    subject->addRow(QStringLiteral("Суб'єкту права (кому ?)"),
                    row(box(edFamily2, "edFamily2", tsSubject),
                        button(sbDative, "sbDative", QStringLiteral("Склонение фамилии"), tsSubject)));
    subject->addRow(QStringLiteral("Суб'єкта права (кого ?)"),
                    row(box(edFamily3, "edFamily3", tsSubject),
                        button(sbGenitive, "sbGenitive", QStringLiteral("Склонение фамилии"), tsSubject)));
    subject->addRow(QStringLiteral("Адреса "), box(edUserAddress, "edUserAddress", tsSubject));
    subject->addRow(QStringLiteral("Телефон"), box(edUserPhone, "edUserPhone", tsSubject));
    PageControl1->addTab(tsSubject, QStringLiteral("Суб'єкт права"));

    tsDecision = new QWidget(PageControl1);
    auto *decision = new QFormLayout(tsDecision);
    decision->addRow(QStringLiteral("Код КУАТУ"),
                     row(box(edDecIKN, "edDecIKN", tsDecision),
                         button(sbKuatu, "sbKuatu", QStringLiteral("Вибір коду КУАТУ"), tsDecision)));
    decision->addRow(QStringLiteral("Номер документу"),
                     row(box(edDecNumber, "edDecNumber", tsDecision),
                         button(sbDecisions, "sbDecisions", QStringLiteral("Список рішень"), tsDecision)));
    decision->addRow(QStringLiteral("Дата документу"), box(edDecData, "edDecData", tsDecision));
    decision->addRow(QStringLiteral("Бланк номер"), box(edDecBlank, "edDecBlank", tsDecision));
    meDecName = new QPlainTextEdit(tsDecision);
    meDecName->setObjectName(QStringLiteral("meDecName"));
    meDecName->setFixedHeight(60);
    decision->addRow(QStringLiteral("Найменування"), meDecName);
    edDecType = new QComboBox(tsDecision);
    edDecType->setObjectName(QStringLiteral("edDecType"));
    edDecType->setEditable(true);
    edDecType->setInsertPolicy(QComboBox::NoInsert);
    decision->addRow(QStringLiteral("Вид органу який підтверджує право"), edDecType);
    decision->addRow(QStringLiteral("Орган"), box(edDecFirm, "edDecFirm", tsDecision));
    decision->addRow(QStringLiteral("посада представника"), box(edDecPost, "edDecPost", tsDecision));
    decision->addRow(QStringLiteral("представник"), box(edDecPeople, "edDecPeople", tsDecision));
    PageControl1->addTab(tsDecision, QStringLiteral("Документ який підтверджує право"));
    outer->addWidget(PageControl1, 1);

    auto *stamps = new QHBoxLayout;
    editorparts::addStampRow(stamps, nullptr, nullptr, this);
    // The Created and Edited stamps are bound read-only.
    editorparts::bindReadOnly(m_binders, this, *m_set, {"Created", "Edited"});
    outer->addLayout(stamps);
    auto *buttons = new QHBoxLayout;
    button(abListEvent, "abListEvent", QStringLiteral("Список изменений текщей записи"), this);
    abListEvent->setEnabled(false);
    buttons->addWidget(abListEvent);
    buttons->addStretch(1);
    btSave = new QPushButton(QStringLiteral("Зберегти"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btCancel = new QPushButton(QStringLiteral("Відмінити"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    for (QPushButton *b : {btSave, btCancel}) {
        // With auto-default off, pressing Enter in a box does not press Save or Cancel.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);

    // The completion list floats over the window, under the box that filled it.
    PanelLookup = new QWidget(this);
    PanelLookup->setObjectName(QStringLiteral("PanelLookup"));
    auto *panel = new QVBoxLayout(PanelLookup);
    panel->setContentsMargins(0, 0, 0, 0);
    lbLookup = new QListWidget(PanelLookup);
    lbLookup->setObjectName(QStringLiteral("lbLookup"));
    panel->addWidget(lbLookup);
    PanelLookup->resize(320, 140);
    PanelLookup->hide();

    // Handlers are passed through run, which hands them to editorparts::runReporting. Cancel is
    // connected directly.
    connect(btSave, &QPushButton::clicked, this, [this] { run([this] { Save(); }); });
    // The unsaved-changes helper gets the set, the binders and a way to save, which is a click on
    // Save.
    m_unsaved = new ui::UnsavedChanges(this, [this] { return m_set; }, m_binders, [this] { btSave->click(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { CancelEdit(); });
    connect(sbListUsers, &QToolButton::clicked, this, [this] { run([this] { sbListUsersClick(); }); });
    connect(sbTypePerson, &QToolButton::clicked, this, [this] { run([this] { sbTypePersonClick(); }); });
    connect(sbDecisions, &QToolButton::clicked, this, [this] { run([this] { sbDecisionsClick(); }); });
    connect(sbKuatu, &QToolButton::clicked, this, [this] { run([this] { sbKuatuClick(); }); });
    connect(sbDative, &QToolButton::clicked, this, [this] { run([this] { declineClick(true); }); });
    connect(sbGenitive, &QToolButton::clicked, this, [this] { run([this] { declineClick(false); }); });
    connect(edUserCode, &QLineEdit::textChanged, this, [this] { run([this] { edUserCodeChange(); }); });
    connect(cbUserName, &QLineEdit::textChanged, this, [this] { run([this] { cbUserNameChange(); }); });
    connect(edDecNumber, &QLineEdit::textChanged, this, [this] { run([this] { edDecNumberChange(); }); });
    connect(lbLookup, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { run([this, it] { lookupClick(lbLookup->row(it)); }); });
    // activated fires only on the user's choice, so changing the form or the use kind re-checks
    // whether the share row is shown.
    for (QComboBox *combo : {cbTypeOwner, cbTypePerson})
        connect(combo, &QComboBox::activated, this, [this] { run([this] { UpdatePartVisibility(); }); });
    // The list belongs to the box on the page being left, so it is cleared when the tab changes
    // while the window is active.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        if (isActiveWindow()) {
            lbLookup->clear();
            PanelLookup->hide();
        }
    });
    resize(560, 560);
}

void TNewAgrUser::run(const std::function<void()> &step)
{
    editorparts::runReporting(this, step);
}

// ---------------------------------------------------------------------------------------------
// Showing

void TNewAgrUser::showEvent(QShowEvent *event)
{
    // Spontaneous shows, such as a restore from minimized, return here so the row is not appended
    // or edited a second time.
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    const bool isNew = m_hint == QLatin1String("New");
    // A row already in Insert is left as it is. Otherwise "New" appends a row and any other hint
    // edits the current one.
    if (m_set->state() != ds::State::Insert) {
        if (isNew)
            m_set->append();
        else
            m_set->edit();
    }
    // The subject button needs both pickers, because the form of ownership decides at click time
    // which one is used.
    sbListUsers->setEnabled(TNewAgreement::choosePerson && TNewAgreement::chooseFirmFromList);
    sbTypePerson->setEnabled(bool(chooseTypePerson));
    sbDecisions->setEnabled(bool(chooseDecision));
    setWindowTitle(isNew ? QStringLiteral("Створення нового субъекта права") : QStringLiteral("Зміна існучого субъекта права"));
    PageControl1->setCurrentWidget(tsSubject);
    lbLookup->clear();
    PanelLookup->hide();
    m_binders->refresh();
    // The dates live in unbound boxes, so they are filled from the row's display text after
    // refresh.
    setText(edDateFirst, m_set->fieldByName(QStringLiteral("DateFirst")).displayText());
    setText(edDateLast, m_set->fieldByName(QStringLiteral("DateLast")).displayText());
    edDateFirst->setFocus();
    QStringList kinds;
    // The kinds of issuing body are reloaded on every show, sorted by name, before ShowDecision
    // picks one of them.
    DM2()->SqlToStrings(QStringLiteral("Select Name From TypeDec Order By Name"), kinds);
    edDecType->clear();
    edDecType->addItems(kinds);
    ShowDecision(m_set->fieldByName(QStringLiteral("ID_Decision")).value());
    ShowSubject(true);
    UpdatePartVisibility();
    // The filter watches the whole application and is removed again in done.
    qApp->installEventFilter(this);
}

int TNewAgrUser::typeOwnerId() const
{
    return m_set->fieldByName(QStringLiteral("ID_TypeOwner")).asInteger();
}

// Returns nullopt when no form is set, the forms table is closed, or the id is not found in it.
// Otherwise it returns the form's ID_TypeUser as a bool: true means a firm and false means a
// person.
std::optional<bool> TNewAgrUser::formIsFirm() const
{
    DataSet *forms = DM2()->TbTypeOwner;
    const QVariant id = m_set->fieldByName(QStringLiteral("ID_TypeOwner")).value();
    if (id.isNull() || !forms->isActive() || forms->lookup(QStringLiteral("ID_TypeOwner"), id, QStringLiteral("ID_TypeOwner")).isNull())
        return std::nullopt;
    return forms->lookup(QStringLiteral("ID_TypeOwner"), id, QStringLiteral("ID_TypeUser")).toBool();
}

void TNewAgrUser::UpdatePartVisibility()
{
    // Editors are committed first so that a form just chosen in the combo is already in
    // ID_TypeOwner.
    m_binders->commitEditors();
    DataSet *forms = DM2()->TbTypeOwner;
    const QVariant id = m_set->fieldByName(QStringLiteral("ID_TypeOwner")).value();
    // A share is asked for only when the form's ID_TypeRight is 2.
    const bool shared = !id.isNull() && forms->isActive()
                        && forms->lookup(QStringLiteral("ID_TypeOwner"), id, QStringLiteral("ID_TypeRight")).toInt() == 2;
    // A hidden share keeps its value.
    lbPart->setVisible(shared);
    edPart->setVisible(shared);
}

// Clears every subject box, and the code box too when withCode is set. The row's ID_People or
// ID_Firm is then looked up in QbPeople or QbFirm by formIsFirm, and the row found fills the
// boxes.
void TNewAgrUser::ShowSubject(bool withCode)
{
    TDM1 &dm1 = *DM1();
    for (QLineEdit *edit : {cbUserName, edFamily2, edFamily3, edUserAddress, edUserPhone})
        setText(edit, QString());
    if (withCode)
        setText(edUserCode, QString());
    const std::optional<bool> firm = formIsFirm();
    if (!firm)
        return;
    // Persons supply TaxCode, Family, Family2 and Family3. Firms supply ID_Code, Name_Who,
    // Name_Towhom and Name_Whom. Both supply Address and Phone.
    const auto fill = [&](DataSet *set, const char *code, const char *name, const char *dative, const char *genitive) {
        if (withCode)
            setText(edUserCode, text(set, code));
        setText(cbUserName, text(set, name));
        setText(edFamily2, text(set, dative));
        setText(edFamily3, text(set, genitive));
        setText(edUserAddress, text(set, "Address"));
        setText(edUserPhone, text(set, "Phone"));
    };
    if (!*firm) {
        if (locate(dm1.QbPeople, "ID_People", m_set->fieldByName(QStringLiteral("ID_People")).value())) {
            fill(dm1.QbPeople, "TaxCode", "Family", "Family2", "Family3");
            return;
        }
    } else if (locate(dm1.QbFirm, "ID_Firm", m_set->fieldByName(QStringLiteral("ID_Firm")).value())) {
        fill(dm1.QbFirm, "ID_Code", "Name_Who", "Name_Towhom", "Name_Whom");
        return;
    }
    // An owner taken from the land base has its name but no person or firm yet: the name is
    // shown, so that saving finds or makes one instead of refusing an empty subject.
    setText(cbUserName, m_set->fieldByName(QStringLiteral("NameUser")).asString());
}

void TNewAgrUser::ShowDecision(const QVariant &idDecision)
{
    TDM1 &dm1 = *DM1();
    TDM2 &dm2 = *DM2();
    meDecName->clear();
    QString code;
    // With no decision, the KUATU box defaults to the first 10 characters of the current parcel's
    // IKN. For example, a 19-character IKN gives its first 10 characters.
    if (dm1.TbAgrObject->isActive() && !dm1.TbAgrObject->isEmpty())
        code = text(dm1.TbAgrObject, "IKN").left(10);
    setText(edDecIKN, code);
    for (QLineEdit *edit : {edDecData, edDecNumber, edDecBlank, edDecFirm, edDecPost, edDecPeople})
        setText(edit, QString());
    edDecType->setCurrentIndex(-1);
    edDecType->setEditText(QString());
    DataSet *decisions = dm1.QbDecision;
    // The filter is dropped so that the locate searches every decision, not a subset left by a
    // picker.
    decisions->setFiltered(false);
    if (!locate(decisions, "ID_Decision", idDecision))
        return;
    meDecName->setPlainText(text(decisions, "Name"));
    setText(edDecIKN, text(decisions, "ID_Kuatu"));
    setText(edDecData, decisions->fieldByName(QStringLiteral("Dec_Date")).displayText());
    setText(edDecNumber, text(decisions, "Dec_Num"));
    setText(edDecBlank, text(decisions, "Blank_Num"));
    const QVariant person = decisions->fieldByName(QStringLiteral("ID_People")).value();
    // The post and the representative are filled only when the issuing firm is found. The post is
    // found through the person's TbWorking row, then its ID_TypeWorking in TbTypeWorking.
    if (locate(dm1.QbFirm, "ID_Firm", decisions->fieldByName(QStringLiteral("ID_Firm")).value())) {
        setText(edDecFirm, text(dm1.QbFirm, "Name_Who"));
        if (locate(dm1.TbWorking, "ID_People", person)) {
            const QVariant position = dm1.TbWorking->fieldByName(QStringLiteral("ID_TypeWorking")).value();
            if (locate(dm2.TbTypeWorking, "ID_TypeWorking", position))
                setText(edDecPost, text(dm2.TbTypeWorking, "Name"));
        }
        if (locate(dm1.QbPeople, "ID_People", person))
            setText(edDecPeople, text(dm1.QbPeople, "Family"));
    }
    if (locate(dm2.TbTypeDec, "ID_TypeDec", decisions->fieldByName(QStringLiteral("ID_Typeorgan")).value())) {
        // findText returns -1 when the name is not among the kinds loaded in showEvent, which
        // leaves the combo blank.
        const int index = edDecType->findText(text(dm2.TbTypeDec, "Name"));
        edDecType->setCurrentIndex(index);
    }
}

// ---------------------------------------------------------------------------------------------
// Typing aids

void TNewAgrUser::edUserCodeChange()
{
    const QString code = edUserCode->text();
    // Acts only on the user's own typing, with a code of 8 or 10 characters and no name yet, so an
    // existing subject is never replaced. A 9-character code does nothing.
    if (!isVisible() || !edUserCode->hasFocus() || (code.size() != 8 && code.size() != 10) || !cbUserName->text().isEmpty())
        return;
    TDM1 &dm1 = *DM1();
    if (!m_set->isEditing())
        m_set->edit();
    // A form id below 4 searches persons by TaxCode, and 4 or above searches firms by ID_Code. The
    // same threshold is used in cbUserNameChange, lookupClick and declineClick.
    if (typeOwnerId() < 4) {
        if (locate(dm1.QbPeople, "TaxCode", code)) {
            m_set->fieldByName(QStringLiteral("ID_People")).setValue(dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
            ShowSubject(false);
        }
    } else if (locate(dm1.QbFirm, "ID_Code", code)) {
        m_set->fieldByName(QStringLiteral("ID_Firm")).setValue(dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
        ShowSubject(false);
    }
}

void TNewAgrUser::cbUserNameChange()
{
    if (!isVisible() || !cbUserName->hasFocus() || cbUserName->text().isEmpty())
        return;
    // The list is filled with firms or persons, according to the same threshold of 4, whose names
    // match the typed text.
    editorparts::fillCustomerList(lbLookup, typeOwnerId() >= 4, cbUserName->text());
    updateLookupPanel();
}

void TNewAgrUser::edDecNumberChange()
{
    if (!isVisible() || !edDecNumber->hasFocus() || edDecNumber->text().isEmpty())
        return;
    lbLookup->clear();
    // Lists decisions matching both the KUATU code and the typed number.
    lbLookup->addItems(DM1()->DecisionsNumbered(edDecIKN->text(), edDecNumber->text()));
    updateLookupPanel();
}

// True while the cursor is over the box that feeds the list on the current page, or over the list
// while it is shown.
bool TNewAgrUser::IsMouseOverLookup(const QPoint &globalPos) const
{
    const bool first = PageControl1->currentWidget() == tsSubject;
    if (editorparts::covers(first ? cbUserName : edDecNumber, globalPos))
        return true;
    return PanelLookup->isVisible() && editorparts::covers(lbLookup, globalPos);
}

void TNewAgrUser::updateLookupPanel()
{
    const bool first = PageControl1->currentWidget() == tsSubject;
    // The last argument is true only when the list has lines and the cursor is over the box or the
    // list.
    editorparts::placeLookupPanel(PanelLookup, first ? cbUserName : edDecNumber, first ? 1 : 2,
                                  lbLookup->count() > 0 && IsMouseOverLookup(QCursor::pos()));
}

// Runs for every event in the application while installed. It re-places the panel on mouse and key
// movement and never consumes the event.
bool TNewAgrUser::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::KeyRelease:
        if (isVisible())
            updateLookupPanel();
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TNewAgrUser::lookupClick(int row)
{
    TDM1 &dm1 = *DM1();
    if (!m_set->isEditing())
        m_set->edit();
    if (PageControl1->currentWidget() == tsDecision) {
        // The list row is used as an index into DM2's SqlIds as the decision ids of the listed
        // lines. An empty number or an out-of-range row does nothing.
        const std::vector<int> &ids = DM2()->SqlIds;
        if (edDecNumber->text().isEmpty() || row < 0 || row >= int(ids.size()))
            return;
        if (locate(dm1.QbDecision, "ID_Decision", ids[std::size_t(row)])) {
            m_set->fieldByName(QStringLiteral("ID_Decision")).setValue(ids[std::size_t(row)]);
            ShowDecision(ids[std::size_t(row)]);
        }
    } else {
        // A line stands for one person or firm: that very row is taken, not its first namesake.
        const QString item = editorparts::customerName(lbLookup->item(row));
        const int key = editorparts::customerKey(lbLookup->item(row));
        setText(cbUserName, item);
        // A name of 3 characters or fewer is copied into the box but not matched to a person or
        // firm.
        if (item.size() > 3) {
            if (typeOwnerId() < 4) {
                if (locate(dm1.QbPeople, "ID_People", key)) {
                    m_set->fieldByName(QStringLiteral("ID_People")).setValue(dm1.QbPeople->fieldByName(QStringLiteral("ID_People")).value());
                    ShowSubject(true);
                }
            } else if (locate(dm1.QbFirm, "ID_Firm", key)) {
                m_set->fieldByName(QStringLiteral("ID_Firm")).setValue(dm1.QbFirm->fieldByName(QStringLiteral("ID_Firm")).value());
                ShowSubject(true);
            }
        }
    }
    // The panel is hidden even when the line matched nothing.
    PanelLookup->hide();
    // The list took the focus when clicked; the clerk goes on from the box it completed.
    (PageControl1->currentWidget() == tsDecision ? edDecNumber : cbUserName)->setFocus();
}

// Fills the dative or genitive box only when it is still blank. A firm (form id 4 or above) gets
// its trimmed name unchanged, and a person's name is declined.
void TNewAgrUser::declineClick(bool dative)
{
    QLineEdit *target = dative ? edFamily2 : edFamily3;
    if (!TrimText(target->text()).isEmpty())
        return;
    const QString name = TrimText(cbUserName->text());
    target->setText(typeOwnerId() >= 4 ? name : dative ? FullNameDative(name) : FullNameGenitive(name));
}

// ---------------------------------------------------------------------------------------------
// Pick buttons

void TNewAgrUser::sbListUsersClick()
{
    TDM1 &dm1 = *DM1();
    // Editors are committed so that a form just chosen decides between the person picker and the
    // firm picker.
    m_binders->commitEditors();
    const std::optional<bool> firm = formIsFirm();
    if (!firm)
        return;
    const char *key = *firm ? "ID_Firm" : "ID_People";
    DataSet *set = *firm ? dm1.QbFirm : dm1.QbPeople;
    const QVariant current = m_set->fieldByName(QLatin1String(key)).value();
    // Only a positive key moves the list to the current subject before it opens. An unset key
    // leaves the list where it was.
    if (current.toLongLong() > 0)
        locate(set, key, current);
    const auto &choose = *firm ? TNewAgreement::chooseFirmFromList : TNewAgreement::choosePerson;
    if (!choose || !choose(this))
        return;
    if (!m_set->isEditing())
        m_set->edit();
    m_set->fieldByName(QLatin1String(key)).setValue(set->fieldByName(QLatin1String(key)).value());
    // NameUser takes the firm's Name_Who or the person's Family, so the list of subjects shows a
    // name without a lookup.
    m_set->fieldByName(QStringLiteral("NameUser")).setValue(set->fieldByName(*firm ? QStringLiteral("Name_Who") : QStringLiteral("Family")).value());
    ShowSubject(true);
}

void TNewAgrUser::sbTypePersonClick()
{
    if (!chooseTypePerson || !chooseTypePerson(this))
        return;
    if (!m_set->isEditing())
        m_set->edit();
    m_set->fieldByName(QStringLiteral("ID_TypePerson")).setValue(DM2()->TbTypePerson->fieldByName(QStringLiteral("ID_TypePerson")).value());
    // Refresh makes the combo show the type that was just written into the row.
    m_binders->refresh();
}

void TNewAgrUser::sbDecisionsClick()
{
    if (!chooseDecision || !chooseDecision(this))
        return;
    DataSet *decisions = DM1()->QbDecision;
    if (!m_set->isEditing())
        m_set->edit();
    const QVariant id = decisions->fieldByName(QStringLiteral("ID_Decision")).value();
    m_set->fieldByName(QStringLiteral("ID_Decision")).setValue(id);
    // NameDec keeps TDM1::DecisionText of the chosen decision. The start date is filled from the
    // decision date only when the box is still blank.
    m_set->fieldByName(QStringLiteral("NameDec")).setValue(TDM1::DecisionText(*decisions));
    if (TrimText(edDateFirst->text()).isEmpty())
        setText(edDateFirst, decisions->fieldByName(QStringLiteral("Dec_Date")).displayText());
    ShowDecision(id);
}

void TNewAgrUser::sbKuatuClick()
{
    // The current code is passed to SelectKuatu, and its answer replaces the box.
    setText(edDecIKN, DM2()->SelectKuatu(edDecIKN->text(), 0));
}

// ---------------------------------------------------------------------------------------------
// Closing

void TNewAgrUser::CancelEdit()
{
    // Setting the hint before reject lets done settle the row as cancelled.
    m_hint = QStringLiteral("Cancel");
    reject();
}

void TNewAgrUser::done(int result)
{
    // When mayClose refuses, the window stays open with its filter and panel as they were.
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    // The filter is removed before closing so the hidden window stops reacting to every event in
    // the application.
    qApp->removeEventFilter(this);
    PanelLookup->hide();
    // Only the hint "Ok" is passed as the list for settleOnClose.
    editorparts::settleOnClose(m_hint, m_set, {"Ok"});
    QDialog::done(result);
}

namespace {
// One window is kept and reused for every subject of every agreement.
ui::SingleWindow<TNewAgrUser> g_agrUser;
}

TNewAgrUser *NewAgrUser(QWidget *parent)
{
    return g_agrUser.get(parent);
}
