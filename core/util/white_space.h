#pragma once

#include <QString>
#include <QStringView>

namespace vesk {

// The client's one white-space set, the characters that trimming removes:
// U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000–U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000 and U+FEFF. Format characters such as
// U+180E and U+200B are not in it. QString::trimmed differs: it keeps U+FEFF.
[[nodiscard]] bool isWhiteSpace(char32_t c) noexcept;

// The same set less U+0085 (next line): what the service's patterns match
// as \s, and so what display texts collapse.
[[nodiscard]] bool isPatternWhiteSpace(char32_t c) noexcept;

// The text without white space at either end.
[[nodiscard]] QStringView trimmedView(QStringView text) noexcept;
[[nodiscard]] QString trimWhiteSpace(QStringView text);

// The text as one display line: each C0 control and DEL becomes a space,
// every run of pattern white space becomes one space, and the ends are
// trimmed.
[[nodiscard]] QString collapseToLine(QStringView text);

} // namespace vesk
