#include "core/links/web_links.h"

#include "core/links/punycode.h"
#include "core/links/web_uri.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <array>
#include <utility>

namespace vesk::links {

namespace {

constexpr std::array<std::pair<char32_t, char32_t>, 12> kAllowedRanges{{
    {0x00C0, 0x02AF}, {0x0300, 0x036F}, {0x0370, 0x052F}, {0x0590, 0x06FF},
    {0x0750, 0x077F}, {0x0900, 0x0E7F}, {0x1100, 0x11FF}, {0x3040, 0x30FF},
    {0x3130, 0x318F}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7AF},
}};

[[nodiscard]] bool hasWhiteSpace(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

[[nodiscard]] bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Browsers read a host whose last label is a number ("1", "0x7f", "0x") as
// IPv4 in one of its short or octal-hex forms.
[[nodiscard]] bool looksNumericToBrowsers(QStringView host)
{
    const qsizetype dot = host.lastIndexOf(QLatin1Char('.'));
    const QStringView last = dot < 0 ? host : host.mid(dot + 1);
    if (allDigits(last)) {
        return true;
    }
    if (last.size() >= 2 && last[0] == u'0' && (last[1] == u'x' || last[1] == u'X')) {
        return std::all_of(last.begin() + 2, last.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        });
    }
    return false;
}

[[nodiscard]] bool isIpHost(QStringView host)
{
    if (host.startsWith(QLatin1Char('[')) || host.contains(QLatin1Char(':'))) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host.toString()) || looksNumericToBrowsers(host);
}

[[nodiscard]] bool isLocalName(QStringView host)
{
    return host == u"localhost" || host.endsWith(u".localhost") || host.endsWith(u".local")
           || host.endsWith(u".internal");
}

[[nodiscard]] bool safeParts(const WebUri& uri)
{
    const std::optional<QString> host = decodedWebHost(uri.host);
    if (!host || host->isEmpty() || uri.hasUserInfo) {
        return false;
    }
    if (uri.scheme != u"http" && uri.scheme != u"https") {
        return false;
    }
    if (uri.port != -1 && uri.port != (uri.scheme == u"https" ? 443 : 80)) {
        return false;
    }
    if (isLocalName(*host) || isIpHost(*host)) {
        return false;
    }
    return asciiDomainHost(*host).has_value();
}

// Path, query and fragment with every non-ASCII character in UTF-8
// percent-escapes, so the URL handed on is ASCII only.
[[nodiscard]] QString asciiRest(const QString& rest)
{
    QString out;
    out.reserve(rest.size());
    for (const QChar c : rest) {
        if (c.unicode() < 0x80) {
            out += c;
        }
    }
    if (out.size() == rest.size()) {
        return rest;
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(rest, QByteArrayLiteral("!$&'()*+,;=:@/?#[]%~")));
}

[[nodiscard]] bool isMailLocalPart(QStringView local)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._%+\\-]+")));
    return local.size() >= 1 && local.size() <= 64 && !local.startsWith(QLatin1Char('.'))
           && !local.endsWith(QLatin1Char('.')) && !local.contains(QLatin1String(".."))
           && pattern.match(local).hasMatch();
}

[[nodiscard]] std::optional<QString> normalizeMailAddress(QStringView candidate)
{
    if (candidate.size() > 254) {
        return std::nullopt;
    }
    for (const QChar c : candidate) {
        const char16_t u = c.unicode();
        if (c.isSpace() || u <= 0x1F || u == 0x7F || u == u':' || u == u'/' || u == u'?' || u == u'#' || u == u'<'
            || u == u'>') {
            return std::nullopt;
        }
    }
    const QList<QStringView> parts = candidate.split(QLatin1Char('@'));
    if (parts.size() != 2 || !isMailLocalPart(parts[0])) {
        return std::nullopt;
    }
    const std::optional<QString> domain = asciiDomainHost(parts[1]);
    if (!domain) {
        return std::nullopt;
    }
    QString local = parts[0].toString();
    local.replace(QLatin1Char('%'), QLatin1String("%25"));
    return QStringLiteral("mailto:") + local + QLatin1Char('@') + *domain;
}

} // namespace

QString stripContentLinkPunctuation(QStringView text)
{
    static const QString leading = QStringLiteral("([{<\"'\u00AB");
    static const QString trailing = QStringLiteral("\"'\u00BB>,.!?;:");
    QStringView s = text.trimmed();
    while (!s.isEmpty() && leading.contains(s.front())) {
        s = s.mid(1);
    }
    while (!s.isEmpty() && trailing.contains(s.back())) {
        s.chop(1);
    }
    while (!s.isEmpty()) {
        const QChar close = s.back();
        QChar open;
        if (close == u')') {
            open = u'(';
        } else if (close == u']') {
            open = u'[';
        } else if (close == u'}') {
            open = u'{';
        } else {
            break;
        }
        if (s.count(open) < s.count(close)) {
            s.chop(1);
        } else {
            break;
        }
    }
    return s.toString();
}

