#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class QWidget;

#include "report/PreparedReport.h"
#include "report/ReportTemplate.h"

namespace report {

class ReportEngine;

// The report component the program prints with (the main window owns one as TMain.frxReport):
// a template, loaded or cleared, with its copies and variables, and the pages it prepared last.
// The preview, printing and the exports work on preparedReport().
class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    // Loads a template. A file that does not exist is no error: the report is cleared and false
    // returned. A file that is not a template throws ReportError (the report is then cleared).
    bool loadFromFile(const QString &fileName);
    // Throws ReportError when the file cannot be written.
    void saveToFile(const QString &fileName) const;
    // A new empty report: no pages, no variables, no script. The number of copies is the
    // component's own setting and stays (a print command sets it before loading).
    void clear();
    QString fileName() const { return m_fileName; }
    // The designer saved the template under another name.
    void setFileName(const QString &fileName) { m_fileName = fileName; }

    const ReportTemplate &reportTemplate() const { return m_template; }
    void setReportTemplate(const ReportTemplate &reportTemplate);

    int copies() const { return m_copies; }
    void setCopies(int copies);

    // What the printed pages are called where they become a file (print to file, export, save):
    // the name a print command gives, else the template's file name without its suffix, else
    // "Звіт". Loading or clearing the report forgets a given name.
    QString documentName() const;
    void setDocumentName(const QString &name) { m_documentName = name; }

    // Report variables are expressions: setVariable("DateFrom", "'01.01.2009'") makes a text.
    // A variable of that name in the template is replaced.
    void setVariable(const QString &name, const QString &expression);
    // A text as an expression that gives exactly that text: every value typed by a user or read
    // from the database goes into setVariable through here, never pasted into the expression.
    static QString quotedText(const QString &text);
    // The expression of the variable; an empty text when there is none.
    QString variable(const QString &name) const;

    // Prepares the pages from the live data sets. Throws ReportError or ScriptError (then there
    // are no prepared pages); the data sets are back on their records either way.
    void prepare();
    const PreparedReport &preparedReport() const { return m_prepared; }

    // Evaluates an expression in this report's script: while the report prepares, in the running
    // script (its variables, objects and data sets as they are); otherwise in a script of its own
    // made from the template. Throws ScriptError with the engine's message.
    QVariant evaluate(const QString &expression);

    // Shows the preview of the prepared pages (prepared first when the template, its variables
    // or the report were changed since the last preparation; the pages stay prepared afterwards)
    // and returns when the user closes it. A print from the preview raises afterPrintReport. Page
    // set-up in the preview changes every page of the template and prepares the report again.
    // Preparation errors are thrown as by prepare().
    void showPreview(QWidget *parent = nullptr);

    // The preview calls this after the user printed pages on a printer; it raises afterPrintReport.
    void notifyPrinted();

Q_SIGNALS:
    void afterPrintReport();

private:
    ReportTemplate m_template;
    QString m_fileName;
    QString m_documentName;
    int m_copies = 1;
    PreparedReport m_prepared;
    bool m_prepareNeeded = true;
    ReportEngine *m_running = nullptr;
};

}  // namespace report
