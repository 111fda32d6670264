/*
 * Wraps QFileDialog for opening or saving one file, and lets tests stack FileDialogScript objects
 * in its place. While a script lives, g_script points at the newest one, and each get function
 * logs the request and hands out the next queued answer instead of showing a dialog. Destroying a
 * script restores the one it hid, so scripts must end in reverse order of creation. Without a
 * script, the filter text becomes Qt name filters and a modal dialog runs.
 */
#include "FileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace ui {

namespace {
FileDialogScript *g_script = nullptr;

// "label|mask;mask|..." as Qt's name filters "label (mask mask)"; a label that already ends with
// its masks in brackets is kept as it is, so "Шаблони FastReport 3 (*.fr3)" does not get them twice.
QStringList nameFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    // Parts are read two at a time, and a trailing label without masks is dropped. For example,
    // "Texts|*.txt;*.csv" splits into ["Texts", "*.txt;*.csv"], the masks become "*.txt *.csv",
    // and the result is "Texts (*.txt *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString label = parts.at(i).trimmed();
        const QString masks = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString bracketed = QStringLiteral("(") + masks + QStringLiteral(")");
        out << (label.endsWith(bracketed) ? label : label + QLatin1Char(' ') + bracketed);
    }
    return out;
}
}  // namespace

FileDialogScript::FileDialogScript(QList<QString> answers) : m_answers(std::move(answers)), m_previous(g_script)
{
    g_script = this;
}

FileDialogScript::~FileDialogScript()
{
    g_script = m_previous;
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &defaultSuffix, const QString &dir)
{
    if (g_script) {
        g_script->m_requests.append({caption, filter, defaultSuffix, dir});
        // Once the queue runs out the answer is an empty text, which callers read as a cancel.
        return g_script->m_answers.isEmpty() ? QString() : g_script->m_answers.takeFirst();
    }
    QFileDialog dialog(parent, caption, dir);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(nameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &filter,
                        const QString &defaultSuffix, const QString &dir, bool confirmOverwrite)
{
    if (g_script) {
        g_script->m_requests.append({caption, filter, defaultSuffix, dir});
        return g_script->m_answers.isEmpty() ? QString() : g_script->m_answers.takeFirst();
    }
    QFileDialog dialog(parent, caption, dir);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The flag is inverted because Qt's option switches the confirmation off rather than on.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    dialog.setNameFilters(nameFilters(filter));
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace ui
