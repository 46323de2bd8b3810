#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesk::server {

// One part of a multipart/form-data body.
struct ParsedPart {
    QByteArray disposition;
    QByteArray contentType;
    QByteArray body;

    // The disposition's name="…" and filename="…", empty when absent.
    [[nodiscard]] QByteArray name() const;
    [[nodiscard]] QByteArray filename() const;
};

// Our own reading of a multipart body, strict about every delimiter; ok
// false (and what was read so far) when one is wrong.
[[nodiscard]] QList<ParsedPart> parseMultipart(const QByteArray& body, const QByteArray& boundary, bool* ok);
// The boundary of "multipart/form-data; boundary=…", empty for anything else.
[[nodiscard]] QByteArray boundaryOf(const QByteArray& contentType);
// The part of that name in a multipart/form-data request body; none when
// the body does not parse or has no such part.
[[nodiscard]] std::optional<ParsedPart> multipartPart(const QByteArray& contentType, const QByteArray& body,
                                                      const QByteArray& name);

} // namespace vesk::server
