#pragma once

#include <QString>
#include <QStringView>

class QRegularExpression;

// The inline grammar of publication texts as one case-insensitive pattern,
// compiled once per form. Character classes work on code points: the range
// U+00C0–U+FFFF of domain labels holds no emoji beyond the BMP.
namespace vesk::text {

// Alternatives 1–9 (markers, links, e-mail, mentions) or, unformatted, 6–9.
[[nodiscard]] const QRegularExpression& markupPattern(bool formatted);
[[nodiscard]] QString markupPatternSource(bool formatted);

// The pattern's white space (what it excludes from web addresses): the
// client's white-space set less U+0085, as a character-class body.
[[nodiscard]] QString patternWhiteSpaceClass();

// A copy of text in which every "[" that cannot open a labelled link is
// U+0001, a character every other alternative treats alike: the pattern
// then never rescans the rest of the text from each unclosed bracket.
[[nodiscard]] QString withInertBrackets(QStringView text);

} // namespace vesk::text
