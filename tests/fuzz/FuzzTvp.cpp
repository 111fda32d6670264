// Saved prepared reports (".tvp"): refused with a message or read, counts checked before
// anything is reserved for them.
#include "FuzzFile.h"
#include "report/PreparedReportFile.h"
#include "report/ReportError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::guiApplication();
    try {
        report::loadPreparedReport(fuzz::file(data, size, QStringLiteral("Report.tvp")));
    } catch (const report::ReportError &) {
    }
    return 0;
}
