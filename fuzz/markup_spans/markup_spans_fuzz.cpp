// Captions come from other people: the span builder must take any UTF-16,
// lone surrogates included, return runs in text order that cover the
// display text without a gap, and lose no plain text between matches.
// Input: one flag byte (formatted, link tap, mention tap), then UTF-16LE.
#include "core/json/json_value.h"
#include "core/text/markup_spans.h"
#include "fuzz/fuzz_text.h"

using vesk::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t flags = data[0];
    const QString text = vesk::fuzz::utf16LittleEndian(data + 1, size - 1);
    using namespace vesk;
    const bool formatted = (flags & 1) != 0;
    const text::MarkupTaps taps{(flags & 2) != 0, (flags & 4) != 0};
    const QString display = text::markupDisplayText(text);
    const std::vector<text::MarkupRun> runs = text::veskFormattedSpans(text, formatted, taps, JsonValue());

    qsizetype position = 0;
    for (const text::MarkupRun& run : runs) {
        check(run.sourceStart == position && run.sourceEnd > run.sourceStart);
        check(run.sourceEnd <= display.size());
        const QStringView source = QStringView(display).mid(run.sourceStart, run.sourceEnd - run.sourceStart);
        if (!run.style) {
            // Plain text as written, or a refused labelled link's label.
            check(run.text == source || (formatted && source.startsWith(u'[') && source.contains(run.text)));
        } else {
            check(!run.text.isEmpty());
            check(!run.tappable() || run.style.testFlag(text::MarkupStyle::Link));
        }
        if (run.tappable()) {
            check(std::holds_alternative<QString>(run.tap) ? taps.link : taps.mention);
        }
        position = run.sourceEnd;
    }
    check(position == display.size());
    return 0;
}
