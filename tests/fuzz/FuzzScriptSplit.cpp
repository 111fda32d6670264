// SQL script files (creation and upgrade scripts from the working folder) through both
// engines' splitters and the transaction-control check, and each statement through the server's
// spelling of its operators.
#include "FuzzInput.h"
#include "db/dialect/SqlDialect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto sqlite = db::SqlDialect::forServer(QStringLiteral("(local)"));
    static const auto pgsql = db::SqlDialect::forServer(QStringLiteral("server"));
    const QString text = fuzz::text(data, size);
    for (const auto *dialect : {sqlite.get(), pgsql.get()})
        for (const QString &statement : dialect->splitScript(text)) {
            db::SqlDialect::transactionControlWord(statement);
            pgsql->sentText(statement);
        }
    return 0;
}
