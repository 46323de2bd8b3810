#include "core/text/markup_pattern.h"

#include <QRegularExpression>

#include <vector>

namespace vesk::text {

namespace {

[[nodiscard]] QString inlineAlternatives(bool formatted)
{
    const QString ws = patternWhiteSpaceClass();
    const QString labelChar = QStringLiteral("a-z0-9\\x{00C0}-\\x{FFFF}");
    const QString label = QStringLiteral("[%1][%1\\-]{0,62}").arg(labelChar);
    const QString cyrillic = QStringLiteral("\\x{0400}-\\x{052F}");
    const QString tld = QStringLiteral("(?:бел|бг|дети|ею|католик|ком|қаз|мкд|мон|москва|онлайн|орг|рф|рус|сайт|срб|укр"
                                       "|xn--[a-z0-9\\-]{1,59}"
                                       "|(?:(?![%1])[a-z\\x{00C0}-\\x{FFFF}]){2,63})"
                                       "(?![a-z0-9_\\-%1])")
                            .arg(cyrillic);
    const QString domain = QStringLiteral("(?:%1\\.)+%2").arg(label, tld);

    QStringList alternatives;
    if (formatted) {
        alternatives << QStringLiteral("\\*\\*[^*]+\\*\\*") << QStringLiteral("~~[^~]+~~")
                     << QStringLiteral("`[^`]+`") << QStringLiteral("_[^_]+_")
                     << QStringLiteral("\\[[^\\]]+\\]\\([^)]+\\)");
    }
    alternatives << QStringLiteral("(?<![a-z0-9._%+\\-])(?:mailto:)?[a-z0-9._%+\\-]+@%1").arg(domain)
                 << QStringLiteral("(?:https?://|www\\.)[^%1<]+").arg(ws)
                 // A run of more than 253 domain characters (the longest name DNS
                 // carries) is no bare domain: each start then looks at most that
                 // far, where a failing chain would otherwise be rescanned from
                 // every letter a start may follow.
                 << QStringLiteral("(?<![@a-z0-9_.\\-%1])(?=[%4.\\-]{1,253}(?![%4.\\-]))%2(?:[/?#][^%3<]*)?")
                        .arg(cyrillic, domain, ws, labelChar)
                 << QStringLiteral("(?<![a-z0-9_.])@[a-z0-9_.]{3,32}");
    return alternatives.join(u'|');
}

[[nodiscard]] QRegularExpression compile(bool formatted)
{
    QRegularExpression pattern(inlineAlternatives(formatted), QRegularExpression::CaseInsensitiveOption);
    pattern.optimize();
    return pattern;
}

} // namespace

QString patternWhiteSpaceClass()
{
    return QStringLiteral("\\t-\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}"
                          "\\x{3000}\\x{FEFF}");
}

QString markupPatternSource(bool formatted)
{
    return inlineAlternatives(formatted);
}

const QRegularExpression& markupPattern(bool formatted)
{
    static const QRegularExpression withMarkers = compile(true);
    static const QRegularExpression linksOnly = compile(false);
    return formatted ? withMarkers : linksOnly;
}

QString withInertBrackets(QStringView text)
{
    QString subject = text.toString();
    if (!text.contains(u'[')) {
        return subject;
    }
    // From the right: the first "]" and the first ")" at or after each place.
    const qsizetype n = text.size();
    std::vector<qsizetype> nextClose(static_cast<std::size_t>(n) + 1, -1);
    std::vector<qsizetype> nextParen(static_cast<std::size_t>(n) + 1, -1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const auto at = static_cast<std::size_t>(i);
        nextClose[at] = text[i] == u']' ? i : nextClose[at + 1];
        nextParen[at] = text[i] == u')' ? i : nextParen[at + 1];
    }
    for (qsizetype p = 0; p < n; ++p) {
        if (text[p] != u'[') {
            continue;
        }
        // "[" label "](" target ")": the label runs to the first "]", the
        // target to the first ")" after "](", and neither may be empty.
        const qsizetype close = nextClose[static_cast<std::size_t>(p + 1)];
        bool opens = close > p + 1 && close + 2 < n && text[close + 1] == u'(';
        if (opens) {
            const qsizetype paren = nextParen[static_cast<std::size_t>(close + 2)];
            opens = paren > close + 2;
        }
        if (!opens) {
            subject[p] = QChar(0x0001);
        }
    }
    return subject;
}

} // namespace vesk::text
