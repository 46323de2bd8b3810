#include "core/api/http/http_response_parser.h"

#include "core/api/http/http_errors.h"

namespace vesk {

namespace {

[[noreturn]] void malformed(const char* what)
{
    throw HttpProtocolError(QString::fromLatin1(what));
}

// The comma-separated tokens of a field value, trimmed and lower-cased.
QList<QByteArray> tokens(const QByteArray& value)
{
    QList<QByteArray> out;
    for (const QByteArray& part : value.split(',')) {
        const QByteArray token = part.trimmed().toLower();
        if (!token.isEmpty()) {
            out.append(token);
        }
    }
    return out;
}

std::optional<qint64> digits(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18) {
        return std::nullopt;
    }
    qint64 value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

HttpResponseParser::HttpResponseParser(bool headRequest, qsizetype maxHeaderBytes)
    : m_headRequest(headRequest), m_maxHeaderBytes(maxHeaderBytes)
{
}

bool HttpResponseParser::connectionReusable() const noexcept
{
    return m_state == State::Done && keepsConnection();
}

std::optional<QByteArray> HttpResponseParser::takeLine(QByteArray& input)
{
    const qsizetype end = input.indexOf('\n');
    const bool inHead = m_state == State::StatusLine || m_state == State::Headers;
    const qsizetype budget = inHead ? m_maxHeaderBytes - m_headBytes : 1024;
    if (end < 0) {
        if (input.size() > budget) {
            malformed(inHead ? "Response header block is too large" : "Chunk header line is too long");
        }
        return std::nullopt;
    }
    if (end + 1 > budget) {
        malformed(inHead ? "Response header block is too large" : "Chunk header line is too long");
    }
    if (inHead) {
        m_headBytes += end + 1;
    }
    QByteArray line = input.left(end > 0 && input.at(end - 1) == '\r' ? end - 1 : end);
    input.remove(0, end + 1);
    return line;
}

void HttpResponseParser::parseStatusLine(const QByteArray& line)
{
    // "HTTP/1.x SSS reason"; the reason may be empty or missing.
    if (!line.startsWith("HTTP/1.") || line.size() < 12 || line.at(8) != ' '
        || (line.size() > 12 && line.at(12) != ' ')) {
        malformed("Invalid HTTP status line");
    }
    const std::optional<qint64> status = digits(QByteArrayView(line).sliced(9, 3));
    if (!status || *status < 100) {
        malformed("Invalid HTTP status code");
    }
    m_http10 = line.at(7) == '0';
    m_status = static_cast<int>(*status);
    m_headers = HttpHeaders();
    m_state = State::Headers;
}

void HttpResponseParser::parseField(const QByteArray& line)
{
    if (line.startsWith(' ') || line.startsWith('\t')) {
        malformed("Folded HTTP header line");
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        malformed("Invalid HTTP header line");
    }
    const QByteArray name = line.left(colon);
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (!isHttpToken(name)) {
        malformed("Invalid HTTP header name");
    }
    try {
        m_headers.add(name, value);
    } catch (const VeskError&) {
        malformed("Invalid HTTP header value");
    }
}

void HttpResponseParser::endOfHead()
{
    if (m_status < 200 && m_status != 101) {
        // An interim answer; the real one follows on the same connection.
        m_headBytes = 0;
        m_state = State::StatusLine;
        return;
    }
    for (const auto& field : m_headers.fields()) {
        if (field.first.compare("connection", Qt::CaseInsensitive) == 0 && tokens(field.second).contains("close")) {
            m_closeRequested = true;
        }
    }
    std::optional<qint64> length;
    bool chunked = false;
    bool encoded = false;
    for (const auto& field : m_headers.fields()) {
        if (field.first.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            encoded = true;
            const QList<QByteArray> codings = tokens(field.second);
            chunked = !codings.isEmpty() && codings.last() == "chunked";
        } else if (field.first.compare("content-length", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& item : field.second.split(',')) {
                const std::optional<qint64> value = digits(item.trimmed());
                if (!value || (length && *length != *value)) {
                    malformed("Invalid Content-Length");
                }
                length = value;
            }
        }
    }
    if (m_headRequest || m_status == 204 || m_status == 304 || m_status == 101) {
        m_framing = Framing::None;
        m_state = State::Done;
        return;
    }
    if (encoded) {
        // The coding wins over any length; a length beside it is a smuggling
        // hazard, so the connection is not kept.
        m_closeRequested = m_closeRequested || length.has_value();
        m_framing = chunked ? Framing::Chunked : Framing::UntilClose;
        m_state = chunked ? State::ChunkSize : State::Body;
        return;
    }
    if (length) {
        m_framing = Framing::Length;
        m_remaining = *length;
        m_state = *length == 0 ? State::Done : State::Body;
        return;
    }
    m_framing = Framing::UntilClose;
    m_state = State::Body;
}

void HttpResponseParser::parseChunkSize(const QByteArray& line)
{
    const qsizetype semicolon = line.indexOf(';');
    const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
    if (hex.isEmpty() || hex.size() > 15) {
        malformed("Invalid chunk size");
    }
    qint64 size = 0;
    for (const char c : hex) {
        const int digit = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'             ? c - 'a' + 10
            : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                               : -1;
        if (digit < 0) {
            malformed("Invalid chunk size");
        }
        size = size * 16 + digit;
    }
    m_remaining = size;
    m_state = size == 0 ? State::Trailers : State::ChunkData;
}

void HttpResponseParser::moveBody(QByteArray& input, QByteArray& body, qint64 limit)
{
    const qsizetype count = limit < 0 ? input.size() : static_cast<qsizetype>(std::min<qint64>(limit, input.size()));
    if (count == input.size()) {
        // The common case: the whole buffer is body, handed on without a copy.
        if (body.isEmpty()) {
            body = std::move(input);
        } else {
            body += input;
        }
        input = QByteArray();
    } else {
        body += QByteArrayView(input).first(count);
        input.remove(0, count);
    }
    if (limit >= 0) {
        m_remaining -= count;
    }
}

void HttpResponseParser::feed(QByteArray& input, QByteArray& body)
{
    while (!input.isEmpty() && m_state != State::Done) {
        switch (m_state) {
        case State::StatusLine:
        case State::Headers:
        case State::ChunkSize:
        case State::Trailers: {
            std::optional<QByteArray> line = takeLine(input);
            if (!line) {
                return;
            }
            if (m_state == State::StatusLine) {
                // Stray empty lines before an answer are tolerated.
                if (!line->isEmpty()) {
                    parseStatusLine(*line);
                }
            } else if (m_state == State::Headers) {
                if (line->isEmpty()) {
                    endOfHead();
                } else {
                    parseField(*line);
                }
            } else if (m_state == State::ChunkSize) {
                parseChunkSize(*line);
            } else if (line->isEmpty()) {
                m_state = State::Done;
            }
            break;
        }
        case State::Body:
            if (m_framing == Framing::UntilClose) {
                moveBody(input, body, -1);
            } else {
                moveBody(input, body, m_remaining);
                if (m_remaining == 0) {
                    m_state = State::Done;
                }
            }
            break;
        case State::ChunkData:
            moveBody(input, body, m_remaining);
            if (m_remaining == 0) {
                m_state = State::ChunkEnd;
            }
            break;
        case State::ChunkEnd: {
            std::optional<QByteArray> line = takeLine(input);
            if (!line) {
                return;
            }
            if (!line->isEmpty()) {
                malformed("Missing CRLF after chunk data");
            }
            m_state = State::ChunkSize;
            break;
        }
        case State::Done:
            break;
        }
    }
}

void HttpResponseParser::finishInput()
{
    if (m_state == State::Done) {
        return;
    }
    if (m_state == State::Body && m_framing == Framing::UntilClose) {
        m_state = State::Done;
        m_closeRequested = true;
        return;
    }
    if (!headComplete()) {
        malformed("Connection closed before full header was received");
    }
    malformed("Connection closed while receiving data");
}

} // namespace vesk
