#include "incoming_call_readiness.h"

#include "native_call_channels.h"

#include "engine/method_channel.h"

#include <exception>

namespace vesk {

namespace {

std::optional<bool> flagOf(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    return std::nullopt;
}

} // namespace

IncomingCallReadiness IncomingCallReadiness::fromJson(const QVariantMap& map)
{
    IncomingCallReadiness readiness;
    const QVariant platform = map.value(QStringLiteral("platform"));
    if (platform.typeId() == QMetaType::QString) {
        readiness.platform = platform.toString();
    }
    readiness.notificationsAllowed = flagOf(map, QStringLiteral("notificationsAllowed"));
    readiness.callsChannelAllowed = flagOf(map, QStringLiteral("callsChannelAllowed"));
    readiness.fullScreenAllowed = flagOf(map, QStringLiteral("fullScreenAllowed"));
    readiness.callKitAllowed = flagOf(map, QStringLiteral("callKitAllowed"));
    return readiness;
}

QCoro::Task<IncomingCallReadiness> readIncomingCallReadiness(BinaryMessenger* messenger)
{
    if (!messenger) {
        co_return IncomingCallReadiness{};
    }
    QVariant reply;
    try {
        const MethodChannel channel(QString(native_channels::kCalls), messenger);
        reply = co_await channel.invokeMethod(QStringLiteral("readIncomingCallReadiness"));
    } catch (const std::exception&) {
        co_return IncomingCallReadiness{};
    }
    if (!reply.isNull() && reply.typeId() != QMetaType::QVariantMap) {
        co_return IncomingCallReadiness{};
    }
    co_return IncomingCallReadiness::fromJson(reply.toMap());
}

QCoro::Task<bool> openIncomingCallSettings(BinaryMessenger* messenger, QString target)
{
    if (target != u"notifications" && target != u"callsChannel" && target != u"fullScreen") {
        co_return false;
    }
    if (!messenger) {
        co_return false;
    }
    try {
        const MethodChannel channel(QString(native_channels::kCalls), messenger);
        QVariantMap arguments;
        arguments.insert(QStringLiteral("target"), target);
        const QVariant reply = co_await channel.invokeMethod(QStringLiteral("openIncomingCallSettings"), arguments);
        co_return reply.typeId() == QMetaType::Bool && reply.toBool();
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace vesk
