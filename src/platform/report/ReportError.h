#pragma once

#include <QString>

#include <stdexcept>

namespace report {

// A template that cannot be read or written, or that names something that does not exist (a data
// set, a group, a band). The message is meant for the user's error box.
class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// An error in a report's script, in one of its expressions or in a function the script called.
// `line` is the line of the script (or of the expression) where it happened, 0 when unknown;
// `source` names the expression's object, or is empty for the report's script.
class ScriptError : public ReportError {
public:
    ScriptError(const QString &scriptMessage, int line, const QString &source = {})
        : ReportError(compose(scriptMessage, line, source)), m_scriptMessage(scriptMessage), m_line(line),
          m_source(source) {}
    // The engine's own text, e.g. "ReferenceError: x is not defined".
    QString scriptMessage() const { return m_scriptMessage; }
    int line() const { return m_line; }
    QString source() const { return m_source; }

private:
    static QString compose(const QString &scriptMessage, int line, const QString &source)
    {
        QString where = source.isEmpty() ? QStringLiteral("Помилка в сценарії звіту")
                                         : QStringLiteral("Помилка у виразі \"%1\"").arg(source);
        if (line > 0)
            where += QStringLiteral(", рядок %1").arg(line);
        return where + QStringLiteral(": ") + scriptMessage;
    }

    QString m_scriptMessage;
    int m_line = 0;
    QString m_source;
};

}  // namespace report
