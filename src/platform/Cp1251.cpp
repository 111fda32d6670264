#include "Cp1251.h"

#include <QHash>

#include <array>
#include <cerrno>

#include <iconv.h>

namespace platform {

namespace {

// The upper half of the code page, decoded once through the C library's converter (Qt has no
// codec for it without extra modules). A byte the code page leaves undefined maps to U+FFFD.
struct Table {
    std::array<char16_t, 128> upper{};
    QHash<char16_t, char> reverse;

    Table()
    {
        iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1251");
        for (int i = 0; i < 128; ++i) {
            char in = char(0x80 + i);
            char16_t out = 0xFFFD;
            if (cd != iconv_t(-1)) {
                char *inPtr = &in;
                size_t inLeft = 1;
                char *outPtr = reinterpret_cast<char *>(&out);
                size_t outLeft = sizeof out;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
                    out = 0xFFFD;
            }
            upper[std::size_t(i)] = out;
            if (out != 0xFFFD)
                reverse.insert(out, char(0x80 + i));
        }
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
};

const Table &table()
{
    static const Table t;
    return t;
}

}  // namespace

QByteArray toCp1251(const QString &text)
{
    const Table &t = table();
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(char(u));
        else
            out.append(t.reverse.value(u, '?'));
    }
    return out;
}

QString fromCp1251(const QByteArray &bytes)
{
    const Table &t = table();
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        out.append(u < 0x80 ? QChar(u) : QChar(t.upper[u - 0x80]));
    }
    return out;
}

}  // namespace platform
