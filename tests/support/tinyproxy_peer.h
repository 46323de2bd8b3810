#pragma once

#include "tests/support/peer_process.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QTemporaryDir>

namespace vesk::test {

// Debian's tinyproxy in the foreground on a free loopback port, its
// configuration and log in a private temp folder.
class TinyproxyPeer {
public:
    struct Options {
        QByteArray extraConfig{}; // more directives, e.g. "BasicAuth user secret\n"
    };

    TinyproxyPeer();
    explicit TinyproxyPeer(Options options);
    ~TinyproxyPeer();

    bool start(QString* error = nullptr);
    void stop();

    [[nodiscard]] QHostAddress address() const { return QHostAddress::LocalHost; }
    [[nodiscard]] quint16 port() const { return m_port; }
    // An HTTP proxy for Qt (no credentials).
    [[nodiscard]] QNetworkProxy proxy() const;
    [[nodiscard]] QByteArray log() const;

private:
    Options m_options;
    QTemporaryDir m_dir;
    quint16 m_port = 0;
    PeerProcess m_process;
};

} // namespace vesk::test
