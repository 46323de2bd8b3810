#include "tests/core/api/binding/binding_envelopes.h"

#include "core/json/json_writer.h"
#include "tests/core/api/envelope_signer.h"

namespace vesk::test {

QString bindingChannel()
{
    return QStringLiteral("windows_installer");
}

QString bindingAppVersion()
{
    return QStringLiteral("1.4.2");
}

JsonObject bindingRoute(const QString& id, qint64 priority, const QString& host, const QString& releaseId)
{
    return JsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("api_base_url"), QStringLiteral("https://%1/api/_backend/%2").arg(host, releaseId)},
        {QStringLiteral("realtime_url"), QStringLiteral("wss://%1/ws/_backend/%2/events/").arg(host, releaseId)},
    };
}

JsonObject bindingPayload(const QString& releaseId, qint64 revision)
{
    return JsonObject{
        {QStringLiteral("context"), QStringLiteral("vesk-backend-binding-v1")},
        {QStringLiteral("version"), qint64(1)},
        {QStringLiteral("channel"), bindingChannel()},
        {QStringLiteral("build"), kBindingBuild},
        {QStringLiteral("contract"), qint64(1)},
        {QStringLiteral("app_version"), bindingAppVersion()},
        {QStringLiteral("release_id"), releaseId},
        {QStringLiteral("revision"), revision},
        {QStringLiteral("issued_at"), kBindingNowSeconds - 60},
        {QStringLiteral("expires_at"), kBindingNowSeconds + 3600},
        {QStringLiteral("backend_version"), QStringLiteral("2025.06.1")},
        {QStringLiteral("routes"), JsonArray{bindingRoute(QStringLiteral("main"), 10, QStringLiteral("api.vesk.test"), releaseId)}},
    };
}

JsonObject signedBinding(const JsonObject& payload)
{
    return EnvelopeSigner::envelope(writeJson(payload));
}

} // namespace vesk::test
