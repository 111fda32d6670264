#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Appends the UTF-8 spelling of `text` to `out`, byte for byte what QString::toUtf8 gives, but
// into the room `out` already has: a new array for every text was a tenth of a post's own work
// (binding its values, storing its row). A surrogate without its pair is spelled by toUtf8
// itself, which writes it otherwise than an encoder does.
void appendUtf8(QByteArray &out, const QString &text);

}  // namespace platform
