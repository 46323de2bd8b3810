#include "core/app_update/app_info_bridge.h"

#include "core/app_update/windows_update_runtime.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"

#include <QVariantMap>

namespace vesk {

namespace {

QCoro::Task<QVariant> invokeAppInfo(BinaryMessenger* messenger, QString method, QVariant arguments)
{
    const MethodChannel channel(QString(host_channels::kAppInfo), messenger);
    QVariant answer = co_await channel.invokeMethod(std::move(method), std::move(arguments));
    co_return answer;
}

// The desktop program verified the installer and does not run it: this
// system installs updates through its own package. Its English message
// stays the channel's; the user reads this.
constexpr char16_t kInstallerNotRunHere[] =
    u"В этой системе VESK обновляется через собственный пакет приложения, а не через установщик.";

QString messageOr(const PlatformChannelError& error, const char16_t* fallback)
{
    const QString message = error.message().trimmed();
    return message.isEmpty() ? QString::fromUtf16(fallback) : message;
}

} // namespace

AppInfoBridge::AppInfoBridge(BinaryMessenger* messenger, std::shared_ptr<WindowsUpdateRuntime> runtime)
    : m_messenger(messenger), m_runtime(std::move(runtime))
{
}

QCoro::Task<std::optional<AppInstallationInfo>> AppInfoBridge::read()
{
    const auto keep = shared_from_this();
    QVariant answer;
    try {
        answer = co_await invokeAppInfo(m_messenger, QStringLiteral("getInfo"), QVariant());
    } catch (const PlatformChannelError&) {
        co_return std::nullopt;
    } catch (const ChannelNotImplementedError&) {
        co_return std::nullopt;
    }
    if (answer.isNull() || answer.typeId() != QMetaType::QVariantMap) {
        co_return std::nullopt;
    }
    std::optional<AppInstallationInfo> info = AppInstallationInfo::fromInfoMap(answer.toMap());
    if (info && info->platform == u"windows") {
        m_runtime->configure(info->updateDirectory);
    }
    co_return info;
}

QCoro::Task<AppUpdateProgress> AppInfoBridge::startUpdate(AppUpdateOffer offer)
{
    const auto keep = shared_from_this();
    if (offer.channel == AppUpdateChannel::windowsInstaller) {
        AppUpdateProgress started = co_await m_runtime->start(offer);
        co_return started;
    }
    if (offer.channel == AppUpdateChannel::iosAppStore) {
        const bool opened = co_await openStore(offer);
        co_return opened ? AppUpdateProgress::of(QStringLiteral("store_opened"))
                         : AppUpdateProgress::failedWith(QStringLiteral("Не удалось открыть App Store."));
    }
    const QVariantMap arguments{
        {QStringLiteral("channel"), wireName(offer.channel)},
        {QStringLiteral("mandatory"), offer.isMandatory()},
        {QStringLiteral("url"), offer.url},
        {QStringLiteral("packageName"), offer.packageName},
        {QStringLiteral("latestBuild"), QVariant::fromValue<qlonglong>(offer.latestBuild)},
        {QStringLiteral("latestVersion"), offer.latestVersion},
        {QStringLiteral("apkSha256"), offer.apkSha256},
        {QStringLiteral("apkSizeBytes"), QVariant::fromValue<qlonglong>(offer.apkSizeBytes)},
    };
    try {
        const QVariant answer = co_await invokeAppInfo(m_messenger, QStringLiteral("startUpdate"), arguments);
        co_return AppUpdateProgress::fromMap(answer);
    } catch (const PlatformChannelError& error) {
        co_return AppUpdateProgress::failedWith(messageOr(error, u"Не удалось начать обновление."));
    } catch (const ChannelNotImplementedError&) {
        co_return AppUpdateProgress::failedWith(QStringLiteral("Обновление недоступно в этой сборке."));
    }
}

QCoro::Task<AppUpdateProgress> AppInfoBridge::updateProgress()
{
    AppUpdateProgress current = m_runtime->progress();
    co_return current;
}

QCoro::Task<bool> AppInfoBridge::openStore(AppUpdateOffer offer)
{
    const auto keep = shared_from_this();
    try {
        const QVariantMap arguments{{QStringLiteral("url"), offer.url}};
        const QVariant answer = co_await invokeAppInfo(m_messenger, QStringLiteral("openStore"), arguments);
        co_return !answer.isNull() && answer.toBool();
    } catch (const PlatformChannelError&) {
        co_return false;
    } catch (const ChannelNotImplementedError&) {
        co_return false;
    }
}

QCoro::Task<AppUpdateProgress> AppInfoBridge::installUpdate(std::optional<AppUpdateOffer> offer)
{
    const auto keep = shared_from_this();
    if (!offer || offer->channel != AppUpdateChannel::windowsInstaller) {
        co_return AppUpdateProgress::failedWith(QStringLiteral("Установщик обновления не выбран."));
    }
    const std::optional<QString> path = m_runtime->beginInstall(*offer);
    if (!path) {
        co_return AppUpdateProgress::failedWith(QStringLiteral("Сначала дождитесь окончания загрузки обновления."));
    }
    const QVariantMap arguments{
        {QStringLiteral("path"), *path},
        {QStringLiteral("installerSha256"), offer->installerSha256},
        {QStringLiteral("installerSizeBytes"), QVariant::fromValue<qlonglong>(offer->installerSizeBytes)},
    };
    AppUpdateProgress result;
    try {
        const QVariant answer = co_await invokeAppInfo(m_messenger, QStringLiteral("installUpdate"), arguments);
        result = AppUpdateProgress::fromMap(answer);
    } catch (const PlatformChannelError& error) {
        result = AppUpdateProgress::failedWith(error.code() == u"installer_launch_failed"
                                                   ? QString::fromUtf16(kInstallerNotRunHere)
                                                   : messageOr(error, u"Не удалось открыть установщик."));
    } catch (const ChannelNotImplementedError&) {
        result = AppUpdateProgress::failedWith(QStringLiteral("Установщик недоступен."));
    }
    m_runtime->setProgress(result);
    co_return result;
}

} // namespace vesk
