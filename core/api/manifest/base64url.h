#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vesk {

// Base64url with every "=" removed.
[[nodiscard]] QString b64(const QByteArray& bytes);

// The strict inverse of b64: exactly one text is accepted for each byte
// string. Throws FormatError "Non-canonical base64url" (empty or padded),
// "Invalid base64url" (other alphabet, spare bits, longer than maxBytes) or
// the decoder's own message for text that is not base64 at all.
[[nodiscard]] QByteArray decodeB64(QStringView text, qsizetype maxBytes);

} // namespace vesk
