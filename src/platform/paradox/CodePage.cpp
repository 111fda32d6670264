/*
 * Converts Paradox table text between the table's code page and Qt strings through iconv, with an
 * ASCII-only shortcut that skips iconv entirely.
 */
#include "CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <string_view>

namespace px {

namespace {

// Returns an empty array when iconv has no converter for the pair. Conversion then stops at the
// first failure other than a byte it cannot map.
QByteArray convert(const char *to, const char *from, const QByteArray &in, char replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    // Four output bytes per input byte cover a single-byte code page going to UTF-8, and UTF-8
    // going the other way only shrinks.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    std::size_t srcLeft = std::size_t(in.size());
    char *dst = out.data();
    std::size_t dstLeft = std::size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != std::size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // One byte (or character) that has no counterpart: put the replacement and go on.
            if (dstLeft == 0)
                break;
            *dst++ = replacement;
            --dstLeft;
            // Example: "é" is C3 A9 in UTF-8; when the code page lacks it, one "?" is written and
            // both bytes are skipped, because A9 matches the 10xxxxxx continuation pattern.
            if (std::string_view(from) == "UTF-8") {
                // Skip the whole UTF-8 sequence, not only its first byte.
                ++src;
                --srcLeft;
                while (srcLeft > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80) {
                    ++src;
                    --srcLeft;
                }
            } else {
                ++src;
                --srcLeft;
            }
            continue;
        }
        break;   // E2BIG cannot happen with the room reserved above
    }
    iconv_close(cd);
    // Trims the reserve down to the bytes actually written.
    out.resize(out.size() - int(dstLeft));
    return out;
}

QByteArray iconvName(int codePage)
{
    // 1251 becomes "CP1251", the name iconv is given.
    return "CP" + QByteArray::number(codePage);
}

}  // namespace

// Zero or a negative number falls back to kDefault.
CodePage::CodePage(int codePage) : m_number(codePage > 0 ? codePage : kDefault) {}

QString CodePage::decode(const QByteArray &bytes) const
{
    bool ascii = true;
    for (char c : bytes)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // ASCII bytes mean the same in Latin-1 and in these code pages, so iconv is not needed.
    if (ascii)
        return QString::fromLatin1(bytes);
    const QByteArray name = iconvName(m_number);
    return QString::fromUtf8(convert("UTF-8", name.constData(), bytes, '?'));
}

QByteArray CodePage::encode(const QString &text) const
{
    const QByteArray utf8 = text.toUtf8();
    bool ascii = true;
    for (char c : utf8)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    // Pure ASCII UTF-8 is already the code page's bytes.
    if (ascii)
        return utf8;
    const QByteArray name = iconvName(m_number);
    return convert(name.constData(), "UTF-8", utf8, '?');
}

}  // namespace px
