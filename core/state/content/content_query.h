#pragma once

#include <QString>

#include <optional>

namespace vesk {

// A query parameter's value percent-encoded (UTF-8, RFC 3986 unreserved
// bytes as they are), so "&", "=" and "#" in it cannot add parameters.
[[nodiscard]] QString queryValue(const QString& value);

// "/" + prefix + the encoded segment + "/" + suffix, or none when the
// segment cannot stand in a path ("", ".", "..", a lone surrogate).
[[nodiscard]] std::optional<QString> segmentPath(const QString& prefix, const QString& segment,
                                                 const QString& suffix);

} // namespace vesk
