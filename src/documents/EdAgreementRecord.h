#pragma once

// The record the invoice editor edits (TDM1.QbAgreement) and the look-ups of its detail and
// reference sets, as the editor's files read and write them. Private to those files.

#include <QString>
#include <QVariant>

#include "data/register/RegisterModule.h"
#include "dataset/DataSet.h"

namespace agreement_editor {

inline ds::DataSet &record()
{
    return *DM1()->QbAgreement;
}

inline QVariant column(const char *name)
{
    return record().fieldByName(QLatin1String(name)).value();
}

inline int intColumn(const char *name)
{
    return record().fieldByName(QLatin1String(name)).asInteger();
}

inline void setColumn(const char *name, const QVariant &value)
{
    record().fieldByName(QLatin1String(name)).setValue(value);
}

inline QString text(ds::DataSet *set, const char *field)
{
    return set->fieldByName(QLatin1String(field)).asString();
}

// Moves an open set to the row whose field holds the value (case aside); false when there is
// none or the set is closed.
inline bool locate(ds::DataSet *set, const char *field, const QVariant &value)
{
    return set->isActive() && set->locate(QLatin1String(field), value, ds::CaseInsensitive);
}

}  // namespace agreement_editor
