#pragma once

#include <QString>

#include <stdexcept>

namespace db {

// A statement or connection the database refused. Carries the statement so that the error box
// can show what failed; the values bound to it are never part of the text.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &statement = {});

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

}  // namespace db
