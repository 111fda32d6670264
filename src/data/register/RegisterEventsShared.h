// What the record events of TDM1 share between the files that hold them: the kinds of the
// change log, field access, time stamps and the guard of scratch data sets. Private to
// data/register; nothing outside includes it.
#pragma once

#include <QDateTime>
#include <QString>

#include "core/ZovFunctions.h"
#include "dataset/DataSet.h"

namespace tdm1events {

using ds::DataSet;
using ds::Field;

// The change log's names of the three logged records.
inline const QString kAgreement = QStringLiteral("agreement");
inline const QString kPayment = QStringLiteral("agrpay");
inline const QString kTaxBlank = QStringLiteral("agrtax");

inline Field &fld(DataSet &set, const char *name)
{
    return set.fieldByName(name);
}

inline QDateTime now()
{
    return QDateTime::currentDateTime();
}

inline QDateTime today()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

inline bool isBlank(const QString &text)
{
    return TrimText(text).isEmpty();
}

inline bool hasRow(DataSet *set)
{
    return set && set->isActive() && (set->isEditing() || !set->isEmpty());
}

// Closes a scratch data set however the event leaves; a change it refused is dropped, not
// posted again by the close.
struct CloseAtEnd {
    DataSet *set;
    ~CloseAtEnd()
    {
        try {
            if (set) {
                set->cancel();
                set->close();
            }
        } catch (...) {
            // Nothing is pending after the cancel that closing could fail on.
        }
    }
};

inline void stampCreated(DataSet &set)
{
    fld(set, "Created").setValue(now());
}

inline void stampEdited(DataSet &set)
{
    fld(set, "Edited").setValue(now());
}

}  // namespace tdm1events
