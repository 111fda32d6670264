#pragma once

#include <QByteArrayView>
#include <QMetaType>
#include <QVariant>

#include <cstdint>

#include "dataset/FieldType.h"

namespace ds {

// The Qt type a field of the given type reads as.
QMetaType metaTypeOf(FieldType t);

// Converts a value as the database or a caller hands it over (texts for dates on engines that
// store dates as text, integers for booleans, ...) to the field's type. A value that cannot be
// read as the type becomes null (an empty text for a date), so a bad cell never breaks a row.
QVariant toFieldType(FieldType t, const QVariant &value);

// Eight-byte form of fixed-size values; false when the value is no value of the type.
bool encodeFixed(FieldType t, const QVariant &value, std::uint64_t &raw);
QVariant decodeFixed(FieldType t, std::uint64_t raw);
// The same from a text cell as the engine hands it over (UTF-8), without building a QString for
// the common forms (ISO dates, plain numbers, t/f).
bool encodeFixedText(FieldType t, QByteArrayView utf8, std::uint64_t &raw);

// The field type that best holds values of a Qt type (fields taken from a result).
FieldType fieldTypeFor(QMetaType type);
// The field type for a column type as a table declares it ("DATETIME", "VARCHAR(30)", "INTEGER");
// Blob when the text says nothing usable.
FieldType fieldTypeForDeclared(const QString &declaredType);

}  // namespace ds
