#include "core/challenges/creator_challenge_material_url.h"

#include "core/challenges/challenge_readers.h"
#include "core/util/url_utils.h"

#include <QUrl>
#include <QUrlQuery>

namespace vesk {

namespace {

struct Link {
    QString host;
    QStringList segments;
    QStringList lower;
    QUrl uri;
};

[[nodiscard]] bool acceptsInstagram(const Link& l)
{
    static const QStringList kFirst = {QStringLiteral("p"), QStringLiteral("reel"), QStringLiteral("reels"),
                                       QStringLiteral("tv")};
    return l.segments.size() >= 2 && kFirst.contains(l.lower.first());
}

[[nodiscard]] bool acceptsTikTok(const Link& l)
{
    const qsizetype video = l.lower.indexOf(QStringLiteral("video"));
    if (video >= 0 && video + 1 < l.lower.size()) {
        return true;
    }
    return l.segments.size() >= 2 && l.lower.first() == QLatin1String("t");
}

[[nodiscard]] bool acceptsTelegram(const Link& l)
{
    return l.segments.size() >= 2 && challenges::parseChallengeInteger(l.segments.last()).has_value();
}

[[nodiscard]] bool acceptsVk(const Link& l)
{
    return !l.segments.isEmpty() && l.lower.first().startsWith(QLatin1String("wall"))
        && l.lower.first().contains(QLatin1Char('_'));
}

[[nodiscard]] bool acceptsYouTube(const Link& l, const CreatorChallengeSettings& settings)
{
    if (l.host == settings.youtubeShortLinkHost && !l.segments.isEmpty()) {
        return true;
    }
    if (!l.lower.isEmpty() && l.lower.first() == QLatin1String("watch")) {
        const QUrlQuery query(l.uri);
        if (query.hasQueryItem(QStringLiteral("v"))
            && !query.queryItemValue(QStringLiteral("v"), QUrl::FullyDecoded).trimmed().isEmpty()) {
            return true;
        }
    }
    return l.segments.size() >= 2
        && (l.lower.first() == QLatin1String("shorts") || l.lower.first() == QLatin1String("live"));
}

[[nodiscard]] bool acceptsTwitch(const Link& l, const CreatorChallengeSettings& settings)
{
    if (l.host == settings.twitchClipsHost && !l.segments.isEmpty()) {
        return true;
    }
    if (l.segments.size() >= 2
        && (l.lower.first() == QLatin1String("videos") || l.lower.first() == QLatin1String("clip"))) {
        return true;
    }
    return l.segments.size() >= 3 && l.lower[1] == QLatin1String("clip");
}

} // namespace

std::optional<QString> validateCreatorChallengeMaterialUrl(QStringView link, const CreatorChallengePlatform& platform,
                                                           const CreatorChallengeSettings& settings)
{
    const QString secureLink = QStringLiteral("Нужна полная защищённая ссылка HTTPS");
    const QStringView trimmed = link.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("Вставьте URL опубликованного материала");
    }
    const auto uri = url::parseStrict(trimmed);
    if (!uri) {
        return secureLink;
    }
    const int port = uri->port();
    if (uri->scheme().toLower() != QLatin1String("https") || url::hostAce(*uri).isEmpty()
        || !uri->userInfo().isEmpty() || (port != -1 && port != 443)) {
        return secureLink;
    }
    Link l;
    l.uri = *uri;
    l.host = url::hostAce(*uri);
    if (l.host.startsWith(QLatin1String("www."))) {
        l.host.remove(0, 4);
    }
    if (!platform.acceptedHosts().contains(l.host)) {
        return QStringLiteral("Ссылка должна вести на ") + platform.label();
    }
    const QStringList raw = uri->path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString& segment : raw) {
        const QString decoded = QUrl::fromPercentEncoding(segment.toUtf8());
        if (!decoded.isEmpty()) {
            l.segments.append(decoded);
            l.lower.append(decoded.toLower());
        }
    }
    const QString& id = platform.platformId();
    bool accepted = false;
    if (id == QLatin1String("instagram")) {
        accepted = acceptsInstagram(l);
    } else if (id == QLatin1String("tiktok")) {
        accepted = acceptsTikTok(l);
    } else if (id == QLatin1String("telegram")) {
        accepted = acceptsTelegram(l);
    } else if (id == QLatin1String("vk")) {
        accepted = acceptsVk(l);
    } else if (id == QLatin1String("youtube")) {
        accepted = acceptsYouTube(l, settings);
    } else if (id == QLatin1String("twitch")) {
        accepted = acceptsTwitch(l, settings);
    }
    if (accepted) {
        return std::nullopt;
    }
    return platform.format() == QLatin1String("video") ? QStringLiteral("Укажите ссылку на конкретное видео")
                                                       : QStringLiteral("Укажите ссылку на конкретный пост");
}

} // namespace vesk
