#pragma once

#include <QDialog>
#include <QKeySequence>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMainWindow;
class QScrollArea;
class QTabWidget;

namespace report {

class DesignerCanvas;
class DesignerDataTree;
class DesignerDocument;
class DesignerFunctions;
class DesignerInspector;
class DesignerVariables;
class Report;
class ScriptEditor;

// The report designer: one template at a time, its design page with the palette of objects and
// the bands, the object inspector, the data tree, the variables, the function list and the script.
// New, open, save and save-as (written whole or not at all), undo and redo of every change, and a
// preview with the live data sets. Closing a changed template asks whether to save it.
// Commands are actions with object names ("actionSave", "actionAddBand_MasterData"...), so
// tests can trigger them.
class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    // The entry point of the print commands: loads `templatePath` into the report component (a file
    // that does not exist gives a new empty template; an empty path clears the component for a
    // new template), opens the designer on it and returns when the designer is closed. The
    // component then holds the template as the designer left it. A file that is not a template
    // throws ReportError before anything is shown. `saveFolder` is where "save as" starts for a
    // template that has no file yet (the templates folder).
    static void open(const QString &templatePath, Report &report, QWidget *parent = nullptr,
                     const QString &saveFolder = {});
    // Opens the designer on the template the component holds (the preview's edit button).
    static void design(Report &report, QWidget *parent = nullptr, const QString &saveFolder = {});

    explicit ReportDesigner(QWidget *parent = nullptr);
    ~ReportDesigner() override;

    // Edits the component's template; closing hands the template back to the component.
    void setReport(Report *report);
    void setSaveFolder(const QString &folder) { m_saveFolder = folder; }

    DesignerDocument *document() const { return m_document; }
    DesignerCanvas *canvas() const { return m_canvas; }
    DesignerInspector *inspector() const { return m_inspector; }
    DesignerDataTree *dataTree() const { return m_dataTree; }
    DesignerVariables *variables() const { return m_variables; }
    DesignerFunctions *functions() const { return m_functions; }
    ScriptEditor *scriptEditor() const { return m_script; }
    QTabWidget *tabs() const { return m_tabs; }
    QAction *action(const QString &objectName) const;

    // The commands; each returns whether it went through (false: cancelled or failed).
    bool newTemplate();
    bool openTemplate();
    bool save();
    bool saveAs();
    // Prepares the template with the live data sets and shows the preview. A failure is shown to
    // the user; a script error also marks its line in the script (or selects its object).
    bool preview();
    // Puts the selected text object's text to `expression` (a double-click in the data tree).
    void useExpression(const QString &expression);
    // Takes the script editor's text into the template (one step of the history).
    void commitScript();
    // Asks about unsaved changes: true when the designer may close (saved or thrown away).
    bool confirmClose();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *makeAction(const QString &name, const QString &text, const QKeySequence &shortcut,
                        const std::function<void()> &slot);
    void buildActions();
    void buildWindow();
    void documentChanged();
    void updateTitle();
    void updatePages();
    bool saveTo(const QString &fileName);

    Report *m_report = nullptr;
    QString m_saveFolder;
    QMainWindow *m_window = nullptr;
    DesignerDocument *m_document = nullptr;
    DesignerCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
    DesignerInspector *m_inspector = nullptr;
    DesignerDataTree *m_dataTree = nullptr;
    DesignerVariables *m_variables = nullptr;
    DesignerFunctions *m_functions = nullptr;
    ScriptEditor *m_script = nullptr;
    QTabWidget *m_tabs = nullptr;
    QComboBox *m_pages = nullptr;
    QLabel *m_position = nullptr;
    QString m_syncedScript;   // the template's script as the editor last took or gave it
    bool m_closing = false;
};

}  // namespace report
