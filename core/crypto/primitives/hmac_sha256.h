#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArrayView>

#include <optional>

namespace vesk {

// HMAC-SHA256 (RFC 2104): the 32-byte tag of `message` under `key`. The
// result is often a key itself, so it comes back in SecureBytes.
[[nodiscard]] SecureBytes hmacSha256(QByteArrayView key, QByteArrayView message);

// HKDF-SHA256 (RFC 5869), extract then expand, `length` bytes (1 to 8160,
// else ArgumentError). An absent salt is RFC 5869's 32 zero bytes.
[[nodiscard]] SecureBytes hkdfSha256(QByteArrayView inputKeyMaterial, std::optional<QByteArrayView> salt,
                                     QByteArrayView info, qsizetype length);

} // namespace vesk
