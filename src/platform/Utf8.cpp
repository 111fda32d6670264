/*
 * Encodes into the array's own spare room with one stateless encoder per thread; on an encoding
 * error it falls back to QString::toUtf8.
 */
#include "Utf8.h"

#include <QStringEncoder>

namespace platform {

void appendUtf8(QByteArray &out, const QString &text)
{
    thread_local QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype at = out.size();
    out.resize(at + utf8.requiredSpace(text.size()));
    const char *end = utf8.appendToBuffer(out.data() + at, text);
    out.truncate(end - out.constData());
    if (utf8.hasError()) {
        // Clears the error so the thread's next call starts clean.
        utf8.resetState();
        out.truncate(at);
        out.append(text.toUtf8());
    }
}

}  // namespace platform
