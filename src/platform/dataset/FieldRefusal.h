#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "dataset/DataSetError.h"

namespace ds {

// A refusal of one field's value (a text that is no number, a required field left empty): the
// window that tells it sends the user to the box bound to that field.
class FieldRefusal : public DataSetError {
public:
    FieldRefusal(const QString &message, QObject *dataSet, const QString &fieldName)
        : DataSetError(message), m_dataSet(dataSet), m_field(fieldName)
    {
    }
    // The data set and field the refusal names; nullptr once the data set has gone.
    QObject *dataSet() const { return m_dataSet.data(); }
    QString fieldName() const { return m_field; }

private:
    QPointer<QObject> m_dataSet;
    QString m_field;
};

}  // namespace ds
