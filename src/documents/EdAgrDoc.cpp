/*
 * Edits a document received under the current agreement. It runs the shared detail editor
 * configured by docSetup, and its own rows add the take date, a description and a link to a file.
 * chooseFile picks the file and openDocument shows it. Both are replaceable function members, set
 * in the constructor to a file dialog and the desktop's URL handler. Double-clicking the link
 * field either shows or chooses. NewAgrDoc hands out the window held by g_doc.
 */
#include "documents/EdAgrDoc.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "core/ZovFunctions.h"
#include "data/references/ReferenceModule.h"
#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"
#include "dataset/FieldBinders.h"
#include "documents/EditorParts.h"
#include "ui/SingleWindow.h"

namespace {
// Built before the base constructor runs, so it reads the data modules directly rather than any
// member.
TAgrDetailEditor::Setup docSetup()
{
    TAgrDetailEditor::Setup s;
    s.set = DM1()->TbAgrDoc;
    s.types = DM2()->TbTypeBlank;
    s.typeTable = QStringLiteral("TypeBlank");
    s.typeKey = QStringLiteral("ID_TypeBlank");
    s.typeCaption = QStringLiteral("Вид документу");
    s.newCaption = QStringLiteral("Створення прийнятого документу");
    s.editCaption = QStringLiteral("Зміна прийнятого документу");
    s.descriptionField = QStringLiteral("NOTE");
    return s;
}
}  // namespace

TNewAgrDoc::TNewAgrDoc(QWidget *parent) : TAgrDetailEditor(docSetup(), parent)
{
    setObjectName(QStringLiteral("NewAgrDoc"));
    // The dialog starts in DM2()->WorkDir with every file shown; cancelling returns an empty name.
    chooseFile = [](QWidget *owner) {
        return QFileDialog::getOpenFileName(owner, QString(), DM2()->WorkDir, QStringLiteral("All (*.*)"));
    };
    openDocument = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    DateTake = addDate(QStringLiteral("DateTake"), QStringLiteral("Дата прийняття"));
    edNote = new QLineEdit(this);
    edNote->setObjectName(QStringLiteral("edNote"));
    edNote->setMaxLength(250);
    binders()->lineEdit(edNote, *dataSet(), QStringLiteral("NOTE"));
    form()->addRow(QStringLiteral("Опис документу"), edNote);
    auto *attach = new QHBoxLayout;
    edAttachDoc = new QLineEdit(this);
    edAttachDoc->setObjectName(QStringLiteral("edAttachDoc"));
    edAttachDoc->setMaxLength(250);
    // Needed so double clicks on the link field reach eventFilter.
    edAttachDoc->installEventFilter(this);
    binders()->lineEdit(edAttachDoc, *dataSet(), QStringLiteral("AttachDoc"));
    sbChoose = new QToolButton(this);
    sbChoose->setText(QStringLiteral("…"));
    sbChoose->setToolTip(QStringLiteral("Обрати документ"));
    sbView = new QToolButton(this);
    sbView->setText(QStringLiteral("▶"));
    sbView->setToolTip(QStringLiteral("Перегляд документу"));
    connect(sbChoose, &QToolButton::clicked, this, [this] { sbChooseClick(); });
    connect(sbView, &QToolButton::clicked, this, [this] { sbViewClick(); });
    attach->addWidget(edAttachDoc, 1);
    attach->addWidget(sbChoose);
    attach->addWidget(sbView);
    form()->addRow(QStringLiteral("Зв'язок з документом"), attach);
    finishLayout();
    // Puts the take date before the type in the tab chain.
    setTabOrder(DateTake, cbType);
    resize(560, sizeHint().height());
}

QWidget *TNewAgrDoc::firstFocus() const
{
    // Focus goes to the inner date editor rather than to the CheckDateEdit wrapper.
    return DateTake->dateEdit();
}

QString TNewAgrDoc::missingField() const
{
    // Only the type is required; text that is blank after trimming counts as unfilled. An empty
    // return means nothing is missing.
    if (TrimText(cbType->currentText()).isEmpty())
        return QStringLiteral("Перед тим, як зберегти необхідно заповнити поле \"Вид документу\" !");
    return {};
}

void TNewAgrDoc::sbChooseClick()
{
    const QString name = chooseFile ? chooseFile(this) : QString();
    // A missing hook, a cancelled dialog or a name that no longer exists leave the field
    // untouched.
    if (name.isEmpty() || !QFileInfo::exists(name))
        return;
    if (!dataSet()->isEditing())
        dataSet()->edit();
    // Stored as an absolute path with the platform's separators. A relative name is resolved
    // against the process's current folder.
    dataSet()->fieldByName(QStringLiteral("AttachDoc")).setValue(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()));
}

// Only an existing regular file is handed to the desktop, a relative name taken from the working
// folder; a file that cannot be opened is not reported.
void TNewAgrDoc::sbViewClick()
{
    editorparts::openDocumentFile(TrimText(edAttachDoc->text()), openDocument);
}

bool TNewAgrDoc::eventFilter(QObject *watched, QEvent *event)
{
    // Text containing a point is taken as a file name and shown ("scan.pdf"); an empty field opens
    // the chooser. Returning true keeps the double click from reaching the line edit.
    if (watched == edAttachDoc && event->type() == QEvent::MouseButtonDblClick) {
        if (edAttachDoc->text().contains(QLatin1Char('.')))
            sbViewClick();
        else
            sbChooseClick();
        return true;
    }
    return TAgrDetailEditor::eventFilter(watched, event);
}

namespace {
ui::SingleWindow<TNewAgrDoc> g_doc;
}

TNewAgrDoc *NewAgrDoc(QWidget *parent)
{
    return g_doc.get(parent);
}
