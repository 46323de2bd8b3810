#include "native_call_bootstrap.h"

#include "native_call_channels.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/async/timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"

namespace vesk {

NativeCallBootstrap::~NativeCallBootstrap() = default;

JsonValue jsonFromChannelValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return JsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
        return JsonValue(qint64(value.toLongLong()));
    case QMetaType::Double:
        return JsonValue(value.toDouble());
    case QMetaType::QString:
        return JsonValue(value.toString());
    case QMetaType::QVariantList: {
        JsonArray list;
        for (const QVariant& item : value.toList()) {
            list.append(jsonFromChannelValue(item));
        }
        return JsonValue(std::move(list));
    }
    case QMetaType::QVariantMap: {
        JsonObject map;
        const QVariantMap source = value.toMap();
        for (auto it = source.cbegin(); it != source.cend(); ++it) {
            map.insert(it.key(), jsonFromChannelValue(it.value()));
        }
        return JsonValue(std::move(map));
    }
    default:
        return JsonValue();
    }
}

QCoro::Task<std::optional<JsonObject>> ChannelNativeCallBootstrap::claim(QString action, QString callId,
                                                                         std::shared_ptr<TolvaneApi> api)
{
    if (!m_messenger || !api) {
        co_return std::nullopt;
    }
    const QString nonce = QString::fromLatin1(SecureRandom::secure().bytes(32).toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QString key = callId + u':' + action;
    const Instant now = m_clock.now();
    m_pending.removeIf([now](const PendingClaim& claim) {
        return (now.micros() - claim.createdAt.micros()) / 1'000'000 > kPendingClaimMaxAgeSeconds;
    });
    std::optional<JsonObject> cached;
    for (const PendingClaim& claim : std::as_const(m_pending)) {
        if (claim.key == key) {
            cached = claim.body;
        }
    }
    JsonObject body;
    if (cached) {
        body = *cached;
    } else {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("callId"), callId);
        arguments.insert(QStringLiteral("action"), action);
        arguments.insert(QStringLiteral("requestNonce"), nonce);
        QVariant reply;
        try {
            const MethodChannel channel(QString(native_channels::kCallBootstrap), m_messenger);
            reply = co_await channel.invokeMethod(QStringLiteral("claim"), arguments);
        } catch (const PlatformChannelError&) {
            co_return std::nullopt;
        } catch (const ChannelNotImplementedError&) {
            co_return std::nullopt;
        }
        const JsonValue claimed = jsonFromChannelValue(reply);
        body = claimed.toObject();
        if (body.isEmpty()) {
            co_return std::nullopt;
        }
        while (m_pending.size() > kMaximumPendingClaims - 1) {
            m_pending.removeFirst();
        }
        m_pending.append(PendingClaim{key, body, now});
    }
    JsonObject answer = co_await postClaim(action, callId, body, api);
    co_return std::optional<JsonObject>(answer);
}

QCoro::Task<JsonObject> ChannelNativeCallBootstrap::postClaim(QString action, QString callId, JsonObject body,
                                                              std::shared_ptr<TolvaneApi> api)
{
    TimerSource& timers = m_timers;
    for (int attempt = 1;; ++attempt) {
        try {
            JsonObject answer = co_await api->postJson(QStringLiteral("/messages/calls/bootstrap/claim/"), body,
                                                       qint64(5'000'000));
            if (action == u"decline") {
                co_return JsonObject(answer);
            }
            const JsonObject& scope = answer.value(u"scope").toObject();
            if (scope.value(u"grant_id") != body.value(u"grant_id") || scope.value(u"call_id").toString() != callId
                || scope.value(u"algorithm").toString() != u"rsa-oaep-pss-sha256-v1") {
                throw FormatError(QStringLiteral("invalid_call_scope"));
            }
            co_return JsonObject(answer);
        } catch (const TolvaneApiException& error) {
            const int status = error.statusCode();
            const bool transient = status == 0 || status == 502 || status == 503 || status == 504;
            if (!transient || attempt >= kClaimAttempts) {
                throw;
            }
        }
        co_await timers.sleep(qint64(200'000) * attempt);
    }
}

QCoro::Task<void> ChannelNativeCallBootstrap::forget(QString callId)
{
    const QString prefix = callId + u':';
    m_pending.removeIf([&prefix](const PendingClaim& claim) { return claim.key.startsWith(prefix); });
    if (!m_messenger) {
        co_return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("callId"), callId);
    const MethodChannel channel(QString(native_channels::kCallBootstrap), m_messenger);
    co_await channel.invokeMethod(QStringLiteral("forget"), arguments);
}

QCoro::Task<void> ChannelNativeCallBootstrap::clear()
{
    m_pending.clear();
    if (!m_messenger) {
        co_return;
    }
    const MethodChannel channel(QString(native_channels::kCallBootstrap), m_messenger);
    co_await channel.invokeMethod(QStringLiteral("clear"));
}

} // namespace vesk
