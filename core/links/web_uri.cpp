#include "core/links/web_uri.h"

#include <QRegularExpression>

#include <algorithm>

namespace vesk::links {

std::optional<WebUri> WebUri::split(QStringView text)
{
    static const QRegularExpression schemePattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9+.-]*")),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !schemePattern.match(text.left(colon)).hasMatch()) {
        return std::nullopt;
    }
    if (!text.mid(colon + 1).startsWith(QLatin1String("//"))) {
        return std::nullopt;
    }
    WebUri out;
    out.scheme = text.left(colon).toString().toLower();
    const QStringView afterSlashes = text.mid(colon + 3);
    qsizetype end = 0;
    while (end < afterSlashes.size()) {
        const QChar c = afterSlashes[end];
        if (c == u'/' || c == u'?' || c == u'#') {
            break;
        }
        ++end;
    }
    QStringView authority = afterSlashes.left(end);
    out.rest = afterSlashes.mid(end).toString();
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        out.hasUserInfo = true;
        authority = authority.mid(at + 1);
    }
    QStringView portText;
    bool hasPort = false;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0) {
            return std::nullopt;
        }
        out.host = authority.left(close + 1).toString();
        const QStringView after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':'))) {
                return std::nullopt;
            }
            hasPort = true;
            portText = after.mid(1);
        }
    } else {
        const qsizetype portColon = authority.lastIndexOf(QLatin1Char(':'));
        if (portColon >= 0) {
            hasPort = true;
            portText = authority.mid(portColon + 1);
            authority = authority.left(portColon);
        }
        out.host = authority.toString();
    }
    if (hasPort) {
        // An empty or odd port is refused rather than guessed at.
        bool ok = false;
        const int port = portText.toInt(&ok);
        const bool digitsOnly = !portText.isEmpty() && std::all_of(portText.begin(), portText.end(), [](QChar c) {
            return c >= u'0' && c <= u'9';
        });
        if (!ok || !digitsOnly || port > 65535) {
            return std::nullopt;
        }
        out.port = port;
    }
    return out;
}

} // namespace vesk::links
