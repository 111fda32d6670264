#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include "report/PreparedReport.h"

namespace report {

// The bar code types templates may name.
QStringList barcodeTypes();

// Encodes the data with zint. Throws ReportError with zint's message when the type is unknown or
// the data cannot be encoded (a wrong EAN-13 check digit, letters in an EAN, ...).
std::shared_ptr<BarcodeShape> encodeBarcode(const QString &type, const QString &data, bool showText);

}  // namespace report
