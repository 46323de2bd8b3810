#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk::links {

// RFC 3492 Punycode of a whole label with the standard parameters and
// lower-case digits, without the "xn--" prefix. None on overflow or for text
// with a lone surrogate. Our own, since QUrl::toAce applies IDNA mapping
// rules that differ from a plain encoding.
[[nodiscard]] std::optional<QString> punycodeEncode(QStringView label);

} // namespace vesk::links
