#pragma once

#include <QVariant>

#include <vector>

namespace ds {
class DataSet;
}

// How the printed documents of an invoice divide its sum into rows; the invoice, the act, the
// list of parcels and the document sets all follow it, so that what they print adds up to what
// they state. A parcel's sum is typed with VAT (the parcel editor pre-fills the invoice's whole
// sum): where the parcels' sums make the invoice's whole sum, or its sum without VAT, there is
// one row for each parcel; otherwise, and for an invoice without parcels, one row stands for the
// whole work. The invoice's rows add up to its sum without VAT, the act's to its whole sum: a
// parcel's share on the other basis is rounded to the kopeck, the kopecks left by rounding going
// to the last row.
class InvoiceRows {
public:
    struct Parcel {
        QVariant key;        // ID_AgrObject
        qint64 kopecks = 0;  // the sum typed
    };

    // The sums in kopecks: the invoice's whole sum, its VAT and its parcels in the order printed.
    InvoiceRows(qint64 wholeSum, qint64 vat, const std::vector<Parcel> &parcels);
    // The current record of the invoices (Summ, Sum_PDV) and the parcels it shows (ID_AgrObject,
    // Summ); neither is moved.
    InvoiceRows(ds::DataSet &invoice, ds::DataSet &parcels);

    // A money value in whole kopecks, rounded to the nearest: 8,20 is held as 8,1999... and must
    // not lose its kopeck. An empty or unreadable value is 0.
    static qint64 kopecks(const QVariant &value);

    // Whether the documents print one row for each parcel.
    bool byParcels() const { return m_byParcels; }
    // The row of the parcel with this key, in kopecks, with VAT (the act) or without (the
    // invoice); 0 where the rows do not follow the parcels or no parcel has the key.
    qint64 rowKopecks(const QVariant &parcelKey, bool withVat) const;

private:
    void plan(qint64 wholeSum, qint64 vat, const std::vector<Parcel> &parcels);

    bool m_byParcels = false;
    struct Row {
        QVariant key;
        qint64 withVat = 0;
        qint64 withoutVat = 0;
    };
    std::vector<Row> m_rows;
};
