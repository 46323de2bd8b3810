#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// Three non-empty dot-separated Base64url parts (up to two "=" each), no
// space: what a JWT looks like.
[[nodiscard]] bool looksLikeJwtToken(QStringView token);

// The scheme to send with `token`: "Bearer" for a JWT stored without a
// scheme or with "token" (any case), else the stored scheme trimmed, else
// "Token".
[[nodiscard]] QString normalizeAuthSchemeForToken(QStringView token, QStringView storedScheme);

// Base64 of the SHA-256 of the compact JSON array [token, scheme, session]
// (absent values as ""). It ties a stored identity to one session; it is
// not a secret.
[[nodiscard]] QString sessionIdentityBindingFor(const std::optional<QString>& token, const QString& authScheme,
                                                const std::optional<QString>& sessionId);

} // namespace vesk
