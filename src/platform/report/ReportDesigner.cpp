/*
 * Runs the template designer as a modal dialog around a DesignerDocument, which holds the template
 * and its undo history. A QMainWindow inside the dialog carries the canvas and script tabs, the
 * inspector, data, variables and functions docks, and menus and tool bars whose actions call the
 * document. The editor's script reaches the document only through commitScript: on leaving the
 * script tab and before saving, previewing or closing. documentChanged puts the template's script
 * back into the editor only when that script itself changed. Preview prepares a separate Report
 * from a copy of the template. Closing writes the template and file name back into the Report that
 * design was given.
 */
#include "ReportDesigner.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidgetItem>
#include <QUndoStack>
#include <QVBoxLayout>

#include "report/DesignerCanvas.h"
#include "report/DesignerDataTree.h"
#include "report/DesignerDocument.h"
#include "report/DesignerFunctions.h"
#include "report/DesignerInspector.h"
#include "report/DesignerVariables.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/ReportPreview.h"
#include "report/ScriptEditor.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"

namespace report {

namespace {

const QString kCaption = QStringLiteral("Дизайнер звітів");
const QString kFilter = QStringLiteral("Шаблон FastReport (*.fr3)|*.fr3");

struct BandCommand {
    BandType type;
    const char *text;
};

// The table's order is the order of the add-band menu.
const BandCommand kBandCommands[] = {
    {BandType::ReportTitle, "Заголовок звіту"},   {BandType::PageHeader, "Верхній колонтитул"},
    {BandType::ColumnHeader, "Заголовок колонок"}, {BandType::GroupHeader, "Заголовок групи"},
    {BandType::MasterData, "Дані 1 рівня"},       {BandType::DetailData, "Дані 2 рівня"},
    {BandType::SubDetailData, "Дані 3 рівня"},    {BandType::GroupFooter, "Підвал групи"},
    {BandType::DataHeader, "Заголовок даних"},     {BandType::DataFooter, "Підвал даних"},
    {BandType::Child, "Дочірня смуга"},            {BandType::ColumnFooter, "Підвал колонок"},
    {BandType::ReportSummary, "Підсумок звіту"},  {BandType::PageFooter, "Нижній колонтитул"},
};

struct ToolCommand {
    const char *name;
    const char *text;
    ObjectType type;
};

// Each entry becomes a checkable insert tool, exclusive with the select tool, in the palette and
// the Insert menu.
const ToolCommand kTools[] = {
    {"actionInsertText", "Текст", ObjectType::Text},
    {"actionInsertPicture", "Зображення", ObjectType::Picture},
    {"actionInsertLine", "Лінія", ObjectType::Line},
    {"actionInsertRect", "Прямокутник", ObjectType::Rect},
    {"actionInsertBarcode", "Штрих-код", ObjectType::Barcode},
    {"actionInsertRichText", "Форматований текст", ObjectType::RichText},
};

struct AlignCommand {
    const char *name;
    const char *text;
    const char *buttonText;
    DesignerDocument::Align how;
};

// `buttonText` becomes the icon text on the align tool bar; that bar picks these actions up by
// name.
const AlignCommand kAligns[] = {
    {"actionAlignLeft", "Вирівняти ліві краї", "Ліві краї", DesignerDocument::Align::Left},
    {"actionAlignRight", "Вирівняти праві краї", "Праві краї", DesignerDocument::Align::Right},
    {"actionAlignTop", "Вирівняти верхні краї", "Верхні краї", DesignerDocument::Align::Top},
    {"actionAlignBottom", "Вирівняти нижні краї", "Нижні краї", DesignerDocument::Align::Bottom},
    {"actionAlignHCentre", "Центрувати по горизонталі", "Центр ↔", DesignerDocument::Align::HorizontalCentre},
    {"actionAlignVCentre", "Центрувати по вертикалі", "Центр ↕", DesignerDocument::Align::VerticalCentre},
    {"actionSameWidth", "Однакова ширина", "= ширина", DesignerDocument::Align::SameWidth},
    {"actionSameHeight", "Однакова висота", "= висота", DesignerDocument::Align::SameHeight},
    {"actionAlignToGrid", "Вирівняти по сітці", "По сітці", DesignerDocument::Align::ToGrid},
};

}  // namespace

void ReportDesigner::open(const QString &templatePath, Report &report, QWidget *parent, const QString &saveFolder)
{
    // An empty path starts from a cleared report; otherwise the template is loaded before the
    // designer opens.
    if (templatePath.isEmpty())
        report.clear();
    else
        report.loadFromFile(templatePath);
    design(report, parent, saveFolder);
}

void ReportDesigner::design(Report &report, QWidget *parent, const QString &saveFolder)
{
    // exec blocks until the dialog closes; reject has by then written any template back into
    // `report`.
    ReportDesigner designer(parent);
    designer.setSaveFolder(saveFolder);
    designer.setReport(&report);
    designer.setWindowState(Qt::WindowMaximized);   // a whole page wants the whole screen
    designer.exec();
}

ReportDesigner::ReportDesigner(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reportDesigner"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // The document is made before the window, because the canvas, inspector and variables are
    // built on it. Actions come after the window, because they reach its widgets.
    m_document = new DesignerDocument(this);
    buildWindow();
    buildActions();
    connect(m_document, &DesignerDocument::changed, this, &ReportDesigner::documentChanged);
    connect(m_document->undoStack(), &QUndoStack::cleanChanged, this, &ReportDesigner::updateTitle);
    // The first call fills the editor, the page list and the title from the initial document.
    documentChanged();
    resize(1200, 820);
}

ReportDesigner::~ReportDesigner()
{
    // The document is destroyed after this window (with the window's children); its history,
    // destroyed with steps not saved, says it became clean, and nothing of this window may
    // answer by then.
    m_document->undoStack()->disconnect(this);
    m_document->disconnect(this);
}

void ReportDesigner::setReport(Report *report)
{
    m_report = report;
    // A null report leaves the document as it was.
    if (report)
        m_document->reset(report->reportTemplate(), report->fileName());
}

QAction *ReportDesigner::action(const QString &objectName) const
{
    // Looks actions up by object name; this is how the align tool bar reuses the Edit menu's
    // actions.
    return findChild<QAction *>(objectName);
}

QAction *ReportDesigner::makeAction(const QString &name, const QString &text, const QKeySequence &shortcut,
                                    const std::function<void()> &slot)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // The tool tip carries the shortcut in the platform's own notation.
        a->setToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
    }
    if (slot)
        connect(a, &QAction::triggered, this, slot);
    addAction(a);   // shortcuts work wherever the focus is
    return a;
}

