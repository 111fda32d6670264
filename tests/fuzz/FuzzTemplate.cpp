// Template files: load, save, load again; what was saved must load and save the same.
#include <cstdlib>

#include "FuzzInput.h"
#include "report/ReportError.h"
#include "report/ReportTemplate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    report::ReportTemplate t;
    try {
        t = report::ReportTemplate::fromXml(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const report::ReportError &) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = t.toXml();
    } catch (const report::ReportError &) {
        return 0;   // refused on saving (an attribute XML cannot hold): nothing written
    }
    try {
        if (report::ReportTemplate::fromXml(saved).toXml() != saved)
            std::abort();
    } catch (const report::ReportError &) {
        std::abort();   // a saved template that does not load
    }
    return 0;
}
