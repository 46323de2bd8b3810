#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace vesk {

// The small markdown subset of legal document bodies: a line-based parser
// whose rules are the whole grammar. Anything it does not recognise becomes
// paragraph text; it never fails, and its work grows linearly with the text
// (no backtracking pattern runs over service text).

enum class LegalBlockKind { heading, paragraph, listItem, quote, rule, table, code };

struct LegalMarkdownBlock {
    LegalBlockKind kind = LegalBlockKind::paragraph;
    // Headings: 1–6.
    int level = 0;
    // Headings, paragraphs, list items and quotes: inline-marked text; code:
    // the lines as written.
    QString text;
    // List items: "•", or the written number and ".".
    QString marker;
    // Tables: the header cells and rows of exactly as many cells.
    QStringList header;
    QList<QStringList> rows;

    friend bool operator==(const LegalMarkdownBlock&, const LegalMarkdownBlock&) = default;
};

[[nodiscard]] std::vector<LegalMarkdownBlock> parseLegalMarkdown(QStringView markdown);

// The cells of a table line: trimmed, one outer "|" dropped at each end,
// split at every "|", each cell trimmed; no "|" gives none.
[[nodiscard]] QStringList tableCells(QStringView line);
// A header of at least two cells over a separator of as many "---" cells
// (colons allowed at either end) starts a table.
[[nodiscard]] bool isTableStart(const QStringList& lines, qsizetype index);

// Inline markup: links to https targets, bold and inline code, taken left
// to right without overlap or nesting; the rest is plain.
enum class LegalInlineKind { plain, link, bold, code };

struct LegalInlineRun {
    LegalInlineKind kind = LegalInlineKind::plain;
    // What is shown: the plain text, the label, the bold or code text.
    QString text;
    // Links: the target as written, and whether it may be opened.
    QString target;
    bool allowed = false;

    friend bool operator==(const LegalInlineRun&, const LegalInlineRun&) = default;
};

[[nodiscard]] std::vector<LegalInlineRun> parseLegalInline(QStringView text);

// A public https page: the trimmed text parses as an https URI that
// isSafeExternalWebUri accepts (no local, internal or IP-literal host, no
// user information, the default port only).
[[nodiscard]] bool isAllowedLegalLink(QStringView url);

} // namespace vesk
