#pragma once

#include <QString>

#include <stdexcept>

namespace excel {

// A workbook that cannot be read: missing, damaged, of another format, or without a worksheet.
// The message is meant for the user as it stands.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace excel
