// Message texts are anyone's: the emoji test must take any UTF-16 and give
// either nothing or the trimmed text, one grapheme cluster long.
// Input: UTF-16LE.
#include "core/formatters/standalone_emoji.h"
#include "core/text/grapheme.h"
#include "core/util/white_space.h"
#include "fuzz/fuzz_text.h"

using vesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = vesk::fuzz::utf16LittleEndian(data, size);
    const QString emoji = vesk::formatters::standaloneEmoji(text);
    if (!emoji.isEmpty()) {
        check(emoji == vesk::trimWhiteSpace(text));
        check(vesk::text::isOneGrapheme(emoji));
        // Emoji are well-formed: every surrogate has its partner.
        for (qsizetype i = 0; i < emoji.size(); ++i) {
            if (emoji[i].isHighSurrogate()) {
                check(i + 1 < emoji.size() && emoji[i + 1].isLowSurrogate());
                ++i;
            } else {
                check(!emoji[i].isSurrogate());
            }
        }
    }
    return 0;
}
