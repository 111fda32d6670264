// Filter texts as scripts and windows hand them to a data set: parse, list names, evaluate.
#include "FuzzInput.h"
#include "dataset/DataSetError.h"
#include "dataset/FilterExpression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    try {
        const ds::FilterExpression e = ds::FilterExpression::parse(text);
        e.fieldNames();
        e.evaluate([](const QString &name) -> QVariant {
            if (name.size() % 3 == 0)
                return QVariant();
            if (name.size() % 3 == 1)
                return name;
            return qlonglong(name.size());
        });
    } catch (const ds::DataSetError &) {
    }
    return 0;
}
