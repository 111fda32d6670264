#include "data/register/InvoiceRows.h"

#include <cmath>

#include "dataset/DataSet.h"
#include "dataset/Field.h"

namespace {

// part * to / from rounded to the nearest kopeck, halves away from zero; from is not 0. Exact for
// any sums an office types (the product stays within the long double's 64-bit mantissa).
qint64 share(qint64 part, qint64 to, qint64 from)
{
    return qint64(std::llround(static_cast<long double>(part) * to / from));
}

// The parcels' sums spread over `to` in proportion, from a total `from`; the last row takes what
// rounding left, so that the rows make `to` exactly.
std::vector<qint64> shares(const std::vector<InvoiceRows::Parcel> &parcels, qint64 from, qint64 to)
{
    std::vector<qint64> out;
    out.reserve(parcels.size());
    qint64 left = to;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
        qint64 row = left;
        if (i + 1 < parcels.size())
            row = from == to ? parcels[i].kopecks
                    : from == 0 ? 0
                                : share(parcels[i].kopecks, to, from);
        out.push_back(row);
        left -= row;
    }
    return out;
}

}  // namespace

InvoiceRows::InvoiceRows(qint64 wholeSum, qint64 vat, const std::vector<Parcel> &parcels)
{
    plan(wholeSum, vat, parcels);
}

InvoiceRows::InvoiceRows(ds::DataSet &invoice, ds::DataSet &parcels)
{
    if (!invoice.isActive() || invoice.isEmpty())
        return;
    std::vector<Parcel> list;
    if (parcels.isActive()) {
        ds::Field *key = parcels.findField(QStringLiteral("ID_AgrObject"));
        ds::Field *sum = parcels.findField(QStringLiteral("Summ"));
        // Read as a grid reads them, without moving: the band printing the parcels walks this set.
        for (int row = 0, rows = key && sum ? parcels.viewRowCount() : 0; row < rows; ++row)
            parcels.withRecord(row, [&] { list.push_back({key->value(), kopecks(sum->value())}); });
    }
    plan(kopecks(invoice.fieldByName(QStringLiteral("Summ")).value()),
         kopecks(invoice.fieldByName(QStringLiteral("Sum_PDV")).value()), list);
}

qint64 InvoiceRows::kopecks(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e15)
        return 0;
    return qint64(std::llround(v * 100.0));
}

void InvoiceRows::plan(qint64 wholeSum, qint64 vat, const std::vector<Parcel> &parcels)
{
    const qint64 withoutVat = wholeSum - vat;
    qint64 total = 0;
    for (const Parcel &p : parcels)
        total += p.kopecks;
    const bool typedWithoutVat = total == withoutVat;
    const bool typedWithVat = !typedWithoutVat && wholeSum != 0 && total == wholeSum;
    m_rows.clear();
    m_byParcels = !parcels.empty() && (typedWithVat || typedWithoutVat);
    if (!m_byParcels)
        return;
    const std::vector<qint64> gross = shares(parcels, total, wholeSum);
    const std::vector<qint64> net = shares(parcels, total, withoutVat);
    for (std::size_t i = 0; i < parcels.size(); ++i)
        m_rows.push_back({parcels[i].key, gross[i], net[i]});
}

qint64 InvoiceRows::rowKopecks(const QVariant &parcelKey, bool withVat) const
{
    // A script hands the key over as a number of its own kind.
    bool wanted = false;
    const qlonglong id = parcelKey.toLongLong(&wanted);
    for (const Row &row : m_rows) {
        bool held = false;
        const qlonglong rowId = row.key.toLongLong(&held);
        if (wanted && held ? rowId == id : row.key == parcelKey)
            return withVat ? row.withVat : row.withoutVat;
    }
    return 0;
}
