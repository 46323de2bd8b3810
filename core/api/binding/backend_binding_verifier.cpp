#include "core/api/binding/backend_binding_verifier.h"

#include "core/api/binding/matching_app_version.h"
#include "core/api/json_text_form.h"
#include "core/api/routes/backend_route_state.h"
#include "core/json/json_value.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

[[noreturn]] void refuse(const char16_t* message)
{
    throw FormatError(QString::fromUtf16(message));
}

// JSON equality with an integer: 1.0 equals 1.
bool equalsInteger(const JsonValue& value, qint64 expected)
{
    if (value.isInt()) {
        return value.toInt() == expected;
    }
    if (!value.isDouble()) {
        return false;
    }
    const double number = value.toDouble();
    // Beyond 2^53 a double no longer tells neighbouring integers apart.
    constexpr double kExact = 9'007'199'254'740'992.0;
    return std::isfinite(number) && std::fabs(number) <= kExact && number == static_cast<double>(expected)
        && static_cast<qint64>(number) == expected;
}

bool equalsText(const JsonValue& value, QStringView expected)
{
    return value.isString() && value.toString() == expected;
}

bool isIntegerIn(const JsonValue& value, qint64 low, qint64 high)
{
    return value.isInt() && value.toInt() >= low && value.toInt() <= high;
}

bool isReleaseId(const JsonValue& value)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9-]{0,47}")));
    return value.isString() && pattern.match(value.toString()).hasMatch();
}

bool hasExactPath(const QUrl& url, const QString& path)
{
    return url.isValid() && url.path(QUrl::FullyEncoded) == path;
}

// The entry as a plain route: both URLs with their release prefix taken off.
VeskNetworkRoute readRoute(const JsonObject& entry, const QString& releaseId, const VeskRouteTrustPolicy& policy)
{
    // Not trimmed: a blank around the URL is not part of the release path.
    QUrl api = parseStrictUrl(jsonTextForm(entry.value(u"api_base_url")));
    QUrl realtime = parseStrictUrl(jsonTextForm(entry.value(u"realtime_url")));
    if (!hasExactPath(api, QStringLiteral("/api/_backend/") + releaseId)
        || !hasExactPath(realtime, QStringLiteral("/ws/_backend/") + releaseId + QStringLiteral("/events/"))) {
        refuse(u"Invalid backend release prefix");
    }
    api.setPath(QStringLiteral("/api"));
    realtime.setPath(QStringLiteral("/ws/events/"));
    JsonObject plain = entry;
    plain.insert(QStringLiteral("api_base_url"), api.toString(QUrl::FullyEncoded));
    plain.insert(QStringLiteral("realtime_url"), realtime.toString(QUrl::FullyEncoded));
    return VeskNetworkRoute::fromJson(plain, policy);
}

} // namespace

BackendBindingVerifier::BackendBindingVerifier(VeskRouteManifestVerifier envelopes, const Clock& clock)
    : m_envelopes(std::move(envelopes)), m_clock(&clock)
{
}

std::optional<BackendBindingVerifier> BackendBindingVerifier::fromEnvironment(const Clock& clock)
{
    std::optional<VeskRouteManifestVerifier> envelopes = VeskRouteManifestVerifier::fromEnvironment(clock);
    if (!envelopes) {
        return std::nullopt;
    }
    return BackendBindingVerifier(std::move(*envelopes), clock);
}

VerifiedBackendBinding BackendBindingVerifier::verify(const JsonObject& envelope,
                                                      const BackendBindingIdentity& identity, qint64 floor) const
{
    const JsonObject payload = m_envelopes.verifySignedPayload(envelope);

    if (!equalsText(payload.value(u"context"), u"vesk-backend-binding-v1") || !equalsInteger(payload.value(u"version"), 1)
        || !equalsText(payload.value(u"channel"), identity.channel)
        || !equalsInteger(payload.value(u"build"), identity.build) || !equalsInteger(payload.value(u"contract"), 1)
        || !matchingAppVersion(payload.value(u"app_version"), identity.appVersion, identity.channel, identity.build)) {
        refuse(u"Backend binding identity mismatch");
    }

    const JsonValue& releaseId = payload.value(u"release_id");
    const JsonValue& revision = payload.value(u"revision");
    const JsonValue& issuedAt = payload.value(u"issued_at");
    const JsonValue& expiresAt = payload.value(u"expires_at");
    const JsonValue& backendVersion = payload.value(u"backend_version");
    if (!isReleaseId(releaseId) || !isIntegerIn(revision, std::max<qint64>(1, floor), kMaxRevision)
        || !isIntegerIn(issuedAt, 0, kMaxEpochSeconds) || !isIntegerIn(expiresAt, 0, kMaxEpochSeconds)
        || !backendVersion.isString() || backendVersion.toString().isEmpty()
        || backendVersion.toString().size() > kMaxBackendVersionLength) {
        refuse(u"Invalid backend binding counters");
    }

    // Both bounded by the counters check, so nothing here can overflow.
    const qint64 now = m_clock->now().seconds();
    const qint64 issued = issuedAt.toInt();
    const qint64 expires = expiresAt.toInt();
    if (issued - now > kMaxClockSkewSeconds || expires <= now || expires - issued < kMinLifetimeSeconds
        || expires - issued > kMaxLifetimeSeconds) {
        refuse(u"Expired backend binding");
    }

    const JsonValue& routesValue = payload.value(u"routes");
    if (!routesValue.isArray() || routesValue.toArray().isEmpty() || routesValue.toArray().size() > kMaxRoutes) {
        refuse(u"Invalid backend routes");
    }

    VerifiedBackendBinding binding;
    binding.channel = identity.channel;
    binding.releaseId = releaseId.toString();
    binding.build = identity.build;
    binding.contract = 1;
    binding.revision = revision.toInt();
    QSet<QString> seen;
    for (const JsonValue& entry : routesValue.toArray()) {
        if (!entry.isObject()) {
            refuse(u"Invalid backend route");
        }
        VeskNetworkRoute route = readRoute(entry.toObject(), binding.releaseId, m_envelopes.policy());
        if (seen.contains(route.id())) {
            refuse(u"Duplicate backend route");
        }
        seen.insert(route.id());
        binding.routes.append(std::move(route));
    }
    std::stable_sort(binding.routes.begin(), binding.routes.end(),
                     [](const VeskNetworkRoute& a, const VeskNetworkRoute& b) {
                         if (a.priority() != b.priority()) {
                             return a.priority() < b.priority();
                         }
                         return a.id() < b.id();
                     });
    return binding;
}

} // namespace vesk
