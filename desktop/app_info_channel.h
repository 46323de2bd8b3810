#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class MethodChannel;
struct MethodCall;
class MethodResult;

// Where "tolvane/app_info" takes its answers from; tests replace them.
struct AppInfoSources {
    // The update folder, absent when it cannot be made safely.
    std::function<std::optional<QString>()> updateDirectory;
    // "proxy" and "bypass" when the desktop has a manual proxy; may be empty.
    std::function<QVariantMap()> systemProxy;
};

// The real sources: updateDirectory() under the XDG data home; the proxy
// from GNOME's manual settings (GnomeProxySettings).
[[nodiscard]] AppInfoSources desktopAppInfoSources();

// Serves "tolvane/app_info": "getSystemProxy", "getInfo" and "installUpdate"
// (verified, never executed here). Other methods answer "not implemented".
class AppInfoChannel {
public:
    AppInfoChannel(BinaryMessenger& messenger, AppInfoSources sources);
    ~AppInfoChannel();
    AppInfoChannel(const AppInfoChannel&) = delete;
    AppInfoChannel& operator=(const AppInfoChannel&) = delete;

    // The "getInfo" map for this update folder.
    [[nodiscard]] static QVariantMap infoFor(const QString& updateDirectory);

private:
    void handle(const MethodCall& call, const MethodResult& result) const;

    AppInfoSources m_sources;
    std::unique_ptr<MethodChannel> m_channel;
};

} // namespace vesk
