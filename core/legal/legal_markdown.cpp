#include "core/legal/legal_markdown.h"

#include "core/links/web_links.h"
#include "core/links/web_uri.h"
#include "core/util/white_space.h"

#include <QUrl>

namespace vesk {

namespace {

bool isSpace(QChar c)
{
    return isWhiteSpace(c.unicode());
}

QStringView trimStart(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isSpace(text[i])) {
        ++i;
    }
    return text.mid(i);
}

QStringView trimEnd(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && isSpace(text[n - 1])) {
        --n;
    }
    return text.left(n);
}

// Index of the first non-space character at or after `from`.
qsizetype skipSpaces(QStringView text, qsizetype from)
{
    while (from < text.size() && isSpace(text[from])) {
        ++from;
    }
    return from;
}

bool startsWithFence(QStringView line)
{
    return trimStart(line).startsWith(u"```");
}

// "#" × 1–6 then at least one blank at the start of `text`: the number of
// hashes, or 0.
int headingHashes(QStringView text)
{
    qsizetype hashes = 0;
    while (hashes < text.size() && text[hashes] == u'#') {
        ++hashes;
    }
    if (hashes < 1 || hashes > 6 || hashes >= text.size() || !isSpace(text[hashes])) {
        return 0;
    }
    return int(hashes);
}

// "-", "+" or "*" after optional blanks, then blanks: where those end, or -1.
qsizetype bulletTextStart(QStringView line)
{
    const qsizetype mark = skipSpaces(line, 0);
    if (mark >= line.size() || (line[mark] != u'-' && line[mark] != u'+' && line[mark] != u'*')) {
        return -1;
    }
    if (mark + 1 >= line.size() || !isSpace(line[mark + 1])) {
        return -1;
    }
    return skipSpaces(line, mark + 1);
}

struct Numbered {
    qsizetype digitsFrom = -1;
    qsizetype digitsTo = -1;
    qsizetype textStart = -1;
};

// Digits, then "." or ")", then blanks, after optional blanks.
Numbered numberedItem(QStringView line)
{
    const qsizetype from = skipSpaces(line, 0);
    qsizetype to = from;
    while (to < line.size() && line[to].isDigit()) {
        ++to;
    }
    if (to == from || to >= line.size() || (line[to] != u'.' && line[to] != u')')) {
        return {};
    }
    if (to + 1 >= line.size() || !isSpace(line[to + 1])) {
        return {};
    }
    return {from, to, skipSpaces(line, to + 1)};
}

// The whole line, less blanks around it, is three or more of one of "-",
// "_" or "*".
bool isRule(QStringView line)
{
    const QStringView core = trimmedView(line);
    if (core.size() < 3 || (core[0] != u'-' && core[0] != u'_' && core[0] != u'*')) {
        return false;
    }
    for (QChar c : core) {
        if (c != core[0]) {
            return false;
        }
    }
    return true;
}

bool isSeparatorCell(QStringView cell)
{
    QString compact;
    compact.reserve(cell.size());
    for (QChar c : cell) {
        if (!isSpace(c)) {
            compact.append(c);
        }
    }
    QStringView rest(compact);
    if (rest.startsWith(u':')) {
        rest = rest.mid(1);
    }
    if (rest.endsWith(u':')) {
        rest.chop(1);
    }
    if (rest.size() < 3) {
        return false;
    }
    for (QChar c : rest) {
        if (c != u'-') {
            return false;
        }
    }
    return true;
}

// A paragraph continues over a line unless this holds.
bool endsParagraph(const QStringList& lines, qsizetype index)
{
    const QStringView line = lines[index];
    const QStringView start = trimStart(line);
    if (start.isEmpty()) {
        return true;
    }
    return headingHashes(start) > 0 || bulletTextStart(line) >= 0 || numberedItem(line).textStart >= 0
        || start.startsWith(u'>') || start.startsWith(u"```") || isTableStart(lines, index);
}

} // namespace

