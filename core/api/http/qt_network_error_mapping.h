#pragma once

#include <QNetworkReply>

#include <exception>

namespace vesk {

// True when Qt's error code only reflects the HTTP status of an answer that
// did arrive (4xx and 5xx), which is not a failure of the exchange.
[[nodiscard]] bool isHttpStatusError(QNetworkReply::NetworkError code) noexcept;

// Our error for a failed exchange, with the text forms the user-facing
// mapper recognises. `headReceived` tells a connection closed before the
// head from one closed while the body came.
[[nodiscard]] std::exception_ptr mapQtNetworkError(QNetworkReply::NetworkError code, const QString& qtText,
                                                   const QUrl& url, bool headReceived);

} // namespace vesk
