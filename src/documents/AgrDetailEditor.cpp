/*
 * Base dialog for the agreement's detail editors, built from a Setup that names the detail table,
 * its kind table and the captions. Subclasses add rows through form(), addDate and staffButton,
 * then call finishLayout last so the stamps and buttons go at the bottom. On show, the detail row
 * is appended or put in edit unless the caller already did so; the binders are refreshed, the date
 * pickers loaded and the kind combo filled from the kind table. Save commits the editors and
 * checks missingField. It then writes the dates, the subclass columns, the kind and the
 * description, and posts. done lets UnsavedChanges veto the close, then settles the row.
 */
#include "documents/AgrDetailEditor.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "db/Connection.h"
#include "db/dialect/SqlDialect.h"
#include "ui/EditorClosing.h"
#include "ui/MessageBoxes.h"

using ds::DataSet;

// Empty until the main window assigns it. Each staff button reads it once, when the button is
// made, to set its enabled state.
std::function<bool(QWidget *)> TAgrDetailEditor::chooseStaff;

TAgrDetailEditor::TAgrDetailEditor(const Setup &setup, QWidget *parent)
    : QDialog(parent), m_setup(setup), m_set(setup.set)
{
    m_binders = new ds::BinderGroup(this);
    auto *outer = new QVBoxLayout(this);
    m_form = new QFormLayout;
    outer->addLayout(m_form);
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbType->setEditable(true);
    cbType->setInsertPolicy(QComboBox::NoInsert);
    m_form->addRow(setup.typeCaption, cbType);
    btSave = new QPushButton(QStringLiteral("Зберегти"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btCancel = new QPushButton(QStringLiteral("Відмінити"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btSave->setAutoDefault(false);
    btCancel->setAutoDefault(false);
    // Database errors thrown by Save as std::exception appear in an error box, and the row stays
    // in edit.
    connect(btSave, &QPushButton::clicked, this, [this] {
        try {
            Save();
        } catch (const std::exception &e) {
            ui::messageBox(QString::fromUtf8(e.what()), ui::Icon::Error, ui::Buttons::Ok, {}, this);
        }
    });
    connect(btCancel, &QPushButton::clicked, this, [this] { CancelEdit(); });
    // UnsavedChanges gets the data set, the binders and a way to press "Зберегти"; done consults
    // it through mayClose.
    m_unsaved = new ui::UnsavedChanges(this, [this] { return m_set; }, m_binders, [this] { btSave->click(); });
}

void TAgrDetailEditor::finishLayout()
{
    editorparts::addStampRows(m_form, this);
    editorparts::bindReadOnly(m_binders, this, *m_set, {"Created", "Edited"});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btSave);
    buttons->addWidget(btCancel);
    // layout() is the QVBoxLayout made in the constructor, so the cast holds.
    static_cast<QVBoxLayout *>(layout())->addLayout(buttons);
}

QToolButton *TAgrDetailEditor::staffButton(const QString &hint, const QString &field)
{
    auto *button = new QToolButton(this);
    button->setText(QStringLiteral("…"));
    button->setToolTip(hint);
    button->setEnabled(bool(chooseStaff));
    // Before the chooser opens, QbFirm is placed on the agreement's Reg_Firm and TbWorking on the
    // person already in `field`, so the list opens there. The row changes only when the chooser
    // answers true.
    connect(button, &QToolButton::clicked, this, [this, field] {
        TDM1 &dm1 = *DM1();
        const QVariant firm = dm1.QbAgreement->fieldByName(QStringLiteral("Reg_Firm")).value();
        if (!firm.isNull() && dm1.QbFirm->isActive())
            dm1.QbFirm->locate(QStringLiteral("ID_Firm"), firm);
        const QVariant person = m_set->fieldByName(field).value();
        if (!person.isNull() && dm1.TbWorking->isActive())
            dm1.TbWorking->locate(QStringLiteral("ID_People"), person);
        if (!chooseStaff || !chooseStaff(this))
            return;
        if (!m_set->isEditing())
            m_set->edit();
        m_set->fieldByName(field).setValue(dm1.TbWorking->fieldByName(QStringLiteral("ID_People")).value());
    });
    return button;
}

ds::CheckDateEdit *TAgrDetailEditor::addDate(const QString &field, const QString &caption)
{
    auto *picker = new ds::CheckDateEdit(this);
    picker->setObjectName(field);
    m_form->addRow(caption, picker);
    // Each registered picker is loaded in showEvent and written back in Save.
    m_dates.append({picker, field});
    return picker;
}

void TAgrDetailEditor::showEvent(QShowEvent *event)
{
    // Mode "New" appends; any other mode edits.
    if (m_setup.appendsOnShow && !m_set->isEditing()) {
        if (m_hint == QLatin1String("New"))
            m_set->append();
        else
            m_set->edit();
    }
    setWindowTitle(m_hint == QLatin1String("New") ? m_setup.newCaption : m_setup.editCaption);
    m_binders->refresh();
    // A column holding no date, or the zero date of the old files, shows today unticked.
    for (const auto &[picker, field] : std::as_const(m_dates)) {
        const QDateTime value = m_set->fieldByName(field).value().toDateTime();
        // For example, a stored 1899-12-30 has year 1899 and fails the test, so the picker gets a
        // null date.
        picker->setValue(value.isValid() && value.date().year() > 1900 ? value.date() : QDate());
    }
    QString name;
    // The shown kind name stays empty when the key is null, the kind table is closed or the key is
    // not found.
    const QVariant id = m_set->fieldByName(m_setup.typeKey).value();
    DataSet *types = m_setup.types;
    if (!id.isNull() && types->isActive() && types->locate(m_setup.typeKey, id))
        name = types->fieldByName(QStringLiteral("Name")).asString();
    QStringList names;
    DM2()->SqlToStrings(QStringLiteral("Select '', Name From %1 Order By %2")
                            .arg(m_setup.typeTable, DM2()->connection().dialect().collateUkrainian(QStringLiteral("Name"))),
                        names);
    {
        // The blocker keeps clear, addItems and setEditText from emitting the combo's change
        // signals while it is refilled.
        QSignalBlocker quiet(cbType);
        cbType->clear();
        cbType->addItems(names);
        cbType->setEditText(name);
    }
    showExtra();
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the window is shown.
    firstFocus()->setFocus();
}

QWidget *TAgrDetailEditor::firstFocus() const
{
    return cbType;
}

QWidget *TAgrDetailEditor::missingBox() const
{
    return cbType;
}

bool TAgrDetailEditor::Save()
{
    // Committing first lets missingField see what the user has just typed.
    m_binders->commitEditors();
    const QString missing = missingField();
    if (!missing.isEmpty()) {
        ui::refuseUnfilled(missing, missingBox(), this);
        return false;
    }
    if (!m_set->isEditing())
        m_set->edit();
    for (const auto &[picker, field] : std::as_const(m_dates)) {
        const QDate date = picker->value();
        // A ticked date is stored at midnight; an unticked one is stored as null.
        m_set->fieldByName(field).setValue(date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant());
    }
    writeExtra();
    // writeKind leaves the kind table on the kind it linked. The description fallback below reads
    // Name from that row.
    writeKind();
    if (!m_setup.descriptionField.isEmpty()) {
        ds::Field &note = m_set->fieldByName(m_setup.descriptionField);
        if (TrimText(note.asString()).isEmpty())
            note.setValue(m_setup.types->fieldByName(QStringLiteral("Name")).value());
    }
    // Read before post, which ends the insert state.
    const bool wasNew = m_set->state() == ds::State::Insert;
    m_set->post();
    // The agreement editor's list shows the new row in its order.
    if (m_setup.appendsOnShow && wasNew)
        m_set->requery();
    m_hint = QStringLiteral("Ok");
    accept();
    return true;
}

// A kind typed in another case than a stored name links the stored one; a new name is added once.
void TAgrDetailEditor::writeKind()
{
    // An empty kind text leaves the row's kind column as it was.
    const QString name = TrimText(cbType->currentText());
    if (name.isEmpty())
        return;
    DataSet *types = m_setup.types;
    if (!types->isActive())
        types->open();
    // For example, typing "рілля" when "Рілля" is stored links "Рілля"; only a name not found in
    // any case is appended.
    if (!types->locate(QStringLiteral("Name"), name, ds::CaseInsensitive)) {
        types->append();
        types->fieldByName(QStringLiteral("Name")).setValue(name);
        types->post();
    }
    m_set->fieldByName(m_setup.typeKey).setValue(types->fieldByName(m_setup.typeKey).value());
}

void TAgrDetailEditor::CancelEdit()
{
    m_hint = QStringLiteral("Cancel");
    reject();
}

void TAgrDetailEditor::done(int result)
{
    // When the unsaved-changes check refuses, the dialog stays open and the row keeps its state.
    if (!editorparts::mayClose(m_unsaved, m_hint))
        return;
    editorparts::settleOnClose(m_hint, m_set, {"Ok"});
    QDialog::done(result);
}
