#pragma once

#include "core/app_update/app_update_offer.h"
#include "core/app_update/release_policy.h"
#include "engine/method_call.h"
#include "engine/method_channel.h"
#include "engine/method_result.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <ostream>

// Both test headers define it; one definition when both are included.
#ifndef VESK_TEST_QSTRING_PRINT_TO
#define VESK_TEST_QSTRING_PRINT_TO
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
#endif

namespace vesk {
class BinaryMessenger;
}

namespace vesk::test {

inline const QString kInstallerName = QStringLiteral("vesk-2.1.0+170-windows-x64-setup.exe");

[[nodiscard]] QByteArray installerBytes(qsizetype size, char seed = 'a');
[[nodiscard]] QString sha256HexOf(const QByteArray& bytes);
[[nodiscard]] QString installerUrl(const QString& name = kInstallerName);

// The "app_release" object of one Windows release of `body` (digest and size).
struct ReleaseSpec {
    QByteArray body;
    QString url = installerUrl();
    qint64 latestBuild = 170;
    QString latestVersion = QStringLiteral("2.1.0");
    bool forced = false;
    qint64 minimumBuild = 0;
};
[[nodiscard]] JsonObject releasePolicy(const ReleaseSpec& spec);
// The "getInfo" answer of the desktop program for this folder.
[[nodiscard]] QVariantMap desktopInfo(const QString& updateDirectory, qint64 build = 161);
// The offer the installed desktop build (161) gets from the policy.
[[nodiscard]] AppUpdateOffer offerFor(const ReleaseSpec& spec);

// A scripted "tolvane/app_info" on the app's side of the engine.
class ScriptedAppInfo {
public:
    using Handler = std::function<void(const MethodCall&, const MethodResult&)>;
    explicit ScriptedAppInfo(BinaryMessenger& messenger);
    void answerInfo(QVariantMap info);
    void failInfo(QString code, QString message);
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    int calls(const QString& method) const;

private:
    MethodChannel m_channel;
    Handler m_handler;
    QStringList m_calls;
};

} // namespace vesk::test
