#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace vesk {

// What GNOME keeps under org.gnome.system.proxy that the bridge uses.
struct GnomeProxyValues {
    QString mode;
    QString httpHost;
    int httpPort = 0;
    QString httpsHost;
    int httpsPort = 0;
    QStringList ignoreHosts;
};

// The current user's manual proxy from GNOME's settings, in the form
// "getSystemProxy" reports: "proxy" as "http=host:port;https=host:port",
// "bypass" as the ignore-hosts joined with ";". Only mode "manual" counts;
// automatic configuration, SOCKS and credentials are never reported.
// Reads happen on a worker; the window thread only takes the last result.
class GnomeProxySettings {
public:
    // Starts the first read.
    GnomeProxySettings();
    ~GnomeProxySettings();
    GnomeProxySettings(const GnomeProxySettings&) = delete;
    GnomeProxySettings& operator=(const GnomeProxySettings&) = delete;

    // The last reading (empty before the first one ends), and a fresh read
    // started for the next call when none is running. Never blocks.
    [[nodiscard]] QVariantMap current();
    // Resolves once the read running now, if any, has ended (for tests).
    void waitForRead() const;

    // Reads the settings now, blocking: for a worker. Empty without the
    // schema, without GIO, or outside mode "manual".
    [[nodiscard]] static QVariantMap readNow();
    [[nodiscard]] static QVariantMap mapFor(const GnomeProxyValues& values);

    struct State;

private:
    void startRead();

    std::shared_ptr<State> m_state;
};

} // namespace vesk
