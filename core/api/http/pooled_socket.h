#pragma once

#include <QString>

#include <memory>

class QAbstractSocket;
class QNetworkProxy;
class QUrl;

namespace vesk {

struct SocketDeleter {
    // Aborts and deletes later: the socket may be inside one of its own signals.
    void operator()(QAbstractSocket* socket) const;
};
using SocketPointer = std::unique_ptr<QAbstractSocket, SocketDeleter>;

// A connection to one origin (through one proxy) that can carry requests one
// after another.
struct PooledSocket {
    QString key;
    SocketPointer socket;
    // A plain request through an HTTP proxy names the whole URL.
    bool absoluteTarget = false;
};

// A new connection, under way, to the URL's origin through `proxy`; TLS for
// https with the default configuration (its trusted CAs) and the host's
// name verified.
[[nodiscard]] PooledSocket openSocket(const QUrl& url, const QNetworkProxy& proxy);

// Origin and proxy: connections are only shared between requests of one key.
[[nodiscard]] QString connectionKey(const QUrl& url, const QNetworkProxy& proxy);

} // namespace vesk
