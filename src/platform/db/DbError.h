#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace db {

// Which rule of the table a refused write broke, where the engine says so. RowLocked: a row lock
// taken without waiting was refused, since another transaction holds the row. InUse: a row that
// other records name was not deleted, by a rule of the catalog that says in the program's own
// words what uses it (`reason`).
enum class Violation { None, Unique, NotNull, ForeignKey, Check, RowLocked, InUse };

struct ConstraintViolation {
    Violation kind = Violation::None;
    QStringList columns;   // the columns the engine names, without their table
    QString reason;        // InUse: the catalog's own sentence for the user
};

// A statement or connection the database refused. Carries the statement so that the error box
// can show what failed; the values bound to it are never part of the text.
// The engine's own text (English) never stands alone: the message says first, in the program's
// words, what it means, and keeps the engine's text after it (engineText()).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &statement = {}, ConstraintViolation violation = {});

    QString message() const { return m_message; }
    QString statement() const { return m_statement; }
    const ConstraintViolation &violation() const { return m_violation; }

    // The same error told in the user's words (which field, what to do), with the engine's own
    // text kept after it for support.
    DbError explained(const QString &userText) const;
    bool isExplained() const { return m_explained; }
    QString engineText() const { return m_engineText; }

private:
    QString m_message;
    QString m_statement;
    ConstraintViolation m_violation;
    bool m_explained = false;
    QString m_engineText;
};

}  // namespace db
