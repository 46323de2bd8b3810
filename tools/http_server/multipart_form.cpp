#include "tools/http_server/multipart_form.h"

namespace vesk::server {

namespace {

QByteArray dispositionValue(const QByteArray& disposition, const QByteArray& key)
{
    const QByteArray marker = "; " + key + "=\"";
    const qsizetype start = disposition.indexOf(marker);
    if (start < 0) {
        return {};
    }
    const qsizetype from = start + marker.size();
    const qsizetype end = disposition.indexOf('"', from);
    return end < 0 ? QByteArray() : disposition.mid(from, end - from);
}

} // namespace

QByteArray ParsedPart::name() const
{
    return dispositionValue(disposition, "name");
}

QByteArray ParsedPart::filename() const
{
    return dispositionValue(disposition, "filename");
}

QList<ParsedPart> parseMultipart(const QByteArray& body, const QByteArray& boundary, bool* ok)
{
    QList<ParsedPart> parts;
    *ok = false;
    const QByteArray delimiter = "--" + boundary;
    if (!body.startsWith(delimiter)) {
        return parts;
    }
    qsizetype at = delimiter.size();
    for (;;) {
        if (body.mid(at) == "--\r\n") {
            *ok = true;
            return parts;
        }
        if (body.mid(at, 2) != "\r\n") {
            return parts;
        }
        at += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", at);
        const qsizetype next = body.indexOf("\r\n" + delimiter, at);
        if (headEnd < 0 || next < 0 || headEnd > next) {
            return parts;
        }
        ParsedPart part;
        for (const QByteArray& line : body.mid(at, headEnd - at).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("Content-Disposition: ")) {
                part.disposition = trimmed.mid(21);
            } else if (trimmed.startsWith("Content-Type: ")) {
                part.contentType = trimmed.mid(14);
            }
        }
        part.body = body.mid(headEnd + 4, next - headEnd - 4);
        parts.append(part);
        at = next + 2 + delimiter.size();
    }
}

QByteArray boundaryOf(const QByteArray& contentType)
{
    const QByteArray prefix = "multipart/form-data; boundary=";
    return contentType.startsWith(prefix) ? contentType.mid(prefix.size()) : QByteArray();
}

std::optional<ParsedPart> multipartPart(const QByteArray& contentType, const QByteArray& body, const QByteArray& name)
{
    bool ok = false;
    const QList<ParsedPart> parts = parseMultipart(body, boundaryOf(contentType), &ok);
    if (!ok) {
        return std::nullopt;
    }
    for (const ParsedPart& part : parts) {
        if (part.name() == name) {
            return part;
        }
    }
    return std::nullopt;
}

} // namespace vesk::server
