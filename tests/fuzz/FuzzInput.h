#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input as a text: UTF-8 when it is, otherwise its bytes as UTF-16 units (so that lone
// surrogates, U+FFFE and the like reach the code under test too).
inline QString text(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == 0xFF) {
        QString units;
        for (size_t i = 1; i + 1 < size; i += 2)
            units += QChar(char16_t(data[i] | (data[i + 1] << 8)));
        return units;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

}  // namespace fuzz
