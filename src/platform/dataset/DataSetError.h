#pragma once

#include <QString>

#include <stdexcept>

namespace ds {

// A data-set operation refused by the data-set layer itself (read-only data set, a required field
// without a value, a field that does not exist, a filter text that does not parse, ...). Errors
// of the database itself arrive as db::DbError.
class DataSetError : public std::runtime_error {
public:
    explicit DataSetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace ds
