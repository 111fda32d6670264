#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The date of birth a tax number holds: its first five characters are the number of days since
// 31 December 1899 (1 is 1 January 1900). Invalid when those five are not all digits; the caller
// checks the length first.
QDate BirthDateFromTaxCode(const QString &taxCode);

// An address from the place text of a KOATUU code and the parts that follow it (street, house,
// block, flat): each part that is not blank joins after a comma and a blank; a missing part
// leaves no separator behind.
QString ComposeAddress(const QString &place, const QStringList &parts);
