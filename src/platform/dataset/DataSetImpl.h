#pragma once

// Helpers the parts of DataSet (DataSet*.cpp in this folder) share, so that every part reads
// names and compares values one way. Not for use outside this folder.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "dataset/DataSet.h"

namespace ds::detail {

// A table's name without its owner: "dbo.X" is X.
QString stripOwner(const QString &table);

// The names of a list "A;B", blanks dropped.
QStringList splitNames(const QString &names);

inline bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Equality of two values of one field type, as a locate compares them.
bool sameValue(FieldType type, const QVariant &a, const QVariant &b, LocateOptions options);

}  // namespace ds::detail
