#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace vesk {

class JsonValue;
class Instant;

// The readers of the pairwise session's wire values (device bundles, initial
// messages, ratchet states). Each either returns a value of the promised
// shape or throws FormatError with the value's fixed message.
namespace x3dh {

// The largest user identifier the service hands out.
inline constexpr qint64 kMaxUserId = 9999999999;

// An integer as is; anything else by its text form (null as ""), parsed as
// a decimal integer. From 1 to 2^63-1, else "invalid positive integer".
[[nodiscard]] qint64 positiveInt(const JsonValue& value);
// As positiveInt, from 1 to 9999999999, else "invalid user id".
[[nodiscard]] qint64 userId(const JsonValue& value);
// A ratchet counter: read as positiveInt, from 0 to 2^63-1, else
// "invalid ratchet counter".
[[nodiscard]] qint64 ratchetCounter(const JsonValue& value);
// positiveInt seconds since the epoch; seconds past what Instant holds
// fail as "invalid positive integer".
[[nodiscard]] Instant unixDate(const JsonValue& value);

// Strict base64url of 32 bytes that are not all zero, else "invalid X25519
// public key" / "invalid Ed25519 public key"; text that is not strict
// base64url fails first with "invalid base64url".
[[nodiscard]] QByteArray xPublic(const JsonValue& value);
[[nodiscard]] QByteArray edPublic(const JsonValue& value);

// Whether the bytes may stand for an X25519 public key: 32, not all zero.
[[nodiscard]] bool isUsableX25519Public(QByteArrayView key) noexcept;

// Lower-case hex SHA-256 of the label, then per part a zero byte and the
// part's ASCII bytes. A part that is not ASCII cannot be fingerprinted:
// none (an empty text).
[[nodiscard]] QString fingerprint(const QString& label, const QStringList& parts);

} // namespace x3dh
} // namespace vesk
