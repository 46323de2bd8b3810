#pragma once

#include "core/api/manifest/vesk_route_manifest_verifier.h"

#include <QString>

#include <optional>

namespace vesk {

class Clock;
class JsonObject;
struct VerifiedBackendBinding;

// What a binding must name: this installation.
struct BackendBindingIdentity {
    QString appVersion;
    qint64 build = 0;
    QString channel;
};

// Checks a signed backend binding against the pinned route keys, this
// installation and the revision floor. Every refusal is a FormatError with
// a fixed message (the envelope's and the route reader's pass through).
class BackendBindingVerifier {
public:
    // The clock must outlive the verifier.
    BackendBindingVerifier(VeskRouteManifestVerifier envelopes, const Clock& clock);
    // The build's pinned keys; none when no key can be read.
    [[nodiscard]] static std::optional<BackendBindingVerifier> fromEnvironment(const Clock& clock);

    [[nodiscard]] VerifiedBackendBinding verify(const JsonObject& envelope, const BackendBindingIdentity& identity,
                                                qint64 floor) const;

    static constexpr qint64 kMaxRevision = 9'007'199'254'740'991;
    static constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000;
    static constexpr qint64 kMaxClockSkewSeconds = 300;
    static constexpr qint64 kMinLifetimeSeconds = 300;
    static constexpr qint64 kMaxLifetimeSeconds = 86'400;
    static constexpr qsizetype kMaxRoutes = 16;
    static constexpr qsizetype kMaxBackendVersionLength = 32;

private:
    VeskRouteManifestVerifier m_envelopes;
    const Clock* m_clock;
};

} // namespace vesk
