#pragma once

#include "tools/http_server/http_request.h"

#include <QByteArray>

namespace vesk::server {

enum class ParseResult { Incomplete, Complete, Invalid };

// Reads a request head (request line and fields) at the start of the data
// without consuming it, so an upgrade can still be handed on untouched.
ParseResult parseRequestHead(const QByteArray& data, Request& request, qsizetype& headLength);

// Reads a request body after its head: by Content-Length, chunked, or none.
class HttpBodyReader {
public:
    static constexpr qsizetype kDefaultMaxBody = qsizetype(512) * 1024 * 1024;

    explicit HttpBodyReader(const Request& head, qsizetype maxBody = kDefaultMaxBody);

    // Moves body bytes from the front of the buffer into the body; what
    // follows the body (a next request) stays in the buffer.
    ParseResult consume(QByteArray& buffer, QByteArray& body);

    [[nodiscard]] bool valid() const { return m_state != State::Invalid; }
    // The body broke off because it is longer than the limit.
    [[nodiscard]] bool tooLarge() const { return m_tooLarge; }

private:
    enum class State { Length, ChunkSize, ChunkData, ChunkDataEnd, Trailers, Done, Invalid };
    State m_state = State::Done;
    qsizetype m_remaining = 0;
    qsizetype m_maxBody;
    bool m_tooLarge = false;
};

} // namespace vesk::server
