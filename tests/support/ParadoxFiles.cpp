/*
 * Writes empty Paradox tables through pxlib for tests that read or exchange such files.
 * createParadoxTable turns short type codes into pxlib field descriptors and creates a non-indexed
 * file. It then sets the code page and writes an empty .mb file beside the table when a memo or
 * blob column is present. createTablesOf derives the codes from data set field declarations and
 * createPriceBook from a fixed list. fileBytes reads a whole file for before-and-after
 * comparisons.
 */
#include "ParadoxFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The library's header declares its functions without C linkage.
extern "C" {
#include <paradox.h>
}

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "WorkDirs.h"
#include "dataset/DataSet.h"

#include <QSet>

namespace testsupport {

void createParadoxTable(const QString &path, const QList<QPair<QString, QString>> &columns, int codePage)
{
    PX_boot();
    pxdoc_t *px = PX_new();
    // calloc zeroes every descriptor, so fields not set below start at zero.
    auto *fields = static_cast<pxfield_t *>(std::calloc(std::size_t(columns.size()), sizeof(pxfield_t)));
    bool needsBlob = false;
    for (int i = 0; i < columns.size(); ++i) {
        const QString spec = columns[i].second;
        // Each spec must be non-empty: the first character picks the type and the rest is a size.
        // "A20" gives alpha of 20, while "N" parses to 0, which the fixed-width types ignore.
        const QChar kind = spec.at(0);
        const int size = spec.mid(1).toInt();
        pxfield_t &f = fields[i];
        // The name is stored as Latin-1 in memory from the document's own allocator.
        f.px_fname = PX_strdup(px, columns[i].first.toLatin1().constData());
        f.px_fdc = 0;
        switch (kind.toLatin1()) {
        // Only alpha, memo and blob columns take the parsed size; every other type gets its fixed
        // width.
        case 'A': f.px_ftype = pxfAlpha; f.px_flen = size; break;
        case 'N': f.px_ftype = pxfNumber; f.px_flen = 8; break;
        case '$': f.px_ftype = pxfCurrency; f.px_flen = 8; break;
        case 'S': f.px_ftype = pxfShort; f.px_flen = 2; break;
        case 'I': f.px_ftype = pxfLong; f.px_flen = 4; break;
        case '+': f.px_ftype = pxfAutoInc; f.px_flen = 4; break;
        case 'D': f.px_ftype = pxfDate; f.px_flen = 4; break;
        case 'T': f.px_ftype = pxfTime; f.px_flen = 4; break;
        case '@': f.px_ftype = pxfTimestamp; f.px_flen = 8; break;
        case 'L': f.px_ftype = pxfLogical; f.px_flen = 1; break;
        case 'M': f.px_ftype = pxfMemoBLOb; f.px_flen = size; needsBlob = true; break;
        case 'B': f.px_ftype = pxfBLOb; f.px_flen = size; needsBlob = true; break;
        // An unknown code throws before any file is created.
        default: throw std::runtime_error("unknown column type");
        }
    }
    const QByteArray native = QFile::encodeName(path);
    // A negative result means the file could not be created.
    if (PX_create_file(px, fields, int(columns.size()), native.constData(), pxfFileTypNonIndexDB) < 0)
        throw std::runtime_error("cannot create Paradox table");
    // Set after creation; PX_set_value takes its value as a float.
    PX_set_value(px, "codepage", float(codePage));
    PX_close(px);
    PX_delete(px);
    if (needsBlob) {
        // An empty blob file: its header block only.
        QFile mb(QFileInfo(path).path() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".mb"));
        if (!mb.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("cannot create blob file");
        QByteArray head(4096, '\0');
        head[1] = 1;
        mb.write(head);
    }
}

void createTablesOf(const QList<ds::DataSet *> &sets, const QString &folder, const QList<ds::DataSet *> &without)
{
    QSet<QString> done;
    for (ds::DataSet *set : sets) {
        const QString file = set->tableName();
        // Files are compared in lower case, so two data sets on "People.DB" and "people.db" yield
        // one table with the first set's fields.
        if (done.contains(file.toLower()) || without.contains(set))
            continue;
        done.insert(file.toLower());
        QList<QPair<QString, QString>> columns;
        for (int i = 0; i < set->fieldCount(); ++i) {
            const ds::Field &f = set->field(i);
            // Only declared data fields become columns; fields of any other kind are left out.
            if (f.kind() != ds::FieldKind::Data)
                continue;
            QString type;
            switch (f.type()) {
            case ds::FieldType::AutoInc: type = QStringLiteral("+"); break;
            case ds::FieldType::Integer: type = QStringLiteral("I"); break;
            case ds::FieldType::Float: type = QStringLiteral("N"); break;
            case ds::FieldType::Date: type = QStringLiteral("D"); break;
            case ds::FieldType::DateTime: type = QStringLiteral("@"); break;
            case ds::FieldType::Boolean: type = QStringLiteral("L"); break;
            case ds::FieldType::Memo: type = QStringLiteral("M20"); break;
            // Every other field type becomes alpha, capped at 255: a size of 40 gives "A40", a
            // size of 300 gives "A255".
            default: type = QStringLiteral("A") + QString::number(std::min(f.size(), 255)); break;
            }
            columns.append({f.name(), type});
        }
        createParadoxTable(QDir(folder).filePath(file), columns, 1251);
    }
}

// The nine tables of a price book as other installations hold them.
void createPriceBook(const QString &folder)
{
    using Columns = QList<QPair<QString, QString>>;
    // File names keep their mixed extension case. The M40 columns give ServiceList, ServiceCat and
    // ServiceNote a .mb file each.
    const QList<QPair<QString, Columns>> tables{
        {"Service.db", {{"ID_Service", "I"}, {"Name", "A250"}, {"Date", "@"}, {"Created", "@"}, {"Edited", "@"}}},
        {"ServiceList.db", {{"ID_ServiceList", "I"}, {"ID_Service", "I"}, {"ID_ServiceLnk", "I"}, {"ID_ServiceType", "I"},
                            {"Number", "I"}, {"Table", "A50"}, {"Small", "A50"}, {"Name", "A250"}, {"Note", "M40"},
                            {"Created", "@"}, {"Edited", "@"}}},
        {"ServiceCat.db", {{"ID_ServiceCat", "I"}, {"ID_ServiceList", "I"}, {"Number", "I"}, {"Name", "M40"}}},
        {"ServiceParam.DB", {{"ID_ServiceParam", "I"}, {"ID_ServiceList", "I"}, {"ID_TypeParameter", "I"},
                             {"ID_TypeValue", "I"}, {"Number", "I"}, {"Name", "A250"}}},
        {"ServiceTbl.db", {{"ID_ServiceTbl", "I"}, {"ID_ServiceList", "I"}, {"Number", "I"}, {"ID_Category", "I"},
                           {"Parameter2", "N"}, {"A", "N"}, {"B", "N"}}},
        {"ServiceNote.DB", {{"ID_ServiceNote", "I"}, {"ID_ServiceList", "I"}, {"Number", "I"}, {"Name", "M40"},
                            {"ID_TypeParameter", "I"}, {"Kof", "N"}}},
        {"TypeParameter.db", {{"ID_TypeParameter", "I"}, {"Name", "A250"}, {"ID_TypeValue", "I"}}},
        {"ListService.DB", {{"ID_ListService", "+"}, {"ID_ListServive", "I"}, {"Name", "A250"}, {"Note", "A250"}}},
        {"ListServiceLnk.db", {{"ID_ListServiceLnk", "I"}, {"ID_ListService", "I"}, {"Number", "I"}, {"ID_Service", "I"},
                               {"ID_ServiceList", "I"}, {"ID_ServiceType", "I"}, {"Name", "A250"}, {"Note", "A250"}}},
    };
    for (const auto &[file, columns] : tables)
        createParadoxTable(QDir(folder).filePath(file), columns, 1251);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace testsupport
