#pragma once

#include "core/crypto/primitives/ed25519.h"
#include "core/api/routes/vesk_route_trust_policy.h"

#include <QHash>
#include <QString>

#include <optional>

namespace vesk {

class Clock;
class JsonObject;
struct VerifiedRouteManifest;

// Checks Ed25519-signed envelopes against the pinned keys, and route
// manifests inside them. Every refusal is a FormatError with a fixed message.
class VeskRouteManifestVerifier {
public:
    // Throws ArgumentError "At least one pinned route key is required" for no keys.
    VeskRouteManifestVerifier(QHash<QString, Ed25519PublicKey> keys, VeskRouteTrustPolicy policy,
                              const Clock& clock);

    // The build's pinned keys; none when no key can be read.
    [[nodiscard]] static std::optional<VeskRouteManifestVerifier> fromEnvironment();
    [[nodiscard]] static std::optional<VeskRouteManifestVerifier> fromEnvironment(const Clock& clock);
    // The same reading of explicit settings (the list, then the single key).
    [[nodiscard]] static std::optional<VeskRouteManifestVerifier>
    fromSettings(const QString& pinnedKeys, const QString& singleKey, const Clock& clock);

    // The verified payload object.
    [[nodiscard]] JsonObject verifySignedPayload(const JsonObject& envelope) const;
    [[nodiscard]] VerifiedRouteManifest verify(const JsonObject& envelope, qint64 floor) const;

    [[nodiscard]] const VeskRouteTrustPolicy& policy() const noexcept { return m_policy; }
    [[nodiscard]] QStringList keyIds() const { return m_keys.keys(); }

    static constexpr qsizetype kMaxPayloadBytes = 65536;
    static constexpr qsizetype kMaxRoutes = 16;

private:
    QHash<QString, Ed25519PublicKey> m_keys;
    VeskRouteTrustPolicy m_policy;
    const Clock* m_clock;
};

} // namespace vesk
