#include "AppLocale.h"

#include <QLocale>

namespace platform {

void applyUkrainianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
}

QString numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

}  // namespace platform
