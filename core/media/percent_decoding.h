#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// Strict percent-decoding of a URI component: each "%" and two hex digits is
// one byte, the bytes are read as UTF-8, "+" stays "+". None when the text
// holds a character outside ASCII, a "%" without two hex digits after it, or
// bytes that are not valid UTF-8 (overlong forms and surrogates included).
[[nodiscard]] std::optional<QString> percentDecodeUtf8(QStringView text);

} // namespace vesk
