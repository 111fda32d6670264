/*
 * Builds the error text the user sees. A message with no Cyrillic letters is taken as the engine's
 * own: it is replaced by a Ukrainian sentence picked by a known phrase, with the engine text added
 * below it. Any other message is kept as given. The raw message is kept apart, so that explained
 * can later put a caller's own sentence in front of it, keeping the statement and the violation.
 */
#include "DbError.h"

namespace db {

namespace {

// The program's own texts are Ukrainian; a text in the engine's language came from the engine.
bool isEngineText(const QString &text)
{
    // Blank or whitespace-only text counts as the program's own, so it is kept as it is rather
    // than given a generic sentence.
    if (text.trimmed().isEmpty())
        return false;
    // One Cyrillic letter anywhere is enough: "Помилка: disk full" is kept exactly as given.
    for (QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return false;
    return true;
}

// What an engine's own text means for the user, in the program's words.
QString sentenceFor(const QString &engineText)
{
    struct Meaning {
        const char *part;
        const char *sentence;
    };
    static const Meaning meanings[] = {
        {"database is locked", "Базою даних зараз користується інша програма або інший користувач. Зачекайте трохи і повторіть дію."},
        {"database table is locked", "Базою даних зараз користується інша програма або інший користувач. Зачекайте трохи і повторіть дію."},
        {"could not obtain lock", "Запис зараз змінює інший користувач. Зачекайте трохи і повторіть дію."},
        {"deadlock detected", "Запис зараз змінює інший користувач. Зачекайте трохи і повторіть дію."},
        {"file is not a database", "Файл не є базою даних програми або пошкоджений."},
        {"malformed", "Файл бази даних пошкоджено. Відновіть його з резервної копії."},
        {"unable to open database file", "Файл бази даних не вдалося відкрити: перевірте шлях до нього і права доступу."},
        {"readonly database", "Базу даних відкрито лише для читання: зміни не записано."},
        {"database or disk is full", "На диску немає місця: зміни не записано."},
        {"disk i/o error", "Не вдалося прочитати або записати файл бази даних: перевірте диск і права доступу."},
        {"password authentication failed", "Сервер бази даних не прийняв ім'я користувача або пароль."},
        {"permission denied", "Для цієї дії у базі даних бракує прав."},
        {"could not connect", "Немає з'єднання з сервером бази даних: перевірте, чи він працює і чи доступна мережа."},
        {"connection to server", "Немає з'єднання з сервером бази даних: перевірте, чи він працює і чи доступна мережа."},
        {"server closed the connection", "З'єднання з сервером бази даних перервано. Повторіть дію."},
        {"no connection to the server", "З'єднання з сервером бази даних перервано. Повторіть дію."},
    };
    // The first entry in table order whose phrase the text contains wins, compared without case,
    // so "DATABASE IS LOCKED" finds the first entry.
    for (const Meaning &m : meanings)
        if (engineText.contains(QLatin1String(m.part), Qt::CaseInsensitive))
            return QString::fromUtf8(m.sentence);
    return QStringLiteral("База даних не виконала дію.");
}

QString withEngineText(const QString &userText, const QString &engineText)
{
    return userText + QStringLiteral("\n\nПовідомлення бази даних: ") + engineText;
}

}  // namespace

// what() from std::runtime_error keeps the raw message, while message() gives the rewritten one.
DbError::DbError(const QString &message, const QString &statement, ConstraintViolation violation)
    : std::runtime_error(message.toStdString()),
      m_message(isEngineText(message) ? withEngineText(sentenceFor(message), message) : message),
      m_statement(statement),
      m_violation(std::move(violation)),
      m_engineText(message)
{
}

DbError DbError::explained(const QString &userText) const
{
    // The joined text contains Cyrillic, so the constructor keeps it as given; it would also store
    // the joined text as the engine text, hence the reset below.
    DbError e(withEngineText(userText, m_engineText), m_statement, m_violation);
    e.m_explained = true;
    e.m_engineText = m_engineText;
    return e;
}

}  // namespace db
