#pragma once

#include <QString>

namespace vesk::formatters {

// What an input field holds: its text, the selection (base and extent,
// -1 when invalid) and the range an input method is composing (-1 when
// none), all in UTF-16 offsets.
struct TextEditingValue {
    QString text;
    qsizetype selectionBase = -1;
    qsizetype selectionExtent = -1;
    qsizetype composingStart = -1;
    qsizetype composingEnd = -1;

    [[nodiscard]] bool composing() const noexcept
    {
        return composingStart >= 0 && composingEnd >= 0 && composingStart != composingEnd;
    }
    friend bool operator==(const TextEditingValue&, const TextEditingValue&) = default;
};

// Capitalises the first letter of the text and of each sentence while the
// user types; a dot inside a number, web or e-mail address or an ASCII token
// (a domain, a version) ends no sentence. Text being composed is never
// touched. The selection and composing range stay as they are.
class SentenceCapitalizationFormatter {
public:
    [[nodiscard]] static TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                                           const TextEditingValue& newValue);
};

} // namespace vesk::formatters
