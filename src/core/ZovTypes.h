#pragma once

#include <QList>
#include <QString>

// The pieces of a split text, in order.
struct TTextArray {
    QStringList Items;
};

// One column of a column upgrade: its name and its SQL type as the upgrade adds it.
struct TUpdateDb {
    QString Name;
    QString SqlType;
};

using TUpdateDbList = QList<TUpdateDb>;
