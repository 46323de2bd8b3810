#include "core/text/markup_spans.h"

#include "core/json/json_value.h"
#include "core/links/tolvane_app_link.h"
#include "core/links/web_links.h"
#include "core/state/people/structured_mention.h"
#include "core/text/markup_pattern.h"

#include <QRegularExpression>

namespace vesk::text {

namespace {

const QString kQuotePrefix = QStringLiteral("\u275D ");
const QString kSpoilerPrefix = QStringLiteral("\u25B8 ");

void rewriteLine(QStringView line, QString& out)
{
    if (line.size() >= 6 && line.startsWith(u">! ") && line.endsWith(u" !<")) {
        out += kSpoilerPrefix;
        out += line.mid(3, line.size() - 6);
    } else if (line.startsWith(u"> ")) {
        out += kQuotePrefix;
        out += line.mid(2);
    } else {
        out += line;
    }
}

// Where the line of a position starts; positions come in text order, so
// each character is looked at once.
class LineStarts {
public:
    explicit LineStarts(QStringView display) : m_display(display) {}

    [[nodiscard]] bool inQuoteContext(qsizetype position)
    {
        const qsizetype feed = m_display.mid(m_scanned, position - m_scanned).lastIndexOf(u'\n');
        if (feed >= 0) {
            m_lineStart = m_scanned + feed + 1;
        }
        m_scanned = position;
        const QStringView line = m_display.mid(m_lineStart);
        return line.startsWith(kQuotePrefix) || line.startsWith(kSpoilerPrefix);
    }

private:
    QStringView m_display;
    qsizetype m_scanned = 0;
    qsizetype m_lineStart = 0;
};

// Qt's matcher gives up on a subject with a lone surrogate: those become
// U+0001 for the pattern, which no element takes as a letter or space.
void neutraliseLoneSurrogates(QString& subject)
{
    for (qsizetype i = 0; i < subject.size(); ++i) {
        const QChar c = subject[i];
        if (c.isHighSurrogate() && i + 1 < subject.size() && subject[i + 1].isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            subject[i] = QChar(0x0001);
        }
    }
}

class RunWriter {
public:
    // Most captions need far fewer runs; a long text then grows the list
    // a few times rather than many.
    explicit RunWriter(QStringView display) : m_display(display)
    {
        m_runs.reserve(static_cast<std::size_t>(display.size() / 16 + 1));
    }

    void plain(qsizetype from, qsizetype to)
    {
        if (from < to) {
            m_runs.push_back({m_display.mid(from, to - from).toString(), {}, false, {}, from, to});
        }
    }
    void styled(QString text, MarkupStyles style, bool quote, MarkupTap tap, qsizetype from, qsizetype to)
    {
        m_runs.push_back({std::move(text), style, quote, std::move(tap), from, to});
    }
    void plainText(QString text, qsizetype from, qsizetype to)
    {
        m_runs.push_back({std::move(text), {}, false, {}, from, to});
    }
    [[nodiscard]] std::vector<MarkupRun> take() { return std::move(m_runs); }

private:
    QStringView m_display;
    std::vector<MarkupRun> m_runs;
};

[[nodiscard]] bool isLink(const std::optional<MentionTarget>& mention, QStringView target)
{
    // Either parser may decide; the external one first, as most links are.
    return mention || links::normalizeExternalContentLink(target) || TolvaneAppLink::parse(target);
}

} // namespace

QString markupDisplayText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    qsizetype start = 0;
    while (true) {
        const qsizetype feed = text.indexOf(u'\n', start);
        rewriteLine(text.mid(start, feed < 0 ? text.size() - start : feed - start), out);
        if (feed < 0) {
            break;
        }
        out += u'\n';
        start = feed + 1;
    }
    return out;
}

std::vector<MarkupRun> veskFormattedSpans(QStringView text, bool formatted, MarkupTaps taps,
                                          const JsonValue& mentions)
{
    const QString display = markupDisplayText(text);
    const bool rewritten = display != text;
    const std::vector<StructuredMentionReference> structured =
        rewritten ? std::vector<StructuredMentionReference>() : structuredMentionsFromPayload(mentions, text);
    QString subject = formatted ? withInertBrackets(display) : display;
    neutraliseLoneSurrogates(subject);
    LineStarts lines(display);

    RunWriter out(display);
    qsizetype p = 0;
    QRegularExpressionMatchIterator matches = markupPattern(formatted).globalMatch(subject);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype start = match.capturedStart();
        const qsizetype end = match.capturedEnd();
        const QStringView m = QStringView(display).mid(start, end - start);
        out.plain(p, start);
        p = end;

        const bool quote = lines.inQuoteContext(start);
        if (formatted) {
            if (m.startsWith(u"**")) {
                out.styled(m.mid(2, m.size() - 4).toString(), MarkupStyle::Bold, quote, {}, start, end);
                continue;
            }
            if (m.startsWith(u"~~")) {
                out.styled(m.mid(2, m.size() - 4).toString(), MarkupStyle::Strike, quote, {}, start, end);
                continue;
            }
            if (m.startsWith(u'`')) {
                out.styled(m.mid(1, m.size() - 2).toString(), MarkupStyle::Code, quote, {}, start, end);
                continue;
            }
            if (m.size() >= 2 && m.startsWith(u'_') && m.endsWith(u'_')) {
                out.styled(m.mid(1, m.size() - 2).toString(), MarkupStyle::Italic, quote, {}, start, end);
                continue;
            }
        }

        const bool labelled = formatted && m.startsWith(u'[');
        QStringView label;
        QStringView rawTarget = m;
        if (labelled) {
            const qsizetype split = m.indexOf(u"](");
            label = m.mid(1, split - 1);
            rawTarget = m.mid(split + 2, m.size() - split - 3);
        }
        const QString target = links::stripContentLinkPunctuation(rawTarget);
        const QStringView trailing =
            !labelled && rawTarget.startsWith(target) ? rawTarget.mid(target.size()) : QStringView();

        std::optional<MentionTarget> mention;
        if (!labelled && !rewritten && m.startsWith(u'@')) {
            for (const StructuredMentionReference& reference : structured) {
                if (reference.start() == start && reference.end() == end) {
                    mention = reference.target();
                    break;
                }
            }
        }
        if (!isLink(mention, target)) {
            if (labelled) {
                out.plainText(label.toString(), start, end);
            } else {
                out.plain(start, end);
            }
            continue;
        }
        MarkupTap tap;
        if (mention && taps.mention) {
            tap = MentionTap(*mention);
        } else if (taps.link) {
            tap = target;
        }
        const qsizetype linkEnd = end - trailing.size();
        out.styled(labelled ? label.toString() : target, MarkupStyle::Link, quote, std::move(tap), start, linkEnd);
        out.plain(linkEnd, end);
    }
    out.plain(p, display.size());
    return out.take();
}

} // namespace vesk::text
