#include "features/legal/legal_markdown_body_state.h"

#include "core/legal/legal_markdown.h"
#include "features/legal/legal_navigation.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

namespace vesk {

namespace {

QString kindName(LegalBlockKind kind)
{
    switch (kind) {
    case LegalBlockKind::heading: return QStringLiteral("heading");
    case LegalBlockKind::paragraph: return QStringLiteral("paragraph");
    case LegalBlockKind::listItem: return QStringLiteral("listItem");
    case LegalBlockKind::quote: return QStringLiteral("quote");
    case LegalBlockKind::rule: return QStringLiteral("rule");
    case LegalBlockKind::table: return QStringLiteral("table");
    case LegalBlockKind::code: return QStringLiteral("code");
    }
    return QStringLiteral("paragraph");
}

// The look of each block: text size, line height, weight, italics and the
// space above and below it.
QVariantMap blockValue(const LegalMarkdownBlock& block, bool first)
{
    static constexpr int headingSizes[] = {26, 22, 20, 18, 17, 16};
    int pixelSize = 16;
    double lineHeight = 1.55;
    int weight = 400;
    bool italic = false;
    double above = 0;
    double below = 12;
    switch (block.kind) {
    case LegalBlockKind::heading:
        pixelSize = headingSizes[qBound(1, block.level, 6) - 1];
        lineHeight = 1.25;
        weight = 700;
        above = first ? 0 : 16;
        below = 6;
        break;
    case LegalBlockKind::listItem:
        below = 7;
        break;
    case LegalBlockKind::quote:
        lineHeight = 1.5;
        italic = true;
        break;
    case LegalBlockKind::rule:
        above = 10;
        below = 10;
        break;
    case LegalBlockKind::table:
        pixelSize = 14;
        lineHeight = 1.4;
        below = 14;
        break;
    case LegalBlockKind::code:
        pixelSize = 14;
        lineHeight = 1.45;
        break;
    case LegalBlockKind::paragraph:
        break;
    }
    QVariantList rows;
    rows.reserve(block.rows.size());
    for (const QStringList& row : block.rows) {
        rows.append(row);
    }
    bool wrapAnywhere = hasLongUnbrokenRun(block.text);
    for (qsizetype i = 0; i < block.header.size() && !wrapAnywhere; ++i) {
        wrapAnywhere = hasLongUnbrokenRun(block.header[i]);
    }
    for (qsizetype i = 0; i < block.rows.size() && !wrapAnywhere; ++i) {
        for (const QString& cell : block.rows[i]) {
            wrapAnywhere = wrapAnywhere || hasLongUnbrokenRun(cell);
        }
    }
    return {{QStringLiteral("kind"), kindName(block.kind)},
            {QStringLiteral("wrapAnywhere"), wrapAnywhere},
            {QStringLiteral("level"), block.level},
            {QStringLiteral("text"), block.text},
            {QStringLiteral("pieces"), displayPieces(block.text)},
            {QStringLiteral("marker"), block.marker},
            {QStringLiteral("header"), block.header},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("pixelSize"), pixelSize},
            {QStringLiteral("lineHeight"), lineHeight},
            {QStringLiteral("weight"), weight},
            {QStringLiteral("italic"), italic},
            {QStringLiteral("spaceAbove"), above},
            {QStringLiteral("spaceBelow"), below}};
}

// A table too large to lay out as cells (a hostile one: thousands of
// columns) is shown as the text of its rows instead.
constexpr qsizetype kMostColumns = 64;
constexpr qsizetype kMostCells = 4096;

bool isDrawableTable(const LegalMarkdownBlock& block)
{
    if (block.kind != LegalBlockKind::table) {
        return true;
    }
    return block.header.size() <= kMostColumns && block.header.size() * (block.rows.size() + 1) <= kMostCells;
}

LegalMarkdownBlock tableAsText(const LegalMarkdownBlock& table)
{
    QStringList lines{QStringLiteral("| ") + table.header.join(QStringLiteral(" | ")) + QStringLiteral(" |")};
    for (const QStringList& row : table.rows) {
        lines.append(QStringLiteral("| ") + row.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
    }
    LegalMarkdownBlock paragraph;
    paragraph.kind = LegalBlockKind::paragraph;
    paragraph.text = lines.join(u' ');
    return paragraph;
}

} // namespace

QStringList displayPieces(const QString& text)
{
    constexpr qsizetype kPiece = 4000;
    if (text.size() <= kPiece) {
        return {text};
    }
    // Cuts fall inside plain runs only, so every piece reads back with the
    // markup it had in the whole text.
    QStringList pieces;
    qsizetype start = 0;
    qsizetype position = 0;
    for (const LegalInlineRun& run : parseLegalInline(text)) {
        qsizetype length = run.text.size();
        if (run.kind == LegalInlineKind::link) {
            length += run.target.size() + 4;
        } else if (run.kind == LegalInlineKind::bold) {
            length += 4;
        } else if (run.kind == LegalInlineKind::code) {
            length += 2;
        }
        const qsizetype runStart = position;
        const qsizetype runEnd = position + length;
        position = runEnd;
        if (run.kind != LegalInlineKind::plain) {
            if (runEnd - start > kPiece && runStart > start) {
                pieces.append(text.mid(start, runStart - start));
                start = runStart;
            }
            continue;
        }
        while (runEnd - start > kPiece) {
            qsizetype cut = qMax(start + kPiece, runStart);
            for (qsizetype k = cut; k > qMax(runStart, start + kPiece / 2); --k) {
                if (text[k - 1].isSpace()) {
                    cut = k;
                    break;
                }
            }
            if (cut > runStart && text[cut - 1].isHighSurrogate()) {
                --cut;
            }
            if (cut <= start || cut >= runEnd) {
                break;
            }
            pieces.append(text.mid(start, cut - start));
            start = cut;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

bool hasLongUnbrokenRun(QStringView text)
{
    // Past this length a word-boundary wrap rescans the word for every line
    // it lays out: a hostile "||||…" body would freeze the window.
    constexpr qsizetype kLongest = 120;
    qsizetype run = 0;
    for (QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > kLongest) {
            return true;
        }
    }
    return false;
}

LegalMarkdownBodyState::LegalMarkdownBodyState(QObject* parent) : QObject(parent) {}

LegalMarkdownBodyState::~LegalMarkdownBodyState() = default;

void LegalMarkdownBodyState::setMarkdown(const QString& markdown)
{
    if (markdown == m_markdown && !m_blocks.isEmpty()) {
        return;
    }
    m_markdown = markdown;
    m_blocks.clear();
    const std::vector<LegalMarkdownBlock> blocks = parseLegalMarkdown(m_markdown);
    m_blocks.reserve(qsizetype(blocks.size()));
    for (const LegalMarkdownBlock& block : blocks) {
        m_blocks.append(blockValue(isDrawableTable(block) ? block : tableAsText(block), m_blocks.isEmpty()));
    }
    Q_EMIT changed();
}

void LegalMarkdownBodyState::setNavigator(QObject* navigator)
{
    if (m_navigator == navigator) {
        return;
    }
    m_navigator = navigator;
    Q_EMIT changed();
}

void LegalMarkdownBodyState::open(const QString& url)
{
    if (!isAllowedLegalLink(url)) {
        return;
    }
    spawnScreenTask(this, nullptr, openLink(url));
}

QCoro::Task<void> LegalMarkdownBodyState::openLink(QString url)
{
    QPointer<LegalMarkdownBodyState> self(this);
    const TolvaneLinkLauncher launcher = m_launcher;
    auto opening = launcher.open(url);
    const bool opened = co_await std::move(opening);
    if (opened || !self) {
        co_return;
    }
    UiHost* host = self->m_host ? self->m_host : enclosingNavigator(self, self->m_navigator);
    if (AppSnackBars* snacks = host ? host->snackBars() : nullptr) {
        snacks->showAppSnackBar(
            {.kind = SnackBarKind::Information, .text = QStringLiteral("Не удалось открыть безопасную ссылку.")});
    }
}

} // namespace vesk