std::optional<QString> decodedWebHost(QStringView host)
{
    QString out = host.toString();
    if (out.contains(QLatin1Char('%'))) {
        const auto isHex = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        };
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i] == u'%' && (i + 2 >= out.size() || !isHex(out[i + 1]) || !isHex(out[i + 2]))) {
                return std::nullopt;
            }
        }
        auto toUtf16 = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = toUtf16(QByteArray::fromPercentEncoding(out.toUtf8()));
        if (toUtf16.hasError()) {
            return std::nullopt;
        }
        out = decoded;
    }
    out = out.toLower();
    if (out.endsWith(QLatin1Char('.'))) {
        out.chop(1);
    }
    return out;
}

bool isDomainHost(QStringView host)
{
    if (!host.contains(QLatin1Char('.')) || host.size() > 253) {
        return false;
    }
    const QList<QStringView> labels = host.split(QLatin1Char('.'));
    if (labels.size() < 2) {
        return false;
    }
    for (const QStringView label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith(QLatin1Char('-'))
            || label.endsWith(QLatin1Char('-'))) {
            return false;
        }
        for (const QChar c : label) {
            const char16_t u = c.unicode();
            const bool ascii = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                               || u == u'-';
            if (!ascii && u < 0x80) {
                return false;
            }
        }
    }
    const QStringView last = labels.back();
    return last.size() >= 2 && !allDigits(last);
}

QString punycodeLabel(QStringView label)
{
    const std::optional<QString> encoded = punycodeEncode(label.toString().toLower());
    return encoded ? QStringLiteral("xn--") + *encoded : QString();
}

bool isAllowedUnicodeDomainRune(char32_t codePoint)
{
    return std::any_of(kAllowedRanges.begin(), kAllowedRanges.end(), [codePoint](const auto& range) {
        return codePoint >= range.first && codePoint <= range.second;
    });
}

std::optional<QString> asciiDomainHost(QStringView host)
{
    const std::optional<QString> decoded = decodedWebHost(host);
    if (!decoded || decoded->isEmpty()) {
        return std::nullopt;
    }
    QStringList labels = decoded->split(QLatin1Char('.'));
    for (QString& label : labels) {
        bool unicode = false;
        for (const char32_t cp : label.toUcs4()) {
            if (cp >= 0x80) {
                if (!isAllowedUnicodeDomainRune(cp)) {
                    return std::nullopt;
                }
                unicode = true;
            }
        }
        if (unicode) {
            label = punycodeLabel(label);
            if (label.isEmpty()) {
                return std::nullopt;
            }
        }
    }
    const QString joined = labels.join(QLatin1Char('.'));
    if (!isDomainHost(joined)) {
        return std::nullopt;
    }
    return joined;
}

bool isSafeExternalWebUri(QStringView uri)
{
    const std::optional<WebUri> parts = WebUri::split(uri);
    return parts && safeParts(*parts);
}

std::optional<QString> normalizeExternalWebUrl(QStringView text)
{
    static const QRegularExpression schemeColon(QStringLiteral("^[a-z][a-z0-9+.-]*:"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString s = stripContentLinkPunctuation(text);
    if (s.isEmpty() || hasWhiteSpace(s)) {
        return std::nullopt;
    }
    if (s.startsWith(QLatin1String("//"))) {
        s.prepend(QLatin1String("https:"));
    } else if (!schemeColon.match(s).hasMatch()) {
        s.prepend(QLatin1String("https://"));
    }
    const std::optional<WebUri> parts = WebUri::split(s);
    if (!parts || !safeParts(*parts)) {
        return std::nullopt;
    }
    const std::optional<QString> host = asciiDomainHost(*decodedWebHost(parts->host));
    if (!host) {
        return std::nullopt;
    }
    const QString out = parts->scheme + QLatin1String("://") + *host + asciiRest(parts->rest);
    // The rest must still be a valid URI reference ("%zz" and the like fail).
    if (!QUrl(out, QUrl::StrictMode).isValid()) {
        return std::nullopt;
    }
    return out;
}

std::optional<QString> normalizeExternalContentLink(QStringView text)
{
    static const QRegularExpression webScheme(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption);
    const QString s = stripContentLinkPunctuation(text);
    const QStringView candidate = s.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                                      ? QStringView(s).mid(7)
                                      : QStringView(s);
    if (candidate.contains(QLatin1Char('@')) && !webScheme.match(s).hasMatch()) {
        return normalizeMailAddress(candidate);
    }
    return normalizeExternalWebUrl(s);
}

} // namespace vesk::links
