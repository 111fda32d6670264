#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Text in the Windows Cyrillic code page (1251), as the files exchanged with other programs of
// the office carry it. A character the code page does not have is written as '?'.
QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);

}  // namespace platform
