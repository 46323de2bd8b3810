#include "core/media/content_media_routes.h"

#include "core/util/errors.h"
#include "core/util/text_checks.h"
#include "core/util/url_utils.h"

#include <QRegularExpression>

#include <cmath>

namespace vesk {

namespace {

#define VESK_UUID "[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"
#define VESK_N "[1-9][0-9]*"
#define VESK_IVP "(?:image|video|poster)"

// Compiled once, on first use; each must match the whole path.
struct RoutePatterns {
    QRegularExpression groupAvatar = anchoredRegex(u"/api/group-chats/" VESK_UUID "/avatar/");
    QRegularExpression postImage = anchoredRegex(u"/api/content-media/posts/" VESK_UUID "/media/" VESK_UUID "/image/");
    QRegularExpression versionedShort = anchoredRegex(u"/api/content-media/shorts/" VESK_UUID "/(?:video|poster)/");
    QRegularExpression content = anchoredRegex(
        u"/api/content-media/(?:"
        "users/" VESK_N "/avatar/"
        "|vesks/" VESK_UUID "/avatar/"
        "|posts/" VESK_UUID "/media/" VESK_UUID "/" VESK_IVP "/"
        "|profile-photos/" VESK_N "/" VESK_UUID "/" VESK_IVP "/"
        "|stories/" VESK_UUID "/" VESK_IVP "/"
        "|highlights/" VESK_UUID "/cover/"
        "|shorts/" VESK_UUID "/(?:video|poster)/"
        "|(?:posts|shorts)/" VESK_UUID "/comments/" VESK_UUID "/image/"
        "|(?:post-reposts|short-reposts)/" VESK_N "/comments/" VESK_UUID "/image/"
        "|channel-posts/" VESK_UUID "/image/"
        "|drops/" VESK_UUID "/(?:cover|video)/"
        "|suggestions/" VESK_UUID "/media/" VESK_UUID "/"
        "|shorts/" VESK_UUID "/transcoded/(?:[0-9a-f]{32}/)?"
        "(?:(?:mobile_low|mobile_480|feed_hd|mobile_sd|source_copy)\\.mp4"
        "|hls/(?:playlist|master|mobile_low|mobile_480|mobile_sd|feed_hd|source_copy)\\.m3u8"
        "|hls/segment_[0-9]{5}\\.ts)"
        ")");
    QRegularExpression hex20 = anchoredRegex(u"[0-9a-f]{20}");
    QRegularExpression hex32 = anchoredRegex(u"[0-9a-f]{32}");
    QRegularExpression hex64 = anchoredRegex(u"[0-9a-f]{64}");
};

#undef VESK_UUID
#undef VESK_N
#undef VESK_IVP

[[nodiscard]] const RoutePatterns& patterns()
{
    static const RoutePatterns compiled;
    return compiled;
}

[[nodiscard]] QString encodedPath(const QUrl& uri)
{
    return uri.path(QUrl::FullyEncoded);
}

struct QueryItem {
    QString key;
    QString value;
};

[[nodiscard]] std::vector<QueryItem> queryItems(const QUrl& uri)
{
    std::vector<QueryItem> items;
    const QString query = uri.query(QUrl::FullyEncoded);
    const QStringList parts = query.split(QLatin1Char('&'));
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) {
            items.push_back({part, QString()});
        } else {
            items.push_back({part.left(eq), part.mid(eq + 1)});
        }
    }
    return items;
}

[[nodiscard]] bool scopedHostMatchesBase(const QUrl& uri, const QUrl& base)
{
    return uri.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && comparableHost(uri) == comparableHost(base) && !comparableHost(uri).isEmpty()
        && url::effectivePort(uri) == url::effectivePort(base);
}

} // namespace

const QStringList& contentMediaRenditions()
{
    static const QStringList names = {
        QStringLiteral("thumb_256"), QStringLiteral("thumb_640"), QStringLiteral("avatar_128"),
        QStringLiteral("avatar_256"), QStringLiteral("avatar_512"), QStringLiteral("display"),
        QStringLiteral("full"), QStringLiteral("manifest"), QStringLiteral("mobile_low"),
        QStringLiteral("mobile_480"), QStringLiteral("mobile_sd"), QStringLiteral("feed_hd"),
        QStringLiteral("master"), QStringLiteral("hls_mobile_low"), QStringLiteral("hls_mobile_480"),
        QStringLiteral("hls_mobile_sd"), QStringLiteral("hls_feed_hd"),
    };
    return names;
}

bool matchesContentPath(QStringView path)
{
    return fullMatch(patterns().content, path);
}

bool matchesGroupAvatarPath(QStringView path)
{
    return fullMatch(patterns().groupAvatar, path);
}

bool matchesPostImagePath(QStringView path)
{
    return fullMatch(patterns().postImage, path);
}

bool matchesVersionedShortPath(QStringView path)
{
    return fullMatch(patterns().versionedShort, path);
}

