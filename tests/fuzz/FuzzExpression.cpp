// Report expressions ([...] parts of texts) through the translator.
#include "FuzzInput.h"
#include "report/Expression.h"
#include "report/ReportError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    report::ExpressionRefs refs;
    // Every field, variable and aggregate resolves to 0, so the translator runs with no data set
    // behind it.
    refs.field = [](const QString &, const QString &) { return 0; };
    refs.variable = [](const QString &) { return 0; };
    refs.aggregate = [](bool, const QString &, const QString &) { return 0; };
    // Each bracketed part and then the whole text are translated; only ReportError, the
    // translator's refusal, is caught.
    try {
        for (const report::TextPart &part : report::splitText(text))
            if (part.expression)
                report::translateExpression(part.text, refs);
        report::translateExpression(text, refs);
    } catch (const report::ReportError &) {
    }
    return 0;
}
