#include "tools/sandbox/seed_release.h"

#include "tools/sandbox/sandbox_context.h"

#include <QCryptographicHash>

namespace vesk::sandbox {

QString installerPath(const SandboxContext& context)
{
    return QStringLiteral("/download/vesk-%1+%2-windows-x64-setup.exe")
        .arg(context.settings.appVersion)
        .arg(context.settings.publishedBuild);
}

QByteArray installerBytes()
{
    return QByteArrayLiteral("vesk sandbox: no installer here; the sandbox publishes the build it was made with.\n");
}

JsonObject releasePolicy(const SandboxContext& context)
{
    const QByteArray installer = installerBytes();
    const JsonObject channel{
        {QStringLiteral("ready"), true},
        {QStringLiteral("latest_build"), context.settings.publishedBuild},
        {QStringLiteral("latest_version"), context.settings.appVersion},
        {QStringLiteral("minimum_supported_build"), qint64(102)},
        {QStringLiteral("package_name"), QStringLiteral("app.tolvane.windows")},
        {QStringLiteral("url"), QStringLiteral("https://") + context.hosts.webDomain + installerPath(context)},
        {QStringLiteral("installer_sha256"),
         QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex())},
        {QStringLiteral("installer_size_bytes"), qint64(installer.size())}};
    return JsonObject{{QStringLiteral("force_update_enabled"), false},
                      {QStringLiteral("message"), QStringLiteral("Вышла новая версия VESK. Чтобы продолжить, обновите приложение.")},
                      {QStringLiteral("optional_message"), QStringLiteral("Доступна новая версия VESK.")},
                      {QStringLiteral("channels"), JsonObject{{QStringLiteral("windows_installer"), channel}}},
                      {QStringLiteral("platforms"), JsonObject{{QStringLiteral("windows"), JsonObject{}}}}};
}

} // namespace vesk::sandbox
