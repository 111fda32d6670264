// Office Open XML workbooks (zip, XML parts, sparse rows): refused with a message or read,
// never read out of bounds. An input that starts as a zip does is the file itself; any other
// input is a list of parts ("@@ name" on a line of its own, then the part's bytes), zipped here
// with their check sums right, so that the mutations reach the XML readers instead of stopping
// at the zip's CRC.
#include <QByteArray>
#include <QList>

#include <zip.h>

#include <cstdlib>

#include "FuzzFile.h"
#include "excel/Workbook.h"
#include "excel/WorkbookError.h"

namespace {

QString zipped(const QByteArray &parts)
{
    const QString path = fuzz::file(nullptr, 0, QStringLiteral("Book.xlsx"));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        std::abort();
    // Parts are cut at each "@@ " that opens a line; bytes before the first belong to no part.
    const QByteArray text = QByteArray("\n") + parts;
    QList<QByteArray> contents;
    qsizetype at = text.indexOf("\n@@ ");
    while (at >= 0) {
        const qsizetype nameEnd = text.indexOf('\n', at + 4);
        const QByteArray name = text.mid(at + 4, nameEnd < 0 ? -1 : nameEnd - at - 4);
        const qsizetype next = nameEnd < 0 ? -1 : text.indexOf("\n@@ ", nameEnd);
        contents.append(nameEnd < 0 ? QByteArray() : text.mid(nameEnd + 1, next < 0 ? -1 : next - nameEnd - 1));
        zip_source_t *source = zip_source_buffer(archive, contents.last().constData(), zip_uint64_t(contents.last().size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0)
            zip_source_free(source);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        at = next;
    }
    if (zip_close(archive) != 0)
        zip_discard(archive);
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        excel::Workbook::open(bytes.startsWith("PK") ? fuzz::file(data, size, QStringLiteral("Book.xlsx")) : zipped(bytes));
    } catch (const excel::WorkbookError &) {
    }
    return 0;
}
