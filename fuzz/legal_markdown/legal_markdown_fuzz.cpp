#include "core/legal/legal_markdown.h"
#include "fuzz/fuzz_text.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk;

// The runs written back as markup give the text they came from: the
// inline scanner drops and invents nothing.
void checkInline(const QString& text)
{
    QString written;
    for (const LegalInlineRun& run : parseLegalInline(text)) {
        switch (run.kind) {
        case LegalInlineKind::plain: written += run.text; break;
        case LegalInlineKind::link: written += u'[' + run.text + QStringLiteral("](") + run.target + u')'; break;
        case LegalInlineKind::bold: written += QStringLiteral("**") + run.text + QStringLiteral("**"); break;
        case LegalInlineKind::code: written += u'`' + run.text + u'`'; break;
        }
        fuzz::check(run.kind != LegalInlineKind::link || run.target.startsWith(QStringLiteral("https://")));
    }
    fuzz::check(written == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = fuzz::utf16LittleEndian(data, size);
    const auto blocks = parseLegalMarkdown(text);
    for (const LegalMarkdownBlock& block : blocks) {
        fuzz::check(block.kind != LegalBlockKind::heading || (block.level >= 1 && block.level <= 6));
        for (const QStringList& row : block.rows) {
            fuzz::check(row.size() == block.header.size());
        }
        checkInline(block.text);
        for (const QString& cell : block.header) {
            checkInline(cell);
        }
    }
    // Every line is consumed: a line after a blank one ends up as the last
    // paragraph, or inside a code block left open.
    const auto closed = parseLegalMarkdown(text + QStringLiteral("\n\nZ"));
    fuzz::check(!closed.empty());
    const LegalMarkdownBlock& last = closed.back();
    fuzz::check((last.kind == LegalBlockKind::paragraph && last.text == u"Z")
                || (last.kind == LegalBlockKind::code && last.text.endsWith(u"\nZ")));
    return 0;
}
