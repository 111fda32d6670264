#pragma once

#include <QString>

namespace ds {

enum class FieldType {
    String,    // text of at most size characters
    Memo,      // long text
    Integer,
    AutoInc,   // integer key the database generates
    Float,
    DateTime,
    Date,
    Boolean,
    Blob,
};

// How a row stores a value: texts and blobs as bytes, everything else in 8 bytes.
inline bool isVariableLength(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo || t == FieldType::Blob;
}

QString fieldTypeName(FieldType t);

}  // namespace ds
