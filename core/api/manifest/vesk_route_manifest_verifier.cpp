#include "core/api/manifest/vesk_route_manifest_verifier.h"

#include "core/api/route_key_settings.h"
#include "core/api/json_text_form.h"
#include "core/api/manifest/base64url.h"
#include "core/api/routes/verified_route_manifest.h"
#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <QSet>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kMaxClockSkewSeconds = 300;
constexpr qint64 kMinLifetimeSeconds = 300;
constexpr qint64 kMaxLifetimeSeconds = 604800;

[[noreturn]] void refuse(const char16_t* message)
{
    throw FormatError(QString::fromUtf16(message));
}

bool isNumberOne(const JsonValue& value)
{
    return (value.isInt() && value.toInt() == 1) || (value.isDouble() && value.toDouble() == 1.0);
}

} // namespace

VeskRouteManifestVerifier::VeskRouteManifestVerifier(QHash<QString, Ed25519PublicKey> keys,
                                                     VeskRouteTrustPolicy policy, const Clock& clock)
    : m_keys(std::move(keys)), m_policy(std::move(policy)), m_clock(&clock)
{
    if (m_keys.isEmpty()) {
        throw ArgumentError(QStringLiteral("At least one pinned route key is required"));
    }
}

std::optional<VeskRouteManifestVerifier> VeskRouteManifestVerifier::fromEnvironment()
{
    return fromEnvironment(SystemClock::system());
}

std::optional<VeskRouteManifestVerifier> VeskRouteManifestVerifier::fromEnvironment(const Clock& clock)
{
    const RouteKeySettings& keys = activeRouteKeySettings();
    return fromSettings(keys.pinnedKeys, keys.singleKey, clock);
}

std::optional<VeskRouteManifestVerifier>
VeskRouteManifestVerifier::fromSettings(const QString& pinnedKeys, const QString& singleKey, const Clock& clock)
{
    try {
        QHash<QString, Ed25519PublicKey> keys;
        const QStringList entries = pinnedKeys.split(u',');
        for (const QString& raw : entries) {
            const QString entry = raw.trimmed();
            if (entry.isEmpty()) {
                continue;
            }
            const qsizetype colon = entry.indexOf(u':');
            if (colon <= 0 || colon == entry.size() - 1) {
                throw FormatError(QStringLiteral("Invalid pinned route key entry"));
            }
            keys.insert(entry.left(colon), Ed25519PublicKey::fromRaw(decodeB64(QStringView(entry).mid(colon + 1), 32)));
        }
        if (keys.isEmpty() && !singleKey.trimmed().isEmpty()) {
            keys.insert(QStringLiteral("*"), Ed25519PublicKey::fromRaw(decodeB64(singleKey, 32)));
        }
        if (keys.isEmpty()) {
            return std::nullopt;
        }
        return VeskRouteManifestVerifier(std::move(keys), VeskRouteTrustPolicy(), clock);
    } catch (const VeskError&) {
        return std::nullopt;
    }
}

JsonObject VeskRouteManifestVerifier::verifySignedPayload(const JsonObject& envelope) const
{
    const JsonValue& algorithm = envelope.value(u"algorithm");
    if (!algorithm.isString() || algorithm.toString() != u"Ed25519") {
        refuse(u"Unsupported route signature");
    }
    const QString keyId = jsonTextForm(envelope.value(u"key_id")).trimmed();
    auto key = m_keys.constFind(keyId);
    if (key == m_keys.constEnd()) {
        key = m_keys.constFind(QStringLiteral("*"));
    }
    if (key == m_keys.constEnd()) {
        refuse(u"Untrusted route key");
    }
    const QByteArray payload = decodeB64(jsonTextForm(envelope.value(u"payload")), kMaxPayloadBytes);
    const QByteArray signature = decodeB64(jsonTextForm(envelope.value(u"signature")), 64);
    if (signature.size() != 64 || !key->verify(payload, signature)) {
        refuse(u"Invalid route signature");
    }
    std::optional<JsonValue> parsed = tryParseJson(payload, JsonParseOptions{.text = JsonTextMode::Strict});
    if (!parsed || !parsed->isObject()) {
        refuse(u"Invalid route payload");
    }
    return parsed->toObject();
}

VerifiedRouteManifest VeskRouteManifestVerifier::verify(const JsonObject& envelope, qint64 floor) const
{
    const JsonObject payload = verifySignedPayload(envelope);

    const JsonValue& context = payload.value(u"context");
    if (!context.isString() || context.toString() != u"vesk-network-route-manifest-v1"
        || !isNumberOne(payload.value(u"version"))) {
        refuse(u"Wrong route manifest context");
    }

    const JsonValue& sequence = payload.value(u"sequence");
    const JsonValue& issuedAt = payload.value(u"issued_at");
    const JsonValue& expiresAt = payload.value(u"expires_at");
    if (!sequence.isInt() || sequence.toInt() < 1 || sequence.toInt() < floor || !issuedAt.isInt()
        || !expiresAt.isInt()) {
        refuse(u"Invalid route manifest counters");
    }

    // Whole seconds in 128 bits: no pair of int64 values can overflow here.
    const __int128 now = m_clock->now().seconds();
    const __int128 issued = issuedAt.toInt();
    const __int128 expires = expiresAt.toInt();
    const __int128 lifetime = expires - issued;
    if (issued - now > kMaxClockSkewSeconds || expires <= now || lifetime < kMinLifetimeSeconds
        || lifetime > kMaxLifetimeSeconds) {
        refuse(u"Expired or invalid route manifest");
    }

    const JsonValue& routesValue = payload.value(u"routes");
    if (!routesValue.isArray() || routesValue.toArray().isEmpty() || routesValue.toArray().size() > kMaxRoutes) {
        refuse(u"Invalid route count");
    }

    VerifiedRouteManifest manifest;
    manifest.sequence = sequence.toInt();
    QSet<QString> seen;
    for (const JsonValue& entry : routesValue.toArray()) {
        if (!entry.isObject()) {
            refuse(u"Invalid route entry");
        }
        VeskNetworkRoute route = VeskNetworkRoute::fromJson(entry.toObject(), m_policy);
        if (seen.contains(route.id())) {
            refuse(u"Duplicate route id");
        }
        seen.insert(route.id());
        manifest.routes.append(std::move(route));
    }
    std::stable_sort(manifest.routes.begin(), manifest.routes.end(),
                     [](const VeskNetworkRoute& a, const VeskNetworkRoute& b) {
                         if (a.priority() != b.priority()) {
                             return a.priority() < b.priority();
                         }
                         return a.id() < b.id();
                     });
    return manifest;
}

} // namespace vesk
