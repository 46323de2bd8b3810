#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vesk {

// The 32-byte SHA-256 digest.
[[nodiscard]] QByteArray sha256(QByteArrayView data);

// The stable key of a text used in cache names and stored keys: 64 lower-case
// hex digits of the SHA-256 of its UTF-8 bytes (lone surrogates as U+FFFD).
[[nodiscard]] QString sha256Hex(QStringView text);

} // namespace vesk
