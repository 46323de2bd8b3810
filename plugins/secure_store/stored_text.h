#pragma once

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QList>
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
// Byte prefixes that together cover the stored form of every text starting
// with `prefix`, in both forms. One may also cover texts that do not start
// with it (a prefix ending in a lone high surrogate is searched without it),
// so callers filter the decoded keys.
[[nodiscard]] QList<QByteArray> storedTextPrefixes(QStringView prefix);
// None for bytes that encodeStoredText cannot have written.
[[nodiscard]] std::optional<QString> decodeStoredText(QByteArrayView bytes);

} // namespace vesk::secure_store
