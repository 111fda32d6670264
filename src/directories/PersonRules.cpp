/*
 * Two pure helpers for the person editor: a birth date read from a tax number, and an address
 * joined from a place and its parts.
 */
#include "directories/PersonRules.h"

QDate BirthDateFromTaxCode(const QString &taxCode)
{
    const QString head = taxCode.trimmed().left(5);
    if (head.size() < 5)
        return {};
    for (QChar c : head)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    // E.g. "00366" gives 31 December 1899 plus 366 days, which is 1 January 1901.
    return QDate(1899, 12, 31).addDays(head.toInt());
}

QString ComposeAddress(const QString &place, const QStringList &parts)
{
    QString address = place.trimmed();
    for (const QString &part : parts) {
        const QString value = part.trimmed();
        if (value.isEmpty())
            continue;
        if (!address.isEmpty())
            address += QLatin1Char(',');
        // The trim drops the leading blank when the place is empty: place "" and parts {"5"} give
        // "5".
        address = (address + QLatin1Char(' ') + value).trimmed();
    }
    return address;
}
