#include "core/api/proxy/app_info_proxy_query.h"

#include "engine/host_channel_names.h"
#include "engine/method_channel.h"

namespace vesk {

namespace {

QCoro::Task<QVariant> askSystemProxy(std::shared_ptr<const MethodChannel> channel)
{
    // The channel stays alive in this frame until the answer comes.
    QCoro::Task<QVariant> call = channel->invokeMethod(QStringLiteral("getSystemProxy"));
    co_return co_await std::move(call);
}

} // namespace

SystemProxyQuery appInfoSystemProxyQuery(BinaryMessenger* messenger)
{
    auto channel = std::make_shared<const MethodChannel>(QString(host_channels::kAppInfo), messenger);
    return [channel] { return askSystemProxy(channel); };
}

} // namespace vesk
