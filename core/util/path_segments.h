#pragma once

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace vesk {

// One URL path segment with every UTF-8 byte outside the RFC 3986
// unreserved set (ALPHA DIGIT - . _ ~) percent-encoded in upper-case hex, so
// "/", "?", "#" and "%" in an identifier cannot change the request's path.
// Throws ArgumentError for "", "." and "..", which a server would drop or
// resolve, and for text with a lone surrogate, which has no UTF-8 form.
[[nodiscard]] QString encodePathSegment(QStringView segment);

// "/" + the encoded segments joined by "/" (+ "/" when trailingSlash);
// no segments give "/". Throws as encodePathSegment does.
[[nodiscard]] QString buildPath(std::initializer_list<QStringView> segments, bool trailingSlash = true);

} // namespace vesk
