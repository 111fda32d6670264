/*
 * Builds the address part of an editor on top of EditorForm: a PlaceNames header above the boxes,
 * a chooser for the KOATUU code, a read-only street name beside the street number with its list,
 * and a button that composes Address. Each button handler first commits the typed input to the
 * shared data set, then works on it and on the TDM2 module and writes the results back with
 * setColumn; exceptions raised there are caught and shown in a message box. exec refreshes the
 * binders and the names before the window opens, so the header matches the record being edited.
 */
#include "directories/PlaceEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "directories/KuatuLists.h"
#include "directories/ListForm.h"
#include "directories/PersonRules.h"
#include "directories/PlaceNames.h"
#include "directories/StreetLists.h"
#include "ui/MessageBoxes.h"

// box() is asked for ID_Kuatu, ID_Street and Address here, so the descriptor must hold those boxes
// before this constructor runs.
PlaceEditor::PlaceEditor(const EditorDescriptor &descriptor, const Texts &texts, QWidget *parent)
    : EditorForm(descriptor, parent), m_texts(texts)
{
    m_names = new PlaceNames(this);
    for (int i = 0; i < 4; ++i) {
        m_names->line(i)->setFrame(false);
        tint(m_names->line(i), "#FDFADF");
    }
    // Row 0 puts the four place names above every box.
    boxLayout()->insertRow(0, m_names);

    QLineEdit *code = box(QStringLiteral("ID_Kuatu"));
    code->setMaxLength(10);
    m_kuatuButton = sideButton(code, QStringLiteral("sbKuatu"), QStringLiteral("..."), m_texts.kuatuHint);
    connect(m_kuatuButton, &QToolButton::clicked, this, &PlaceEditor::pickKuatu);
    // A code typed or loaded redraws the names only while the window is shown; before that, exec
    // draws them once for the record.
    connect(code, &QLineEdit::textChanged, this, [this] {
        if (isVisible())
            ShowPlaceNames();
    });

    QLineEdit *streetNumber = box(QStringLiteral("ID_Street"));
    streetNumber->setMaximumWidth(70);
    tint(streetNumber, "#EDF4FC");
    m_street = new QLineEdit(this);
    m_street->setObjectName(QStringLiteral("EditStreet"));
    m_street->setReadOnly(true);
    m_street->setFocusPolicy(Qt::ClickFocus);
    tint(m_street, "#EFEFEF");
    m_streetButton = new QToolButton(this);
    m_streetButton->setObjectName(QStringLiteral("sbStreet"));
    m_streetButton->setText(QStringLiteral("..."));
    m_streetButton->setToolTip(m_texts.streetHint);
    m_streetButton->setFocusPolicy(Qt::NoFocus);
    extendBoxRow(streetNumber, {}, {m_street, m_streetButton});
    connect(m_streetButton, &QToolButton::clicked, this, &PlaceEditor::pickStreet);
    // textEdited fires only on user typing, and the focus check narrows it further; the street
    // name then follows the number as it is typed.
    connect(streetNumber, &QLineEdit::textEdited, this, [this, streetNumber] {
        if (streetNumber->hasFocus())
            m_street->setText(DM2()->GetStreetName(TxtToInt(streetNumber->text())));
    });

    m_addressButton =
        sideButton(box(QStringLiteral("Address")), QStringLiteral("sbAddress"), QStringLiteral("..."), m_texts.addressHint);
    connect(m_addressButton, &QToolButton::clicked, this, &PlaceEditor::composeAddress);
}

// SimpleList is called here only to reach the list's data set, so the simple list of that kind is
// asked for while the editor is still being built, with the editor's parent as owner.
QComboBox *PlaceEditor::addListRow(const QString &field, const QString &label, SimpleListKind kind,
                                   const QString &listKey, const QString &hint, int row, const QString &listMode)
{
    ds::DataSet *lookup = SimpleList(kind, parentWidget())->descriptor().dataSet;
    return addLookupRow(field, label, *lookup, listKey, QStringLiteral("Name"), hint,
                        [this, kind, listKey, listMode]() -> QVariant {
                            ListForm *list = SimpleList(kind, parentWidget());
                            list->setHint(listMode);
                            list->exec();
                            if (list->hint() != QLatin1String(formmode::Ok))
                                return {};
                            return list->descriptor().dataSet->fieldByName(listKey).value();
                        },
                        row);
}

