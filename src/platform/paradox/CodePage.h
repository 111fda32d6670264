#pragma once

#include <QByteArray>
#include <QString>

namespace px {

// Texts of a Paradox table in the code page its header names. Qt has no codecs for the DOS and
// Windows code pages these tables use, so the conversion goes through iconv.
class CodePage {
public:
    // A header that names no code page (0): the table is read as DOS Cyrillic 866, the code page
    // Paradox wrote before tables recorded one.
    static constexpr int kDefault = 866;

    explicit CodePage(int codePage);
    int number() const { return m_number; }

    QString decode(const QByteArray &bytes) const;
    // Characters the code page lacks become "?"; the caller cuts to the column's size afterwards.
    QByteArray encode(const QString &text) const;

private:
    int m_number;
};

}  // namespace px
