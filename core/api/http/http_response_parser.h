#pragma once

#include "core/api/http/http_headers.h"

#include <QByteArray>

#include <optional>

namespace vesk {

// Reads one HTTP/1.1 answer from the bytes a connection delivers, in
// pieces as they come: status line, header fields, then the body framed by
// Content-Length, chunked transfer coding or the end of the connection.
// Interim 1xx answers are skipped. Every fault of the peer is an
// HttpProtocolError; nothing the peer sends can grow memory past the
// header cap or the caller's read size.
class HttpResponseParser {
public:
    enum class Framing { None, Length, Chunked, UntilClose };

    static constexpr qsizetype kDefaultMaxHeaderBytes = 64 * 1024;

    explicit HttpResponseParser(bool headRequest, qsizetype maxHeaderBytes = kDefaultMaxHeaderBytes);

    // Takes bytes from the front of `input` and appends body bytes to
    // `body`. Stops at the end of the answer; what follows stays in `input`.
    void feed(QByteArray& input, QByteArray& body);
    // The peer closed: completes an answer framed by the close, else throws.
    void finishInput();

    [[nodiscard]] bool headComplete() const noexcept { return m_state > State::Headers; }
    [[nodiscard]] bool isComplete() const noexcept { return m_state == State::Done; }
    [[nodiscard]] int statusCode() const noexcept { return m_status; }
    [[nodiscard]] const HttpHeaders& headers() const noexcept { return m_headers; }
    [[nodiscard]] Framing framing() const noexcept { return m_framing; }
    // Body bytes still due of an answer framed by its length; -1 otherwise.
    [[nodiscard]] qint64 remainingBody() const noexcept
    {
        return m_state == State::Body && m_framing == Framing::Length ? m_remaining : -1;
    }
    // Whether the connection may carry another request once the body ended.
    [[nodiscard]] bool keepsConnection() const noexcept
    {
        return !m_closeRequested && !m_http10 && m_framing != Framing::UntilClose;
    }
    // Whether the connection may carry another request after this answer.
    [[nodiscard]] bool connectionReusable() const noexcept;

private:
    enum class State { StatusLine, Headers, Body, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    // One line without its CRLF (a bare LF is accepted), or none yet.
    std::optional<QByteArray> takeLine(QByteArray& input);
    void parseStatusLine(const QByteArray& line);
    void parseField(const QByteArray& line);
    void endOfHead();
    void parseChunkSize(const QByteArray& line);
    void moveBody(QByteArray& input, QByteArray& body, qint64 limit);

    bool m_headRequest;
    qsizetype m_maxHeaderBytes;
    qsizetype m_headBytes = 0;
    State m_state = State::StatusLine;
    Framing m_framing = Framing::None;
    int m_status = 0;
    bool m_http10 = false;
    bool m_closeRequested = false;
    HttpHeaders m_headers;
    qint64 m_remaining = 0;
};

} // namespace vesk
