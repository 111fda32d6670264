/*
 * Holds a report template with its file name, copies and variables, and the pages last prepared
 * from it. prepare() runs a ReportEngine and points m_running at it so evaluate() can use the live
 * script. m_prepareNeeded tells showPreview() whether edits made since then require preparing
 * again.
 */
#include "Report.h"

#include <QFile>
#include <QFileInfo>

#include "report/ReportEngine.h"
#include "report/ReportError.h"
#include "report/ReportDesigner.h"
#include "report/ReportPreview.h"
#include "report/ScriptHost.h"
#include "report/ScriptWatchdog.h"
#include "ui/MessageBoxes.h"

namespace report {

Report::Report(QObject *parent) : QObject(parent) {}

Report::~Report() = default;

bool Report::loadFromFile(const QString &fileName)
{
    // Clearing first means a missing file, or one that throws while it is parsed, leaves an empty
    // report rather than the previous one.
    clear();
    QFile file(fileName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не вдалося відкрити шаблон \"%1\": %2").arg(fileName, file.errorString()));
    m_template = ReportTemplate::fromXml(file.readAll(), QFileInfo(fileName).absolutePath());
    m_fileName = fileName;
    return true;
}

void Report::saveToFile(const QString &fileName) const
{
    m_template.saveToFile(fileName);
}

void Report::clear()
{
    m_template = ReportTemplate();
    m_fileName.clear();
    m_documentName.clear();
    m_prepared.clear();
    m_prepareNeeded = true;
}

void Report::setReportTemplate(const ReportTemplate &reportTemplate)
{
    m_template = reportTemplate;
    m_prepareNeeded = true;
}

void Report::setCopies(int copies)
{
    // Counts below one become one: 0 or -3 give a single copy.
    m_copies = copies < 1 ? 1 : copies;
}

void Report::setVariable(const QString &name, const QString &expression)
{
    // Names match case-insensitively, so setVariable("datefrom", …) replaces DateFrom's expression
    // and keeps its stored name.
    for (ReportVariable &v : m_template.variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.expression = expression;
            m_prepareNeeded = true;
            return;
        }
    m_template.variables.append({name, expression});
    m_prepareNeeded = true;
}

// Example: O'Brien becomes 'O''Brien'.
QString Report::quotedText(const QString &text)
{
    // The expression syntax's text literal: single quotes, a quote inside doubled.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString Report::variable(const QString &name) const
{
    for (const ReportVariable &v : m_template.variables)
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return v.expression;
    return {};
}

void Report::prepare()
{
    // The pages are cleared and marked as needed first, so a failed run leaves no pages and the
    // next preview prepares again.
    m_prepared.clear();
    m_prepareNeeded = true;
    ReportEngine engine(m_template, m_template.variables);
    // Lets evaluate() reach the running script; it is reset on both paths before the engine on the
    // stack goes away.
    m_running = &engine;
    try {
        m_prepared = engine.run();
    } catch (...) {
        m_running = nullptr;
        // A stopped run is reported as a ReportError that names the template file; any other
        // exception passes on unchanged.
        if (engine.stopped()) {
            const QString name = m_fileName.isEmpty() ? QStringLiteral("(без імені)") : QFileInfo(m_fileName).fileName();
            throw ReportError(QStringLiteral("Звіт \"%1\" зупинено: %2").arg(name, engine.stopMessage()));
        }
        throw;
    }
    m_running = nullptr;
    m_prepareNeeded = false;
}

QString Report::documentName() const
{
    if (!m_documentName.trimmed().isEmpty())
        return m_documentName.trimmed();
    if (!m_fileName.isEmpty())
        return QFileInfo(m_fileName).completeBaseName();
    return QStringLiteral("Звіт");
}

void Report::showPreview(QWidget *parent)
{
    if (m_prepareNeeded)
        prepare();
    ReportPreview preview(m_prepared, parent);
    preview.setCopies(m_copies);
    preview.setDocumentName(documentName());
    connect(&preview, &ReportPreview::printed, this, &Report::notifyPrinted);
    preview.setEditHandler([this, &preview] {
        ReportDesigner::design(*this, &preview, m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath());
        // Errors from preparing again are shown over the preview instead of thrown, and the
        // preview then gets the empty pages that prepare() left.
        try {
            prepare();
        } catch (const ReportError &e) {
            ui::showError(e.message(), &preview);
        }
        preview.setReport(m_prepared);
    });
    // Offered only when the template has a page; the dialog starts from the first page, and its
    // result goes to every page.
    if (!m_template.pages.isEmpty())
        preview.setPageSetupHandler(PageSetup::of(m_template.pages.first()), [this, &preview](const PageSetup &setup) {
            for (PageTemplate &page : m_template.pages)
                setup.applyTo(page);
            try {
                prepare();
            } catch (const ReportError &e) {
                ui::showError(e.message(), &preview);
            }
            preview.setReport(m_prepared);
        });
    preview.exec();
}

QVariant Report::evaluate(const QString &expression)
{
    if (m_running)
        return m_running->host().evaluate(expression, QStringLiteral("Evaluate"));
    // With no run in progress, a fresh host under the watchdog limits from settings runs the
    // template's script with its variables, then evaluates.
    ScriptHost host;
    ScriptWatchdog watchdog(host.engine(), ScriptWatchdog::limitsFromSettings());
    host.setWatchdog(&watchdog);
    host.setVariables(m_template.variables);
    host.runScript(m_template.script);
    return host.evaluate(expression, QStringLiteral("Evaluate"));
}

void Report::notifyPrinted()
{
    Q_EMIT afterPrintReport();
}

}  // namespace report
