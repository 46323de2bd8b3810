#pragma once

#include "core/api/http/pooled_socket.h"

#include <QByteArray>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace vesk {

struct HttpBodyHandoff;

// Reads the rest of a long body framed by its length on a reader thread, so
// the TLS decryption and the copy out of the socket leave the caller's
// thread. The socket goes to that thread for the body and comes back for
// reuse when the answer ended cleanly. At most one chunk is read ahead of
// the caller. Driven from the thread of `home`.
class HttpBodyReader {
public:
    // `wake` runs on home's thread once a take() that found nothing has
    // something to answer; never after stop().
    // `remaining`: the body bytes still due; `keepsConnection`: whether the
    // answer lets the connection carry another request after it.
    HttpBodyReader(PooledSocket socket, qint64 remaining, bool keepsConnection, QUrl url, QObject* home,
                   std::function<void()> wake);
    HttpBodyReader(const HttpBodyReader&) = delete;
    HttpBodyReader& operator=(const HttpBodyReader&) = delete;
    ~HttpBodyReader();

    struct Take {
        std::optional<QByteArray> chunk;
        bool ended = false;
        std::exception_ptr failure;
        // After the end: the connection, back on home's thread, when it may
        // carry another request.
        PooledSocket reusable;
    };
    // A chunk, the end or the failure; all empty means "wait for wake".
    [[nodiscard]] Take take();
    // Final: the connection is dropped on the reader's thread.
    void stop();

    // Long enough that handing the body to another thread pays.
    static constexpr qint64 kMinBodyBytes = 256 * 1024;

private:
    std::shared_ptr<HttpBodyHandoff> m_handoff;
};

} // namespace vesk