void ReportDesigner::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A main window inside the dialog, for its docks and tool bars (it makes itself a window).
    m_window = new QMainWindow(this);
    m_window->setWindowFlags(Qt::Widget);
    layout->addWidget(m_window);

    m_canvas = new DesignerCanvas(m_document);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("designerScroll"));
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setWidget(m_canvas);
    // The canvas keeps its own size, so a page larger than the view gets scroll bars.
    m_scroll->setWidgetResizable(false);
    // The rulers stay at the visible edges, so the canvas repaints as it scrolls.
    for (QScrollBar *bar : {m_scroll->horizontalScrollBar(), m_scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, m_canvas, qOverload<>(&QWidget::update));
    m_script = new ScriptEditor;
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("designerTabs"));
    m_tabs->addTab(m_scroll, QStringLiteral("Сторінка"));
    m_tabs->addTab(m_script, QStringLiteral("Сценарій"));
    // Leaving the script tab, index 1, pushes its text into the document.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 1)
            commitScript();
    });
    m_window->setCentralWidget(m_tabs);

    auto dock = [this](const QString &name, const QString &title, QWidget *widget, Qt::DockWidgetArea area) {
        auto *d = new QDockWidget(title, m_window);
        d->setObjectName(name);
        d->setWidget(widget);
        // Docks can move and float but cannot be closed, since no close feature is set.
        d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        m_window->addDockWidget(area, d);
        return d;
    };
    m_inspector = new DesignerInspector(m_document);
    dock(QStringLiteral("inspectorDock"), QStringLiteral("Інспектор об'єктів"), m_inspector, Qt::LeftDockWidgetArea);
    m_dataTree = new DesignerDataTree;
    m_variables = new DesignerVariables(m_document);
    m_functions = new DesignerFunctions;
    QDockWidget *data = dock(QStringLiteral("dataDock"), QStringLiteral("Дані"), m_dataTree, Qt::RightDockWidgetArea);
    QDockWidget *vars = dock(QStringLiteral("variablesDock"), QStringLiteral("Змінні"), m_variables, Qt::RightDockWidgetArea);
    QDockWidget *funcs = dock(QStringLiteral("functionsDock"), QStringLiteral("Функції"), m_functions, Qt::RightDockWidgetArea);
    // Data sits above variables, functions share a tab with variables, and variables show first.
    m_window->splitDockWidget(data, vars, Qt::Vertical);
    m_window->tabifyDockWidget(vars, funcs);
    vars->raise();
    m_window->resizeDocks({data, vars}, {360, 260}, Qt::Vertical);
    m_window->resizeDocks({data}, {260}, Qt::Horizontal);
    m_window->resizeDocks({m_window->findChild<QDockWidget *>(QStringLiteral("inspectorDock"))}, {330}, Qt::Horizontal);
    connect(m_dataTree, &DesignerDataTree::fieldActivated, this, &ReportDesigner::useExpression);
    connect(m_functions, &DesignerFunctions::insertRequested, this, [this](const QString &call) {
        m_tabs->setCurrentIndex(1);
        m_script->insertCall(call);
    });

    m_position = new QLabel;
    m_position->setObjectName(QStringLiteral("positionLabel"));
    m_window->statusBar()->addWidget(m_position);
    connect(m_canvas, &DesignerCanvas::cursorMoved, this, [this](const QPointF &mm) {
        // Position is shown to one decimal, with a comma as separator.
        m_position->setText(QStringLiteral("X: %1 мм   Y: %2 мм")
                                .arg(QString::number(mm.x(), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')),
                                     QString::number(mm.y(), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','))));
    });
}