bool validRenditionQuery(const QUrl& uri)
{
    if (!uri.hasQuery()) {
        return true;
    }
    if (uri.query(QUrl::FullyEncoded).isEmpty()) {
        return false;
    }
    const auto items = queryItems(uri);
    if (items.size() > 3) {
        return false;
    }
    const QString* rendition = nullptr;
    const QString* generation = nullptr;
    const QString* source = nullptr;
    const QString* version = nullptr;
    for (const QueryItem& item : items) {
        const QString** slot = nullptr;
        if (item.key == QLatin1String("rendition")) {
            slot = &rendition;
        } else if (item.key == QLatin1String("generation")) {
            slot = &generation;
        } else if (item.key == QLatin1String("source")) {
            slot = &source;
        } else if (item.key == QLatin1String("v")) {
            slot = &version;
        } else {
            return false;
        }
        if (*slot != nullptr) {
            return false; // a repeated key
        }
        *slot = &item.value;
    }
    const RoutePatterns& p = patterns();
    if (version && (!matchesVersionedShortPath(encodedPath(uri)) || !fullMatch(p.hex20, *version))) {
        return false;
    }
    if (rendition && !contentMediaRenditions().contains(*rendition)) {
        return false;
    }
    if (generation
        && (!rendition || *rendition == QLatin1String("manifest") || !fullMatch(p.hex32, *generation))) {
        return false;
    }
    if (source && !fullMatch(p.hex64, *source)) {
        return false;
    }
    if (!rendition && !version && !source) {
        return false;
    }
    return true;
}

bool isScopedContentMediaUri(const QUrl& uri, const std::optional<QUrl>& apiBaseUri, const MediaHostSettings& hosts)
{
    if (!uri.isValid() || !uri.userInfo().isEmpty() || uri.hasFragment() || !validRenditionQuery(uri)
        || uri.toString(QUrl::FullyEncoded).contains(QLatin1Char('%'))) {
        return false;
    }
    const QString path = encodedPath(uri);
    if (!matchesContentPath(path) && !matchesGroupAvatarPath(path)) {
        return false;
    }
    const std::optional<QUrl>& base = apiBaseUri ? apiBaseUri : hosts.apiBaseOverride;
    const bool https = uri.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (base && scopedHostMatchesBase(uri, *base)) {
        return https;
    }
    return https && url::effectivePort(uri) == 443 && hosts.firstPartyHosts.contains(comparableHost(uri));
}

bool isScopedContentMediaUrl(QStringView text, const MediaHostSettings& hosts)
{
    if (text.contains(u'%')) {
        return false;
    }
    const auto parsed = url::parseStrict(text.trimmed());
    return parsed && isScopedContentMediaUri(*parsed, std::nullopt, hosts);
}

bool isScopedPostOriginalImage(const QUrl& uri, const MediaHostSettings& hosts)
{
    if (!matchesPostImagePath(encodedPath(uri))) {
        return false;
    }
    if (uri.hasQuery()) {
        for (const QueryItem& item : queryItems(uri)) {
            if (item.key == QLatin1String("rendition")) {
                return false;
            }
        }
    }
    return isScopedContentMediaUri(uri, std::nullopt, hosts);
}

QUrl scopedContentMediaTarget(const QUrl& uri, const QUrl& apiBase, const MediaHostSettings& hosts)
{
    const QUrl absolute = uri.authority().isEmpty() && uri.scheme().isEmpty() ? apiBase.resolved(uri) : uri;
    if (!isScopedContentMediaUri(absolute, apiBase, hosts)) {
        throw FormatError(QStringLiteral("Untrusted content media route"));
    }
    QUrl target;
    target.setScheme(apiBase.scheme());
    target.setHost(apiBase.host(QUrl::FullyEncoded));
    target.setPort(apiBase.port());
    target.setPath(absolute.path(QUrl::FullyEncoded), QUrl::TolerantMode);
    if (absolute.hasQuery()) {
        target.setQuery(absolute.query(QUrl::FullyEncoded), QUrl::TolerantMode);
    }
    return url::withoutDefaultPort(target);
}

QString imageRenditionSource(const QString& source, const ImageRenditionRequest& request,
                             const MediaHostSettings& hosts)
{
    const auto parsed = url::parseStrict(source);
    if (!parsed || !isScopedContentMediaUri(*parsed, std::nullopt, hosts)) {
        return source;
    }
    const QUrl& uri = *parsed;
    const QString path = encodedPath(uri);
    static const QStringList kImageEnds = {QStringLiteral("/image/"), QStringLiteral("/poster/"),
                                           QStringLiteral("/cover/"), QStringLiteral("/avatar/")};
    bool imageLike = false;
    for (const QString& end : kImageEnds) {
        imageLike = imageLike || path.endsWith(end);
    }
    if (!imageLike) {
        return source;
    }
    if (request.original) {
        return uri.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    }
    if (isScopedPostOriginalImage(uri, hosts)) {
        return source;
    }
    QString keptQuery;
    if (uri.hasQuery()) {
        const auto items = queryItems(uri);
        if (items.size() != 1 || items.front().key != QLatin1String("v")) {
            return source;
        }
        keptQuery = uri.query(QUrl::FullyEncoded) + QLatin1Char('&');
    }
    QString rendition;
    if (path.endsWith(QLatin1String("/avatar/"))) {
        rendition = request.width && *request.width > 85 ? QStringLiteral("avatar_512") : QStringLiteral("avatar_256");
    } else if (request.cacheWidth) {
        rendition = *request.cacheWidth > 256 ? QStringLiteral("thumb_640") : QStringLiteral("thumb_256");
    } else if (!request.width || std::isnan(*request.width) || *request.width > 160) {
        rendition = QStringLiteral("display");
    } else {
        rendition = QStringLiteral("thumb_640");
    }
    QUrl out = uri;
    out.setQuery(keptQuery + QStringLiteral("rendition=") + rendition, QUrl::StrictMode);
    return out.toString(QUrl::FullyEncoded);
}

} // namespace vesk
