#include "core/media/relay/relay_request_head.h"

namespace vesk {

namespace {

bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return QByteArrayView("!#$&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (char c : text) {
        if (!isTokenChar(c)) {
            return false;
        }
    }
    return true;
}

// Visible ASCII only: no spaces, controls or bytes above 0x7e in a target.
bool isVisibleAscii(QByteArrayView text)
{
    for (char c : text) {
        if (c <= 0x20 || c >= 0x7f) {
            return false;
        }
    }
    return !text.isEmpty();
}

bool isFieldValue(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && u != '\t') || u == 0x7f) {
            return false;
        }
    }
    return true;
}

QByteArrayView trimmedOws(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t')) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t')) {
        text.chop(1);
    }
    return text;
}

RelayRequestRead invalid()
{
    RelayRequestRead read;
    read.outcome = RelayRequestRead::Outcome::Invalid;
    return read;
}

} // namespace

std::optional<QByteArray> RelayRequestHead::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key == name) {
            return value;
        }
    }
    return std::nullopt;
}

RelayRequestRead readRelayRequestHead(QByteArrayView buffer)
{
    const qsizetype end = buffer.first(std::min(buffer.size(), kRelayMaxHeadBytes)).indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() >= kRelayMaxHeadBytes) {
            return invalid();
        }
        RelayRequestRead read;
        return read;
    }
    RelayRequestRead read;
    read.outcome = RelayRequestRead::Outcome::Complete;
    read.consumed = end + 4;
    const QByteArrayView head = buffer.first(end);

    qsizetype lineEnd = head.indexOf("\r\n");
    const QByteArrayView requestLine = lineEnd < 0 ? head : head.first(lineEnd);
    const qsizetype firstSpace = requestLine.indexOf(' ');
    const qsizetype lastSpace = requestLine.lastIndexOf(' ');
    if (firstSpace <= 0 || lastSpace <= firstSpace) {
        return invalid();
    }
    const QByteArrayView method = requestLine.first(firstSpace);
    const QByteArrayView target = requestLine.sliced(firstSpace + 1, lastSpace - firstSpace - 1);
    const QByteArrayView version = requestLine.sliced(lastSpace + 1);
    if (!isToken(method) || !isVisibleAscii(target) || (version != "HTTP/1.1" && version != "HTTP/1.0")) {
        return invalid();
    }
    read.head.method = method.toByteArray();
    read.head.target = target.toByteArray();
    read.head.keepAlive = version == "HTTP/1.1";

    int lines = 0;
    qsizetype at = lineEnd < 0 ? head.size() : lineEnd + 2;
    while (at < head.size()) {
        if (++lines > kRelayMaxHeaderLines) {
            return invalid();
        }
        lineEnd = head.indexOf("\r\n", at);
        const QByteArrayView line = lineEnd < 0 ? head.sliced(at) : head.sliced(at, lineEnd - at);
        at = lineEnd < 0 ? head.size() : lineEnd + 2;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !isToken(line.first(colon))) {
            return invalid();
        }
        const QByteArrayView value = trimmedOws(line.sliced(colon + 1));
        if (!isFieldValue(value)) {
            return invalid();
        }
        read.head.headers.append({line.first(colon).toByteArray().toLower(), value.toByteArray()});
    }

    int hosts = 0;
    int ranges = 0;
    for (const auto& [name, value] : read.head.headers) {
        if (name == "host") {
            ++hosts;
        } else if (name == "range") {
            ++ranges;
        } else if (name == "transfer-encoding") {
            return invalid();
        } else if (name == "content-length" && value != "0") {
            return invalid();
        } else if (name == "connection") {
            const QByteArray options = value.toLower();
            if (options.contains("close")) {
                read.head.keepAlive = false;
            } else if (options.contains("keep-alive")) {
                read.head.keepAlive = true;
            }
        }
    }
    if (hosts > 1 || ranges > 1) {
        return invalid();
    }
    return read;
}

} // namespace vesk
