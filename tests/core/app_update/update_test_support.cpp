#include "tests/core/app_update/update_test_support.h"

#include "core/app_update/app_installation_info.h"
#include "core/json/json_parser.h"
#include "engine/host_channel_names.h"

#include <QCryptographicHash>

namespace vesk::test {

QByteArray installerBytes(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + (i * 7 + i / 251) % 23);
    }
    return bytes;
}

QString sha256HexOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString installerUrl(const QString& name)
{
    return QStringLiteral("https://web.vesk.test/download/") + name;
}

JsonObject releasePolicy(const ReleaseSpec& spec)
{
    const QString text =
        QStringLiteral(R"({"force_update_enabled":%1,"channels":{"windows_installer":{"ready":true,"latest_build":%2,)"
                       R"("latest_version":"%3","minimum_supported_build":%4,"url":"%5","installer_sha256":"%6",)"
                       R"("installer_size_bytes":%7}},"platforms":{"windows":{"package_name":"app.tolvane.windows"}}})")
            .arg(spec.forced ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(spec.latestBuild)
            .arg(spec.latestVersion)
            .arg(spec.minimumBuild)
            .arg(spec.url, sha256HexOf(spec.body))
            .arg(spec.body.size());
    return parseJson(text.toUtf8()).toObject();
}

QVariantMap desktopInfo(const QString& updateDirectory, qint64 build)
{
    return QVariantMap{
        {QStringLiteral("platform"), QStringLiteral("windows")},
        {QStringLiteral("version"), QStringLiteral("2.0.61+") + QString::number(build)},
        {QStringLiteral("buildNumber"), QVariant::fromValue<qlonglong>(build)},
        {QStringLiteral("packageName"), QStringLiteral("app.tolvane.windows")},
        {QStringLiteral("installerStore"), QStringLiteral("site")},
        {QStringLiteral("distribution"), QStringLiteral("site")},
        {QStringLiteral("updateDirectory"), updateDirectory},
    };
}

AppUpdateOffer offerFor(const ReleaseSpec& spec)
{
    const std::optional<AppInstallationInfo> info = AppInstallationInfo::fromInfoMap(desktopInfo(QString()));
    const std::optional<AppUpdateOffer> offer = updateFromPolicy(releasePolicy(spec), *info);
    if (!offer) {
        throw std::runtime_error("the test policy makes no offer");
    }
    return *offer;
}

ScriptedAppInfo::ScriptedAppInfo(BinaryMessenger& messenger) : m_channel(QString(host_channels::kAppInfo), &messenger)
{
    m_channel.setMethodCallHandler([this](const MethodCall& call, const MethodResult& result) {
        m_calls.append(call.method);
        if (m_handler) {
            m_handler(call, result);
        } else {
            result.notImplemented();
        }
    });
}

void ScriptedAppInfo::answerInfo(QVariantMap info)
{
    m_handler = [info](const MethodCall& call, const MethodResult& result) {
        if (call.method == u"getInfo") {
            result.success(info);
        } else {
            result.notImplemented();
        }
    };
}

void ScriptedAppInfo::failInfo(QString code, QString message)
{
    m_handler = [code, message](const MethodCall&, const MethodResult& result) { result.error(code, message); };
}

int ScriptedAppInfo::calls(const QString& method) const
{
    return int(m_calls.count(method));
}

} // namespace vesk::test
