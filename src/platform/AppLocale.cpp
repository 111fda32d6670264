#include "AppLocale.h"

#include <QLocale>

namespace platform {

void applyUkrainianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
}

}  // namespace platform
