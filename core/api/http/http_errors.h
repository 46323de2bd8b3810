#pragma once

#include "core/util/errors.h"

namespace vesk {

// An input/output failure of the HTTP layer. Text forms carry the words the
// user-facing mapper looks for ("socketexception", "failed host lookup",
// "connection refused"), which Qt's own error strings do not.
class HttpIoError : public VeskError {
public:
    using VeskError::VeskError;
};

// The connection could not be made or was lost below HTTP
// ("SocketException: Connection refused, host = …, port = 443").
class HttpSocketError : public HttpIoError {
public:
    using HttpIoError::HttpIoError;
    [[nodiscard]] QString toString() const override;
};

// The peer broke HTTP: closed before or during the answer, sent a malformed
// head, or the client was closed under the request ("HttpException: …").
class HttpProtocolError : public HttpIoError {
public:
    using HttpIoError::HttpIoError;
    [[nodiscard]] QString toString() const override;
};

// TLS failed: handshake, certificate or session ("HandshakeException: …").
class HttpTlsError : public HttpIoError {
public:
    using HttpIoError::HttpIoError;
    [[nodiscard]] QString toString() const override;
};

} // namespace vesk