void ReportDesigner::buildActions()
{
    QMenuBar *menus = m_window->menuBar();
    QToolBar *main = m_window->addToolBar(QStringLiteral("Файл"));
    main->setObjectName(QStringLiteral("fileToolBar"));

    QMenu *file = menus->addMenu(QStringLiteral("&Файл"));
    QAction *a = makeAction(QStringLiteral("actionNew"), QStringLiteral("Новий"), QKeySequence::New, [this] { newTemplate(); });
    file->addAction(a);
    main->addAction(a);
    a = makeAction(QStringLiteral("actionOpen"), QStringLiteral("Відкрити…"), QKeySequence::Open, [this] { openTemplate(); });
    file->addAction(a);
    main->addAction(a);
    a = makeAction(QStringLiteral("actionSave"), QStringLiteral("Зберегти"), QKeySequence::Save, [this] { save(); });
    file->addAction(a);
    main->addAction(a);
    file->addAction(makeAction(QStringLiteral("actionSaveAs"), QStringLiteral("Зберегти як…"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { saveAs(); }));
    file->addSeparator();
    a = makeAction(QStringLiteral("actionPreview"), QStringLiteral("Перегляд"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [this] { preview(); });
    file->addAction(a);
    main->addAction(a);
    file->addSeparator();
    file->addAction(makeAction(QStringLiteral("actionClose"), QStringLiteral("Закрити"), QKeySequence(),
                               [this] { reject(); }));
    main->addSeparator();

    QMenu *edit = menus->addMenu(QStringLiteral("&Правка"));
    // Actions made by the undo stack enable, disable and retitle themselves with the history.
    QAction *undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Скасувати"));
    undo->setObjectName(QStringLiteral("actionUndo"));
    undo->setShortcut(QKeySequence::Undo);
    QAction *redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Повторити"));
    redo->setObjectName(QStringLiteral("actionRedo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The script editor keeps its own undo while it has the focus.
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding them to the page scroll area and the inspector gives the shortcuts scope there only.
    for (QWidget *w : {static_cast<QWidget *>(m_scroll), static_cast<QWidget *>(m_inspector)}) {
        w->addAction(undo);
        w->addAction(redo);
    }
    edit->addAction(undo);
    edit->addAction(redo);
    main->addAction(undo);
    main->addAction(redo);
    edit->addSeparator();
    a = makeAction(QStringLiteral("actionDelete"), QStringLiteral("Видалити"), QKeySequence(),
                   [this] { m_document->deleteSelection(); });
    edit->addAction(a);
    edit->addSeparator();
    for (const AlignCommand &c : kAligns) {
        // `how` is captured by value; the grid step is read when the action fires.
        const auto how = c.how;
        QAction *align = makeAction(QString::fromLatin1(c.name), QString::fromUtf8(c.text), QKeySequence(),
                                    [this, how] { m_document->alignSelection(how, m_canvas->gridStep()); });
        align->setIconText(QString::fromUtf8(c.buttonText));
        align->setToolTip(align->text());
        edit->addAction(align);
    }
    edit->addSeparator();
    // No slot: toggling goes straight to the canvas, and the initial check follows the canvas's
    // current setting.
    a = makeAction(QStringLiteral("actionSnapToGrid"), QStringLiteral("Прив'язка до сітки"), QKeySequence(), nullptr);
    a->setCheckable(true);
    a->setChecked(m_canvas->snapToGrid());
    connect(a, &QAction::toggled, m_canvas, &DesignerCanvas::setSnapToGrid);
    edit->addAction(a);

    QToolBar *palette = m_window->addToolBar(QStringLiteral("Об'єкти"));
    palette->setObjectName(QStringLiteral("paletteToolBar"));
    // The group keeps exactly one tool checked.
    auto *tools = new QActionGroup(this);
    QAction *select = makeAction(QStringLiteral("actionSelect"), QStringLiteral("Вибір"), QKeySequence(),
                                 [this] { m_canvas->setInsertTool(std::nullopt); });
    select->setCheckable(true);
    select->setChecked(true);
    tools->addAction(select);
    palette->addAction(select);
    QMenu *insert = menus->addMenu(QStringLiteral("&Вставка"));
    for (const ToolCommand &t : kTools) {
        const ObjectType type = t.type;
        a = makeAction(QString::fromLatin1(t.name), QString::fromUtf8(t.text), QKeySequence(), [this, type] {
            m_tabs->setCurrentIndex(0);
            m_canvas->setInsertTool(type);
        });
        a->setCheckable(true);
        a->setToolTip(QStringLiteral("%1: клацніть на смузі, щоб поставити").arg(a->text()));
        tools->addAction(a);
        palette->addAction(a);
        insert->addAction(a);
    }
    // Once an object is placed, the select tool is checked again.
    connect(m_canvas, &DesignerCanvas::insertToolFinished, select, [select] { select->setChecked(true); });

    QMenu *bands = menus->addMenu(QStringLiteral("&Смуги"));
    QMenu *addBand = bands->addMenu(QStringLiteral("Додати смугу"));
    for (const BandCommand &c : kBandCommands) {
        const BandType type = c.type;
        addBand->addAction(makeAction(QStringLiteral("actionAddBand_") + bandTypeName(type), QString::fromUtf8(c.text),
                                      QKeySequence(), [this, type] {
                                          // A data band starts on the data set chosen in the data tree.
                                          // A group header groups by the field chosen there.
                                          QString dataSet, condition;
                                          if (QTreeWidgetItem *item = m_dataTree->currentItem()) {
                                              // The data set is the chosen item's parent or, for a
                                              // top-level item, the item itself. For example, an
                                              // expression "[X]" gives the condition "X".
                                              dataSet = (item->parent() ? item->parent() : item)->text(0);
                                              const QString field = DesignerDataTree::expression(item);
                                              if (!field.isEmpty())
                                                  condition = field.mid(1, field.size() - 2);   // without [ ]
                                          }
                                          // With nothing chosen, the first data set in the tree is
                                          // used.
                                          if (dataSet.isEmpty() && m_dataTree->topLevelItemCount() > 0)
                                              dataSet = m_dataTree->topLevelItem(0)->text(0);
                                          m_tabs->setCurrentIndex(0);
                                          m_document->addBand(type, dataSet, condition);
                                      }));
    }
    auto *bandButton = new QToolButton(palette);
    bandButton->setText(QStringLiteral("Смуга"));
    bandButton->setToolTip(QStringLiteral("Додати смугу"));
    bandButton->setMenu(addBand);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    palette->addSeparator();
    palette->addWidget(bandButton);
    bands->addAction(makeAction(QStringLiteral("actionRemoveBand"), QStringLiteral("Видалити смугу"), QKeySequence(),
                                [this] { m_document->removeBand(m_document->selectedBand()); }));
    bands->addAction(makeAction(QStringLiteral("actionBandUp"), QStringLiteral("Смугу вище"), QKeySequence(),
                                [this] { m_document->moveBand(m_document->selectedBand(), -1); }));
    bands->addAction(makeAction(QStringLiteral("actionBandDown"), QStringLiteral("Смугу нижче"), QKeySequence(),
                                [this] { m_document->moveBand(m_document->selectedBand(), 1); }));
    bands->addSeparator();
    bands->addAction(makeAction(QStringLiteral("actionAddPage"), QStringLiteral("Додати сторінку"), QKeySequence(), [this] {
        // The new page's index is the old page count; it is named Page{index+1} and shown.
        const int index = int(m_document->reportTemplate().pages.size());
        m_document->edit(QStringLiteral("Додати сторінку"), [index](ReportTemplate &t) {
            PageTemplate page;
            page.name = QStringLiteral("Page%1").arg(index + 1);
            t.pages << page;
        });
        m_document->setPageIndex(index);
    }));
    bands->addAction(makeAction(QStringLiteral("actionRemovePage"), QStringLiteral("Видалити сторінку"), QKeySequence(), [this] {
        // The last page is never removed.
        if (m_document->reportTemplate().pages.size() < 2)
            return;
        const int index = m_document->pageIndex();
        // Another page is shown before removal, so the removed page is never on display. For
        // example, removing page 0 of 3 first shows page 1, which after removal sits at index 0.
        // Removing page 2 shows page 1, which keeps its index.
        m_document->setPageIndex(index > 0 ? index - 1 : 1);
        const int shown = m_document->pageIndex();
        m_document->edit(QStringLiteral("Видалити сторінку"), [index](ReportTemplate &t) { t.pages.removeAt(index); });
        m_document->setPageIndex(shown > index ? shown - 1 : shown);
    }));

    m_window->addToolBarBreak();
    QToolBar *align = m_window->addToolBar(QStringLiteral("Вирівнювання"));
    align->setObjectName(QStringLiteral("alignToolBar"));
    // These are the same actions as in the Edit menu, looked up by name.
    for (const char *name : {"actionAlignLeft", "actionAlignRight", "actionAlignTop", "actionAlignBottom",
                             "actionAlignHCentre", "actionAlignVCentre", "actionSameWidth", "actionSameHeight",
                             "actionAlignToGrid"})
        align->addAction(action(QString::fromLatin1(name)));
    align->addSeparator();
    align->addAction(action(QStringLiteral("actionSnapToGrid")));
    align->addSeparator();
    QMenu *view = menus->addMenu(QStringLiteral("В&игляд"));
    a = makeAction(QStringLiteral("actionZoomIn"), QStringLiteral("Збільшити"), QKeySequence::ZoomIn,
                   [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    view->addAction(a);
    align->addAction(a);
    a = makeAction(QStringLiteral("actionZoomOut"), QStringLiteral("Зменшити"), QKeySequence::ZoomOut,
                   [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    view->addAction(a);
    align->addAction(a);
    a = makeAction(QStringLiteral("actionZoom100"), QStringLiteral("100 %"), QKeySequence(), [this] { m_canvas->setZoom(1.0); });
    view->addAction(a);
    align->addAction(a);
    m_pages = new QComboBox;
    m_pages->setObjectName(QStringLiteral("pageBox"));
    m_pages->setToolTip(QStringLiteral("Сторінка шаблону"));
    // `activated` fires only on a user's choice; updatePages also blocks signals while refilling.
    connect(m_pages, &QComboBox::activated, m_document, &DesignerDocument::setPageIndex);
    align->addWidget(m_pages);
    view->addSeparator();
    view->addAction(makeAction(QStringLiteral("actionReloadData"), QStringLiteral("Оновити дані"), QKeySequence(), [this] {
        m_dataTree->reload();
        m_functions->reload();
    }));
}

void ReportDesigner::documentChanged()
{
    // Only a change of the template's own script (undo, redo, another file) replaces the text
    // in the editor; other changes leave what is being typed there alone.
    const QString script = m_document->reportTemplate().script;
    // m_syncedScript is the script last exchanged with the document. Other document changes find
    // it equal and leave unsaved typing alone.
    if (script != m_syncedScript) {
        m_syncedScript = script;
        if (m_script->toPlainText() != script)
            m_script->setPlainText(script);
    }
    updatePages();
    updateTitle();
}

void ReportDesigner::updatePages()
{
    // Refilling the list must not re-select pages in the document.
    const QSignalBlocker block(m_pages);
    m_pages->clear();
    const QList<PageTemplate> &pages = m_document->reportTemplate().pages;
    for (int i = 0; i < pages.size(); ++i)
        m_pages->addItem(pages[i].name.isEmpty() ? QStringLiteral("Сторінка %1").arg(i + 1) : pages[i].name);
    m_pages->setCurrentIndex(m_document->pageIndex());
}

void ReportDesigner::updateTitle()
{
    const QString file = m_document->fileName().isEmpty() ? QStringLiteral("Новий шаблон")
                                                          : QFileInfo(m_document->fileName()).fileName();
    // For example, "Дизайнер звітів - name.fr3 *" while changes are unsaved.
    setWindowTitle(QStringLiteral("%1 - %2%3").arg(kCaption, file, m_document->isModified() ? QStringLiteral(" *") : QString()));
}

void ReportDesigner::commitScript()
{
    const QString script = m_script->toPlainText();
    // Unchanged text makes no call to setScript. m_syncedScript is set first, so documentChanged
    // treats this script as already in the editor.
    if (script != m_document->reportTemplate().script) {
        m_syncedScript = script;
        m_document->setScript(script);
    }
}

bool ReportDesigner::confirmClose()
{
    // Committing first makes unsaved script typing count as a modification.
    commitScript();
    if (!m_document->isModified())
        return true;
    const QString name = m_document->fileName().isEmpty() ? QStringLiteral("Новий шаблон")
                                                          : QFileInfo(m_document->fileName()).fileName();
    switch (ui::messageBox(QStringLiteral("Шаблон \"%1\" змінено. Зберегти зміни?").arg(name), ui::Icon::Question,
                           ui::Buttons::YesNoCancel, kCaption, this)) {
    case ui::Answer::Yes:
        // A cancelled or failed save keeps the current template open.
        return save();
    case ui::Answer::No:
        return true;
    default:
        return false;
    }
}

bool ReportDesigner::newTemplate()
{
    if (!confirmClose())
        return false;
    // Starts from an empty template with no file name.
    m_document->reset({}, QString());
    return true;
}

bool ReportDesigner::openTemplate()
{
    if (!confirmClose())
        return false;
    // A new template starts in the save folder; otherwise in the current file's folder.
    const QString folder = m_document->fileName().isEmpty() ? m_saveFolder : m_document->folder();
    const QString file = ui::getOpenFileName(this, QStringLiteral("Відкрити шаблон"), kFilter, QStringLiteral("fr3"), folder);
    if (file.isEmpty())
        return false;
    try {
        m_document->load(file);
    } catch (const ReportError &e) {
        ui::showError(e.message(), this);
        return false;
    }
    return true;
}

bool ReportDesigner::saveTo(const QString &fileName)
{
    commitScript();
    try {
        // On failure the message is shown and the file name and title stay as they were.
        m_document->save(fileName);
    } catch (const ReportError &e) {
        ui::showError(e.message(), this);
        return false;
    }
    updateTitle();
    return true;
}

bool ReportDesigner::save()
{
    // With no file name yet, saving asks for one.
    if (m_document->fileName().isEmpty())
        return saveAs();
    return saveTo(m_document->fileName());
}

bool ReportDesigner::saveAs()
{
    const QString folder = m_document->fileName().isEmpty() ? m_saveFolder : m_document->folder();
    const QString file = ui::getSaveFileName(this, QStringLiteral("Зберегти шаблон"), kFilter, QStringLiteral("fr3"), folder);
    // An empty name means the dialog was cancelled.
    return !file.isEmpty() && saveTo(file);
}

bool ReportDesigner::preview()
{
    commitScript();
    // A separate Report, so preparing never touches the caller's report; only its copy count is
    // taken over.
    Report report;
    report.setReportTemplate(m_document->reportTemplate());
    if (m_report)
        report.setCopies(m_report->copies());
    try {
        report.prepare();
    } catch (const ScriptError &e) {
        // An error with no source but a line number points into the script. An error with a source
        // selects each object on the shown page with that name.
        if (e.source().isEmpty() && e.line() > 0) {
            m_tabs->setCurrentIndex(1);
            m_script->setErrorLine(e.line());
        } else if (!e.source().isEmpty()) {
            // The expression's object, where it is on the page shown.
            const PageTemplate &page = m_document->page();
            for (int b = 0; b < page.bands.size(); ++b)
                for (int o = 0; o < page.bands[b].objects.size(); ++o)
                    if (page.bands[b].objects[o].name == e.source()) {
                        m_tabs->setCurrentIndex(0);
                        m_document->selectObjects({{b, o}});
                    }
        }
        ui::showError(e.message(), this);
        return false;
    } catch (const ReportError &e) {
        ui::showError(e.message(), this);
        return false;
    }
    // The preview is modal and shows the prepared pages of the copy.
    ReportPreview preview(report.preparedReport(), this);
    preview.setCopies(report.copies());
    preview.exec();
    return true;
}

void ReportDesigner::useExpression(const QString &expression)
{
    const QList<ObjectRef> &selection = m_document->selectedObjects();
    // Only a single selected Text object takes the field, which replaces its whole text.
    if (selection.size() == 1 && m_document->object(selection.first()).type == ObjectType::Text)
        m_document->setObjectText(selection.first(), expression);
}

void ReportDesigner::reject()
{
    // m_closing keeps a nested call, made while QDialog::reject runs, from asking again.
    if (m_closing || !confirmClose())
        return;
    m_closing = true;
    if (m_report) {
        // The caller's report gets the template and file name only on a confirmed close.
        m_report->setReportTemplate(m_document->reportTemplate());
        m_report->setFileName(m_document->fileName());
    }
    QDialog::reject();
    m_closing = false;
}

void ReportDesigner::closeEvent(QCloseEvent *event)
{
    // A hidden dialog closes as usual.
    if (!isVisible()) {
        QDialog::closeEvent(event);
        return;
    }
    reject();
    // If the user cancelled in confirmClose, the dialog is still visible and the close is refused.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}

}  // namespace report
