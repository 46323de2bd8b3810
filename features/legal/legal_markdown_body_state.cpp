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

} // namespace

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
        m_blocks.append(blockValue(block, m_blocks.isEmpty()));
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
