// Paradox tables from other programs: the header and block chain are checked before the library
// walks them; every record and memo is read. Bytes after "TAVO-MB:" are the table's ".mb" file.
#include <QFile>

#include "FuzzFile.h"
#include "dataset/DataSetError.h"
#include "paradox/ParadoxTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = all.indexOf("TAVO-MB:");
    const QByteArray db = split < 0 ? all : all.left(split);
    const QString path = fuzz::file(reinterpret_cast<const uint8_t *>(db.constData()), size_t(db.size()),
                                    QStringLiteral("Table.db"));
    const QString mb = QString(path).replace(QLatin1String(".db"), QLatin1String(".mb"));
    QFile::remove(mb);
    if (split >= 0)
        fuzz::file(reinterpret_cast<const uint8_t *>(all.constData() + split + 8), size_t(all.size() - split - 8),
                   QStringLiteral("Table.mb"));
    try {
        px::ParadoxTable table(path, px::ParadoxTable::Access::Read);
        for (int r = 0; r < table.recordCount(); ++r)
            table.record(r);
    } catch (const ds::DataSetError &) {
    }
    return 0;
}
