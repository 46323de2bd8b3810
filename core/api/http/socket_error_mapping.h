#pragma once

#include <QAbstractSocket>

#include <exception>

class QUrl;

namespace vesk {

// Our error for a socket that failed, with the text forms the user-facing
// mapper recognises ("Connection refused", "Failed host lookup",
// "Handshake error"). `headReceived` tells a connection lost before the
// answer's head from one lost while its body came.
[[nodiscard]] std::exception_ptr mapSocketError(QAbstractSocket::SocketError code, const QString& socketText,
                                                const QUrl& url, bool headReceived);

// The peer closed the connection before the answer was complete.
[[nodiscard]] std::exception_ptr connectionClosedError(const QUrl& url, bool headReceived);

} // namespace vesk
