#include "desktop/app_info_channel.h"

#include "desktop/gnome_proxy_settings.h"
#include "desktop/install_update.h"
#include "desktop/update_directory.h"
#include "engine/host_channel_names.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

namespace vesk {

AppInfoSources desktopAppInfoSources()
{
    // Read on a worker; the channel answers at once with the last reading.
    auto proxy = std::make_shared<GnomeProxySettings>();
    return AppInfoSources{
        .updateDirectory = [] { return updateDirectory(); },
        .systemProxy = [proxy] { return proxy->current(); },
    };
}

AppInfoChannel::AppInfoChannel(BinaryMessenger& messenger, AppInfoSources sources)
    : m_sources(std::move(sources)),
      m_channel(std::make_unique<MethodChannel>(QString(host_channels::kAppInfo), &messenger))
{
    m_channel->setMethodCallHandler([this](const MethodCall& call, MethodResult result) { handle(call, result); });
}

AppInfoChannel::~AppInfoChannel() = default;

QVariantMap AppInfoChannel::infoFor(const QString& updateDirectory)
{
    // The desktop edition's protocol values; the build number travels as a
    // 64-bit integer although it fits 32 bits.
    return QVariantMap{
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("version"), QStringLiteral("2.0.61+161")},
        {QStringLiteral("buildNumber"), QVariant::fromValue<qlonglong>(161)},
        {QStringLiteral("packageName"), QStringLiteral("app.tolvane.windows")},
        {QStringLiteral("installerStore"), QStringLiteral("site")},
        {QStringLiteral("distribution"), QStringLiteral("site")},
        {QStringLiteral("updateDirectory"), updateDirectory},
    };
}

void AppInfoChannel::handle(const MethodCall& call, const MethodResult& result) const
{
    if (call.method == u"getSystemProxy") {
        result.success(m_sources.systemProxy ? m_sources.systemProxy() : QVariantMap());
        return;
    }
    if (call.method == u"getInfo") {
        const std::optional<QString> folder = m_sources.updateDirectory ? m_sources.updateDirectory() : std::nullopt;
        if (!folder) {
            result.error(QStringLiteral("app_info_unavailable"), QStringLiteral("Windows update directory is unavailable"));
            return;
        }
        result.success(infoFor(*folder));
        return;
    }
    if (call.method == u"installUpdate") {
        const InstallUpdateAnswer answer =
            installUpdate(call.arguments, m_sources.updateDirectory ? m_sources.updateDirectory() : std::nullopt);
        if (answer.succeeded()) {
            result.success(answer.value);
        } else {
            result.error(answer.code, answer.message);
        }
        return;
    }
    result.notImplemented();
}

} // namespace vesk