QStringList tableCells(QStringView line)
{
    QStringView rest = trimmedView(line);
    if (!rest.contains(u'|')) {
        return {};
    }
    if (rest.startsWith(u'|')) {
        rest = rest.mid(1);
    }
    if (rest.endsWith(u'|')) {
        rest.chop(1);
    }
    QStringList cells;
    qsizetype from = 0;
    while (true) {
        const qsizetype bar = rest.indexOf(u'|', from);
        const QStringView piece = bar < 0 ? rest.mid(from) : rest.mid(from, bar - from);
        cells.append(trimmedView(piece).toString());
        if (bar < 0) {
            break;
        }
        from = bar + 1;
    }
    return cells;
}

bool isTableStart(const QStringList& lines, qsizetype index)
{
    if (index < 0 || index + 1 >= lines.size()) {
        return false;
    }
    // Counting the bars first keeps a long prose line from being split.
    if (!lines[index].contains(u'|') || !lines[index + 1].contains(u'|')) {
        return false;
    }
    const QStringList header = tableCells(lines[index]);
    if (header.size() < 2) {
        return false;
    }
    const QStringList separator = tableCells(lines[index + 1]);
    if (separator.size() != header.size()) {
        return false;
    }
    for (const QString& cell : separator) {
        if (!isSeparatorCell(cell)) {
            return false;
        }
    }
    return true;
}

