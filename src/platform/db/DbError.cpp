#include "DbError.h"

namespace db {

DbError::DbError(const QString &message, const QString &statement, ConstraintViolation violation)
    : std::runtime_error(message.toStdString()),
      m_message(message),
      m_statement(statement),
      m_violation(std::move(violation)),
      m_engineText(message)
{
}

DbError DbError::explained(const QString &userText) const
{
    DbError e(userText + QStringLiteral("\n\nПовідомлення бази даних: ") + m_engineText, m_statement, m_violation);
    e.m_explained = true;
    e.m_engineText = m_engineText;
    return e;
}

}  // namespace db
