// Saved prepared reports (".tvp"): refused with a message or read, counts checked before
// anything is reserved for them. An input that starts as a saved report does is the file itself;
// any other input is the pages' body, saved the way the program saves it (header, compression
// and check sum made whole), so that the mutations reach the reader of the pages instead of
// stopping at the check sum.
#include <QByteArray>
#include <QDataStream>

#include "FuzzFile.h"
#include "report/PreparedReportFile.h"
#include "report/ReportError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::guiApplication();
    static const QByteArray magic = QByteArrayLiteral("TAVO2 PREPARED REPORT\n");
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.startsWith(magic.left(5))) {
        QByteArray file = magic;
        QDataStream header(&file, QIODevice::WriteOnly | QIODevice::Append);
        header << quint32(1);
        file += qCompress(bytes, 1);
        bytes = file;
    }
    try {
        report::loadPreparedReport(
            fuzz::file(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), QStringLiteral("Report.tvp")));
    } catch (const report::ReportError &) {
    }
    return 0;
}
