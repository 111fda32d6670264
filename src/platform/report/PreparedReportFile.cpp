#include "report/PreparedReportFile.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <new>

#include "report/ExportSupport.h"
#include "report/ReportError.h"

namespace report {

namespace {

const QByteArray kMagic = QByteArrayLiteral("TAVO2 PREPARED REPORT\n");
constexpr quint32 kVersion = 1;
constexpr auto kStreamVersion = QDataStream::Qt_6_4;

void write(QDataStream &out, const BarcodeShape &b)
{
    out << b.size << b.bars << b.text << quint32(b.labels.size());
    for (const BarcodeShape::Label &l : b.labels)
        out << l.position << l.fontSize << l.text << quint32(l.alignment);
}

void write(QDataStream &out, const PreparedItem &it)
{
    out << quint8(it.type) << it.name << it.rect << it.lines << it.font << quint32(it.alignment) << it.lineHeight
        << it.color << it.fill << qint32(it.frame) << it.lineWidth << it.line << it.image << it.html
        << bool(it.barcode);
    if (it.barcode)
        write(out, *it.barcode);
}

// A count read from the file that cannot be right (more entries than bytes left) stops reading
// before anything is allocated for it.
bool plausible(QDataStream &in, quint32 count)
{
    return in.status() == QDataStream::Ok && count <= quint64(in.device()->bytesAvailable());
}

// A list as QDataStream writes it, read one entry at a time: QDataStream itself reserves room
// for the count the file claims before it reads a single entry.
template <typename T>
bool readList(QDataStream &in, QList<T> &list)
{
    quint32 count = 0;
    in >> count;
    if (!plausible(in, count))
        return false;
    list.clear();
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        T value;
        in >> value;
        list.append(std::move(value));
    }
    return in.status() == QDataStream::Ok;
}

bool read(QDataStream &in, BarcodeShape &b)
{
    quint32 labels = 0;
    in >> b.size;
    if (!readList(in, b.bars))
        return false;
    in >> b.text >> labels;
    if (!plausible(in, labels))
        return false;
    for (quint32 i = 0; i < labels; ++i) {
        BarcodeShape::Label l;
        quint32 alignment = 0;
        in >> l.position >> l.fontSize >> l.text >> alignment;
        l.alignment = Qt::Alignment(int(alignment));
        b.labels.append(l);
    }
    return in.status() == QDataStream::Ok;
}

bool read(QDataStream &in, PreparedItem &it)
{
    quint8 type = 0;
    quint32 alignment = 0;
    qint32 frame = 0;
    bool hasBarcode = false;
    in >> type >> it.name >> it.rect;
    if (!readList(in, it.lines))
        return false;
    in >> it.font >> alignment >> it.lineHeight >> it.color >> it.fill >> frame >> it.lineWidth >> it.line >> it.image
        >> it.html >> hasBarcode;
    if (in.status() != QDataStream::Ok || type > quint8(ItemType::RichText))
        return false;
    it.type = ItemType(type);
    it.alignment = Qt::Alignment(int(alignment));
    it.frame = frame;
    if (hasBarcode) {
        auto shape = std::make_shared<BarcodeShape>();
        if (!read(in, *shape))
            return false;
        it.barcode = std::move(shape);
    }
    return true;
}

QByteArray payload(const PreparedReport &report)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    out << quint32(report.pages.size());
    for (const PreparedPage &page : report.pages) {
        out << page.size << quint32(page.items.size());
        for (const PreparedItem &it : page.items)
            write(out, it);
    }
    return bytes;
}

bool fromPayload(const QByteArray &bytes, PreparedReport &report)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint32 pages = 0;
    in >> pages;
    if (!plausible(in, pages))
        return false;
    for (quint32 p = 0; p < pages; ++p) {
        PreparedPage page;
        quint32 items = 0;
        in >> page.size >> items;
        if (!plausible(in, items))
            return false;
        for (quint32 i = 0; i < items; ++i) {
            PreparedItem it;
            if (!read(in, it))
                return false;
            page.items.append(std::move(it));
        }
        report.pages.append(std::move(page));
    }
    return in.status() == QDataStream::Ok && in.atEnd();
}

}  // namespace

QString preparedReportFilter()
{
    return QStringLiteral("Підготовлений звіт (*.tvp)|*.tvp");
}

QString preparedReportSuffix()
{
    return QStringLiteral("tvp");
}

void savePreparedReport(const PreparedReport &report, const QString &fileName)
{
    QByteArray bytes = kMagic;
    QDataStream header(&bytes, QIODevice::WriteOnly | QIODevice::Append);
    header << kVersion;
    // zlib's check sum makes a file cut short or damaged fail as a whole when it is read.
    bytes += qCompress(payload(report));
    exportsupport::writeWhole(fileName, bytes);
}

PreparedReport loadPreparedReport(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("Не вдалося відкрити файл \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto refuse = [&] {
        return ReportError(
            QStringLiteral("Файл \"%1\" не є збереженим звітом або пошкоджений; звіт не відкрито.").arg(fileName));
    };
    if (!bytes.startsWith(kMagic) || bytes.size() < kMagic.size() + 4)
        throw refuse();
    QDataStream header(bytes.mid(kMagic.size(), 4));
    quint32 version = 0;
    header >> version;
    if (version != kVersion)
        throw refuse();
    // qUncompress reserves the size the data claims before it inflates a byte; deflate never
    // expands more than about a thousandfold, so a larger claim is a damaged file.
    const QByteArray compressed = bytes.mid(kMagic.size() + 4);
    constexpr qint64 kMostInflation = 1032;
    QDataStream claim(compressed);
    quint32 claimed = 0;
    claim >> claimed;
    if (claim.status() != QDataStream::Ok || qint64(claimed) > (compressed.size() - 4) * kMostInflation)
        throw refuse();
    const QByteArray data = qUncompress(compressed);
    PreparedReport report;
    try {
        if (data.isEmpty() || !fromPayload(data, report))
            throw refuse();
    } catch (const std::bad_alloc &) {
        // QDataStream reserves a font's family list for the count the file claims before it reads
        // an entry; a claim no memory can hold is a damaged file, not the end of the program.
        throw refuse();
    }
    return report;
}

}  // namespace report