std::vector<LegalMarkdownBlock> parseLegalMarkdown(QStringView markdown)
{
    QString text = markdown.toString();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n');
    std::vector<LegalMarkdownBlock> blocks;
    qsizetype i = 0;
    while (i < lines.size()) {
        const QStringView line = trimEnd(lines[i]);
        if (trimStart(line).isEmpty()) {
            ++i;
            continue;
        }
        LegalMarkdownBlock block;
        const QStringView trimmed = trimStart(line);
        if (trimmed.startsWith(u"```")) {
            block.kind = LegalBlockKind::code;
            QStringList code;
            ++i;
            while (i < lines.size() && !startsWithFence(lines[i])) {
                code.append(lines[i]);
                ++i;
            }
            if (i < lines.size()) {
                ++i; // the closing fence
            }
            block.text = code.join(u'\n');
        } else if (const int level = headingHashes(trimmed); level > 0) {
            block.kind = LegalBlockKind::heading;
            block.level = level;
            block.text = trimmed.mid(skipSpaces(trimmed, level)).toString();
            ++i;
        } else if (isRule(line)) {
            block.kind = LegalBlockKind::rule;
            ++i;
        } else if (isTableStart(lines, i)) {
            block.kind = LegalBlockKind::table;
            block.header = tableCells(lines[i]);
            i += 2;
            while (i < lines.size() && lines[i].contains(u'|') && !trimmedView(lines[i]).isEmpty()) {
                QStringList cells = tableCells(lines[i]);
                if (cells.size() != block.header.size()) {
                    break;
                }
                block.rows.append(std::move(cells));
                ++i;
            }
        } else if (const qsizetype bullet = bulletTextStart(line); bullet >= 0) {
            block.kind = LegalBlockKind::listItem;
            block.marker = QStringLiteral("•");
            block.text = line.mid(bullet).toString();
            ++i;
        } else if (const Numbered number = numberedItem(line); number.textStart >= 0) {
            block.kind = LegalBlockKind::listItem;
            block.marker = line.mid(number.digitsFrom, number.digitsTo - number.digitsFrom).toString() + u'.';
            block.text = line.mid(number.textStart).toString();
            ++i;
        } else if (trimmed.startsWith(u'>')) {
            block.kind = LegalBlockKind::quote;
            QStringList pieces{trimStart(trimmed.mid(1)).toString()};
            ++i;
            while (i < lines.size() && trimStart(lines[i]).startsWith(u'>')) {
                pieces.append(trimStart(trimStart(lines[i]).mid(1)).toString());
                ++i;
            }
            block.text = pieces.join(u' ');
        } else {
            block.kind = LegalBlockKind::paragraph;
            QStringList pieces{trimmedView(line).toString()};
            ++i;
            while (i < lines.size() && !endsParagraph(lines, i)) {
                pieces.append(trimmedView(lines[i]).toString());
                ++i;
            }
            block.text = pieces.join(u' ');
        }
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool isAllowedLegalLink(QStringView url)
{
    const QStringView trimmed = trimmedView(url);
    const std::optional<links::WebUri> parts = links::WebUri::split(trimmed);
    if (!parts || parts->scheme != u"https") {
        return false;
    }
    if (!QUrl(trimmed.toString(), QUrl::StrictMode).isValid()) {
        return false;
    }
    return links::isSafeExternalWebUri(trimmed);
}

std::vector<LegalInlineRun> parseLegalInline(QStringView text)
{
    // Where the next "]", "*" and "`" stand from each position on, so each
    // alternative is tested in constant time and a storm of openers costs
    // no more than plain text.
    const qsizetype n = text.size();
    std::vector<qsizetype> nextClose(n + 1, -1);
    std::vector<qsizetype> nextStar(n + 1, -1);
    std::vector<qsizetype> nextTick(n + 1, -1);
    for (qsizetype k = n - 1; k >= 0; --k) {
        nextClose[k] = text[k] == u']' ? k : nextClose[k + 1];
        nextStar[k] = text[k] == u'*' ? k : nextStar[k + 1];
        nextTick[k] = text[k] == u'`' ? k : nextTick[k + 1];
    }
    // The link target after a "]" depends on that "]" only: remembered, so
    // many "[" before one "]" check it once. 0 unknown, -1 none, else end.
    std::vector<qsizetype> targetEnd(n + 1, 0);
    const auto linkEndAfter = [&](qsizetype close) -> qsizetype {
        if (targetEnd[close] != 0) {
            return targetEnd[close];
        }
        qsizetype end = -1;
        const qsizetype from = close + 1;
        if (text.mid(from).startsWith(u"(https://")) {
            qsizetype k = from + 9;
            while (k < n && text[k] != u')' && !isSpace(text[k])) {
                ++k;
            }
            if (k > from + 9 && k < n && text[k] == u')') {
                end = k + 1;
            }
        }
        targetEnd[close] = end;
        return end;
    };

    std::vector<LegalInlineRun> runs;
    QString plain;
    const auto flushPlain = [&] {
        if (!plain.isEmpty()) {
            runs.push_back({.kind = LegalInlineKind::plain, .text = plain, .target = {}, .allowed = false});
            plain.clear();
        }
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'[') {
            const qsizetype close = i + 1 < n ? nextClose[i + 1] : -1;
            if (close > i + 1) {
                const qsizetype end = linkEndAfter(close);
                if (end > 0) {
                    flushPlain();
                    const QString target = text.mid(close + 2, end - 1 - (close + 2)).toString();
                    runs.push_back({.kind = LegalInlineKind::link,
                                    .text = text.mid(i + 1, close - i - 1).toString(),
                                    .target = target,
                                    .allowed = isAllowedLegalLink(target)});
                    i = end;
                    continue;
                }
            }
        } else if (c == u'*' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype star = i + 2 < n ? nextStar[i + 2] : -1;
            if (star > i + 2 && star + 1 < n && text[star + 1] == u'*') {
                flushPlain();
                runs.push_back({.kind = LegalInlineKind::bold, .text = text.mid(i + 2, star - i - 2).toString(),
                                .target = {}, .allowed = false});
                i = star + 2;
                continue;
            }
        } else if (c == u'`') {
            const qsizetype tick = i + 1 < n ? nextTick[i + 1] : -1;
            if (tick > i + 1) {
                flushPlain();
                runs.push_back({.kind = LegalInlineKind::code, .text = text.mid(i + 1, tick - i - 1).toString(),
                                .target = {}, .allowed = false});
                i = tick + 1;
                continue;
            }
        }
        plain.append(c);
        ++i;
    }
    flushPlain();
    return runs;
}

} // namespace vesk
