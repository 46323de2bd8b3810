#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// Base64url with every "=" removed.
[[nodiscard]] QString b64(const QByteArray& bytes);

// Every decoder below runs on one core: trim, turn "-" and "_" into "+" and
// "/", pad with "=" to a multiple of four, decode standard base64 (a decoder
// error carries a message of its own). They differ in what they accept and
// how they fail.

// The strict inverse of b64: exactly one text is accepted for each byte
// string. Throws FormatError "Non-canonical base64url" (empty or padded),
// "Invalid base64url" (other alphabet, spare bits, longer than maxBytes) or
// the decoder's own message for text that is not base64 at all.
[[nodiscard]] QByteArray decodeB64(QStringView text, qsizetype maxBytes);

// Strict, for the encryption layer: the trimmed text must be what b64 writes
// for the bytes (no "=", no "+" or "/", no spare bits set, not empty).
// Every failure is FormatError "invalid base64url".
[[nodiscard]] QByteArray b64decodeStrict(QStringView text);

// Strict as above, and exactly `length` bytes; none otherwise. The key
// transparency verifier turns none into its own error code.
[[nodiscard]] std::optional<QByteArray> b64decodeStrictExact(QStringView text, qsizetype length);

// Tolerant: either alphabet, padding optional, spare bits ignored; text that
// does not decode gives empty bytes (a bad value surfaces as a wrong length).
[[nodiscard]] QByteArray b64decodeTolerant(QStringView text);

// Loose: either alphabet, padding optional, spare bits ignored; text that
// does not decode throws the decoder's FormatError.
[[nodiscard]] QByteArray b64decodeLoose(QStringView text);

} // namespace vesk
