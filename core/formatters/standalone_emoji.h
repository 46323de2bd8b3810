#pragma once

#include <QString>
#include <QStringView>

namespace vesk::formatters {

// The trimmed text when it is exactly one emoji (one grapheme cluster of
// emoji code points, or a keycap), else the empty text. Never fails, lone
// surrogates included.
[[nodiscard]] QString standaloneEmoji(QStringView text);

} // namespace vesk::formatters
