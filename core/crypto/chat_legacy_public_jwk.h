#pragma once

#include "core/json/json_value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace vesk {

class P256PublicKey;

// Public keys of the older P-256 message scheme as JSON Web Keys. A key is
// accepted only as EC on P-256, with `ext` true when present and `key_ops`
// empty when present, coordinates in canonical unpadded base64url of 32
// bytes, and a point on the curve; every other member is dropped. The
// fingerprint is the lowercase hex SHA-256 of the normalised key's compact
// JSON. Stateless, no waits: the readers of what peers send.
namespace legacy_jwk {

// Throws FormatError "unsupported public key", "invalid public key usage",
// "invalid public key coordinate", "public key coordinate out of range" or
// "public key point is not on P-256".
[[nodiscard]] JsonObject normalizePublicJwk(const JsonObject& jwk);
[[nodiscard]] QString publicFingerprint(const JsonObject& jwk);
[[nodiscard]] P256PublicKey publicFromJwk(const JsonObject& jwk);
// `public_key_jwk` (a map or its JSON text) when it reads as a non-empty
// map, else the reference itself.
[[nodiscard]] JsonObject extractPublicJwk(const JsonObject& reference);
// The reference's fingerprint; empty for a refused key or one whose stated
// `public_key_fingerprint` differs.
[[nodiscard]] QString keyFingerprint(const JsonObject& reference);
// A map as it is, or the JSON text of one; an empty map otherwise.
[[nodiscard]] JsonObject asMap(const JsonValue& value);
// Either base64 alphabet, padding optional; throws FormatError.
[[nodiscard]] QByteArray b64decode(QStringView text);

} // namespace legacy_jwk

} // namespace vesk
