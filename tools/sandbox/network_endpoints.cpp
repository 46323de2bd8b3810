// The signed route manifest and the backend binding.
#include "core/json/json_writer.h"
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"

namespace vesk::sandbox {
namespace {

constexpr qint64 kManifestLifetime = 24 * 3600;
constexpr qint64 kBindingLifetime = 12 * 3600;

JsonObject envelope(const SandboxContext& context, const QByteArray& payload)
{
    QByteArray signature = context.key.sign(payload);
    if (context.settings.tamperSignedEnvelopes) {
        // The payload the client gets is not the one that was signed.
        signature[0] = char(signature[0] ^ 0x01);
    }
    return JsonObject{{QStringLiteral("algorithm"), QStringLiteral("Ed25519")},
                      {QStringLiteral("key_id"), context.key.keyId()},
                      {QStringLiteral("payload"), QString::fromLatin1(b64(payload))},
                      {QStringLiteral("signature"), QString::fromLatin1(b64(signature))}};
}

JsonObject route(const QString& id, const QString& host, const QString& apiPath, const QString& realtimePath)
{
    return JsonObject{{QStringLiteral("id"), id},
                      {QStringLiteral("priority"), qint64(10)},
                      {QStringLiteral("api_base_url"), QStringLiteral("https://") + host + apiPath},
                      {QStringLiteral("realtime_url"), QStringLiteral("wss://") + host + realtimePath}};
}

qint64 positiveInteger(const QString& text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

} // namespace

void addNetworkEndpoints(ApiRouter& router, SandboxContext& context)
{
    router.add("GET", QStringLiteral("/network/routes/manifest/"), Access::Public, [&context](ApiCall&) {
        const qint64 now = context.now();
        const JsonArray routes{route(QStringLiteral("sandbox-api"), context.hosts.routeHost(), QStringLiteral("/api"),
                                     QStringLiteral("/ws/events/"))};
        const QByteArray payload =
            writeJson(JsonObject{{QStringLiteral("context"), QStringLiteral("vesk-network-route-manifest-v1")},
                                 {QStringLiteral("version"), qint64(1)},
                                 {QStringLiteral("sequence"), context.store.manifestSequence()},
                                 {QStringLiteral("issued_at"), now - 60},
                                 {QStringLiteral("expires_at"), now + kManifestLifetime},
                                 {QStringLiteral("routes"), routes}});
        return jsonResponse(200, envelope(context, payload));
    });

    router.add("GET", QStringLiteral("/backend/binding/resolve/"), Access::Public, [&context](ApiCall& call) {
        const QString channel = call.query.queryItemValue(QStringLiteral("channel"));
        const qint64 build = positiveInteger(call.query.queryItemValue(QStringLiteral("build")));
        const QString contract = call.query.queryItemValue(QStringLiteral("contract"));
        if (channel.isEmpty() || build == 0 || contract.isEmpty()) {
            throw ApiError{400, QStringLiteral("invalid_binding_request")};
        }
        if (contract != u"1") {
            throw ApiError{409, QStringLiteral("client_contract_mismatch")};
        }
        if (channel != u"windows_installer" || build < 102) {
            throw ApiError{404, QStringLiteral("backend_binding_not_available")};
        }
        const qint64 now = context.now();
        const QString release = context.settings.releaseId;
        const JsonArray routes{route(QStringLiteral("sandbox-api"), context.hosts.routeHost(),
                                     QStringLiteral("/api/_backend/") + release,
                                     QStringLiteral("/ws/_backend/") + release + QStringLiteral("/events/"))};
        const QByteArray payload = writeJson(JsonObject{
            {QStringLiteral("context"), QStringLiteral("vesk-backend-binding-v1")},
            {QStringLiteral("version"), qint64(1)},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("build"), build},
            {QStringLiteral("contract"), qint64(1)},
            {QStringLiteral("app_version"), context.settings.appVersion + u'+' + QString::number(build)},
            {QStringLiteral("release_id"), release},
            {QStringLiteral("revision"), context.store.bindingRevision()},
            {QStringLiteral("issued_at"), now - 60},
            {QStringLiteral("expires_at"), now + kBindingLifetime},
            {QStringLiteral("backend_version"), context.settings.backendVersion},
            {QStringLiteral("routes"), routes}});
        return jsonResponse(200, envelope(context, payload));
    });
}

} // namespace vesk::sandbox
