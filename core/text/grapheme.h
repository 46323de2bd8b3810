#pragma once

#include <QStringView>

#include <vector>

namespace vesk::text {

// The UTF-16 offsets where the text's grapheme clusters end, in order; the
// last is the text's length. Empty for an empty text.
[[nodiscard]] std::vector<qsizetype> graphemeEnds(QStringView text);

// The last grapheme boundary at or before position (0 and the length are
// boundaries), so a cut there never splits a surrogate pair or a sequence.
[[nodiscard]] qsizetype graphemeBoundaryAtOrBefore(QStringView text, qsizetype position);

// True when text is exactly one grapheme cluster.
[[nodiscard]] bool isOneGrapheme(QStringView text);

} // namespace vesk::text