int PlaceEditor::exec()
{
    // The names follow the record being shown, not the last one.
    binders()->refresh();
    // Drawn after the refresh, so the street box that ShowPlaceNames reads already holds this
    // record's number.
    ShowPlaceNames();
    return EditorForm::exec();
}

void PlaceEditor::ShowPlaceNames()
{
    TDM2 *dm = DM2();
    const ds::DataSet &record = *descriptor().dataSet;
    try {
        // The street name comes from the box text while the code comes from the record; an
        // exception from the first look-up skips the second, and either one ends in the message.
        m_street->setText(dm->GetStreetName(TxtToInt(box(QStringLiteral("ID_Street"))->text())));
        m_names->showCode(record.fieldByName(QStringLiteral("ID_Kuatu")).asString());
    } catch (...) {
        ui::showCurrentException(this);
    }
}

// ShowPlaceNames runs even when choosing threw, so the header shows whatever code the record holds
// now.
void PlaceEditor::pickKuatu()
{
    if (!commitInput())
        return;
    try {
        // The chooser is installed before SelectKuatu, which starts from the record's current
        // code.
        InstallKuatuChooser(nullptr);
        const QString code =
            DM2()->SelectKuatu(descriptor().dataSet->fieldByName(QStringLiteral("ID_Kuatu")).asString(), 0);
        setColumn(QStringLiteral("ID_Kuatu"), code);
    } catch (...) {
        ui::showCurrentException(this);
    }
    ShowPlaceNames();
}

void PlaceEditor::pickStreet()
{
    if (!commitInput())
        return;
    TDM2 *dm = DM2();
    const QString code = descriptor().dataSet->fieldByName(QStringLiteral("ID_Kuatu")).asString().trimmed();
    // A complete code has 10 characters, the box's maximum; anything else stops with the
    // streetFirst message and no list.
    if (code.size() != 10) {
        ui::messageBox(m_texts.streetFirst, ui::Icon::None, ui::Buttons::Ok, {}, this);
        return;
    }
    try {
        // The street table is filtered to this code before the list opens, so the list offers only
        // the streets of that place; the filter is left set afterwards.
        dm->TbStreet->setFilterText(QStringLiteral("ID_Kuatu = '") + code + QLatin1Char('\''));
        ListForm *list = StreetList(parentWidget());
        list->setHint(QLatin1String(formmode::Select));
        list->exec();
        // Any answer other than "Ok" leaves the street number and name as they were.
        if (list->hint() != QLatin1String(formmode::Ok))
            return;
        setColumn(QStringLiteral("ID_Street"), dm->TbStreet->fieldByName(QStringLiteral("ID_Street")).value());
        const QString name = dm->TbStreet->fieldByName(QStringLiteral("NameStreet")).asString();
        // When the street's type is found, its short name goes in front, e.g. NameSmall "st." and
        // name "Main" show "st. Main"; otherwise the bare name is shown.
        if (dm->TbTypeStreet->locate(QStringLiteral("ID_TypeStreet"),
                                     dm->TbStreet->fieldByName(QStringLiteral("ID_TypeStreet")).value()))
            m_street->setText(dm->TbTypeStreet->fieldByName(QStringLiteral("NameSmall")).asString() + QLatin1Char(' ')
                              + name);
        else
            m_street->setText(name);
    } catch (...) {
        ui::showCurrentException(this);
    }
}

// Builds Address from the place text of ID_Kuatu followed by the shown street name, house, block
// and flat, through ComposeAddress; an address that is not blank is replaced only after the user
// agrees.
void PlaceEditor::composeAddress()
{
    if (!commitInput())
        return;
    ds::DataSet &record = *descriptor().dataSet;
    const auto text = [&record](const char *field) { return record.fieldByName(QLatin1String(field)).asString(); };
    if (!text("Address").trimmed().isEmpty()
        && ui::messageBox(m_texts.addressAsk, ui::Icon::Question, ui::Buttons::OkCancel, {}, this) != ui::Answer::Ok)
        return;
    try {
        const QString place = DM2()->KuatuPlaceText(text("ID_Kuatu"));
        setColumn(QStringLiteral("Address"),
                  ComposeAddress(place, {m_street->text(), text("Num_House"), text("Num_GrpHouse"), text("Num_Flat")}));
    } catch (...) {
        ui::showCurrentException(this);
    }
}

// line takes 0 to 3, the four header lines from area to settlement.
QLineEdit *PlaceEditor::placeName(int line) const
{
    return m_names->line(line);
}
