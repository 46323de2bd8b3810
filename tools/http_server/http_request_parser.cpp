#include "tools/http_server/http_request_parser.h"

#include <QUrl>

namespace vesk::server {
namespace {

constexpr qsizetype kMaxHead = 64 * 1024;

bool isToken(const QByteArray& text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (const char c : text) {
        if (c <= ' ' || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c)) {
            return false;
        }
    }
    return true;
}

void splitTarget(Request& request)
{
    QByteArray target = request.target;
    // Absolute form, as a forwarding proxy may send it.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype question = target.indexOf('?');
    request.rawPath = question < 0 ? target : target.left(question);
    request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
    request.path = QUrl::fromPercentEncoding(request.rawPath);
    request.query = QUrlQuery(QString::fromUtf8(request.rawQuery));
}

} // namespace

ParseResult parseRequestHead(const QByteArray& data, Request& request, qsizetype& headLength)
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0) {
        return data.size() > kMaxHead ? ParseResult::Invalid : ParseResult::Incomplete;
    }
    headLength = end + 4;
    const QList<QByteArray> lines = data.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[2].startsWith("HTTP/1.")) {
        return ParseResult::Invalid;
    }
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.left(colon))) {
            return ParseResult::Invalid;
        }
        request.headers.add(line.left(colon), line.mid(colon + 1).trimmed());
    }
    splitTarget(request);
    request.chunked = request.headers.hasToken("Transfer-Encoding", "chunked");
    request.webSocketUpgrade = request.headers.hasToken("Upgrade", "websocket");
    return ParseResult::Complete;
}

HttpBodyReader::HttpBodyReader(const Request& head, qsizetype maxBody) : m_maxBody(maxBody)
{
    if (head.chunked) {
        m_state = State::ChunkSize;
        return;
    }
    const QList<QByteArray> lengths = head.headers.values("Content-Length");
    if (lengths.isEmpty()) {
        return;
    }
    bool ok = false;
    const qlonglong length = lengths.first().toLongLong(&ok);
    if (!ok || length < 0 || lengths.size() > 1) {
        m_state = State::Invalid;
        return;
    }
    if (length > m_maxBody) {
        m_state = State::Invalid;
        m_tooLarge = true;
        return;
    }
    m_remaining = qsizetype(length);
    m_state = m_remaining > 0 ? State::Length : State::Done;
}

ParseResult HttpBodyReader::consume(QByteArray& buffer, QByteArray& body)
{
    qsizetype used = 0;
    auto takeLine = [&](QByteArray& line) {
        const qsizetype lf = buffer.indexOf("\r\n", used);
        if (lf < 0) {
            return false;
        }
        line = buffer.mid(used, lf - used);
        used = lf + 2;
        return true;
    };
    while (m_state != State::Done && m_state != State::Invalid) {
        QByteArray line;
        if (m_state == State::Length || m_state == State::ChunkData) {
            const qsizetype take = std::min(m_remaining, buffer.size() - used);
            body.append(buffer.constData() + used, take);
            used += take;
            m_remaining -= take;
            if (m_remaining > 0) {
                break;
            }
            m_state = m_state == State::Length ? State::Done : State::ChunkDataEnd;
        } else if (m_state == State::ChunkSize) {
            if (!takeLine(line)) {
                break;
            }
            bool ok = false;
            const qlonglong size = line.split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                m_state = State::Invalid;
            } else if (body.size() + size > m_maxBody) {
                m_state = State::Invalid;
                m_tooLarge = true;
            } else {
                m_remaining = qsizetype(size);
                m_state = size == 0 ? State::Trailers : State::ChunkData;
            }
        } else if (m_state == State::ChunkDataEnd) {
            if (buffer.size() - used < 2) {
                break;
            }
            m_state = buffer.mid(used, 2) == "\r\n" ? State::ChunkSize : State::Invalid;
            used += 2;
        } else if (m_state == State::Trailers) {
            if (!takeLine(line)) {
                break;
            }
            if (line.isEmpty()) {
                m_state = State::Done;
            }
        }
    }
    buffer.remove(0, used);
    if (m_state == State::Invalid) {
        return ParseResult::Invalid;
    }
    return m_state == State::Done ? ParseResult::Complete : ParseResult::Incomplete;
}

} // namespace vesk::server
