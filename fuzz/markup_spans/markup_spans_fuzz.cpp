// Captions come from other people: the span builder must take any UTF-16,
// lone surrogates included, return runs in text order that cover the
// display text without a gap, and lose no plain text between matches.
// Input: one flag byte (formatted, link tap, mention tap), then UTF-16LE.
#include "core/json/json_value.h"
#include "core/text/markup_spans.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    const uint8_t flags = data[0];
    QString text(qsizetype((size - 1) / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(char16_t(data[1 + 2 * i] | (data[2 + 2 * i] << 8)));
    }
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
