#pragma once

#include <QString>
#include <QStringList>

class TDM1;
class TGreed;

// The list of all land parcels of all invoices, one line per parcel and subject of right of the
// same invoice, as a tab-separated text in the Windows Cyrillic code page with CR LF line ends.
class ParcelListExport {
public:
    explicit ParcelListExport(TDM1 &dm1);

    // Writes the file from its start, dropping what it held, ordered by "IKN", "NameUser" or
    // "Address"; returns the number of parcel lines. Throws ParcelListExport::FileError when the
    // file cannot be written; a query error reaches the caller with the header line written.
    int write(const QString &path, const QString &orderColumn, TGreed *greed = nullptr);

    // One line without its end: the values joined by tabs. The format has no quoting, so a tab,
    // CR or LF inside a value is written as a blank.
    static QString line(const QStringList &values);

    static const QStringList &header();

    struct FileError {
        QString message;
    };

private:
    TDM1 &m_dm1;
};
