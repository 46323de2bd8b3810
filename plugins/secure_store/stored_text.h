#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

namespace vesk::secure_store {

// Texts as stored: a form byte, then UTF-8 when the text is well-formed
// UTF-16, else its UTF-16LE units. UTF-8 alone would turn lone surrogates
// into U+FFFD and make distinct keys collide.
[[nodiscard]] QByteArray encodeStoredText(QStringView text);
// The same into a wiped buffer, for values.
[[nodiscard]] SecureBytes encodeSecretText(QStringView text);
// None for bytes that encodeStoredText cannot have written.
[[nodiscard]] std::optional<QString> decodeStoredText(QByteArrayView bytes);

} // namespace vesk::secure_store
