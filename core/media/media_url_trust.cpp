#include "core/media/media_url_trust.h"

#include "core/media/content_media_routes.h"
#include "core/media/percent_decoding.h"
#include "core/util/url_utils.h"

namespace vesk {

namespace {

[[nodiscard]] bool isUnsafeSegmentText(QStringView text)
{
    return text.isEmpty() || text == u"." || text == u".." || text.contains(u'/') || text.contains(u'\\');
}

// The path's segments after its leading "/", as written.
[[nodiscard]] QStringList pathSegments(const QString& path)
{
    QString rest = path;
    if (rest.startsWith(QLatin1Char('/'))) {
        rest.remove(0, 1);
    }
    return rest.split(QLatin1Char('/'));
}

[[nodiscard]] bool hasUserInfo(const QUrl& uri)
{
    // "https://@host/" leaves QUrl's user info empty; refuse the "@" as well.
    return !uri.userInfo().isEmpty() || uri.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

[[nodiscard]] bool isContentMediaPath(const QUrl& uri)
{
    // The decoded form too: the server would route "%63ontent-media" there.
    static const QLatin1String kPrefix("/api/content-media/");
    return uri.path(QUrl::FullyEncoded).startsWith(kPrefix) || uri.path(QUrl::FullyDecoded).startsWith(kPrefix);
}

// "messages" followed by exactly "attachments", an id, "blob" or "groups",
// "attachments", an id, "blob"; segments in lower case, empty ones dropped.
[[nodiscard]] bool holdsAttachmentBlobPath(const QString& path)
{
    QStringList segments;
    const QStringList raw = path.toLower().split(QLatin1Char('/'));
    for (const QString& segment : raw) {
        if (!segment.isEmpty()) {
            segments.append(segment);
        }
    }
    const qsizetype n = segments.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (segments[i] != QLatin1String("messages")) {
            continue;
        }
        const qsizetype rest = n - i - 1;
        if (rest == 3 && segments[i + 1] == QLatin1String("attachments") && segments[i + 3] == QLatin1String("blob")) {
            return true;
        }
        if (rest == 4 && segments[i + 1] == QLatin1String("groups") && segments[i + 2] == QLatin1String("attachments")
            && segments[i + 4] == QLatin1String("blob")) {
            return true;
        }
    }
    return false;
}

} // namespace

bool unsafeSharedS3Segment(QStringView segment)
{
    QString text = segment.toString();
    for (int pass = 0; pass < 3; ++pass) {
        if (isUnsafeSegmentText(text)) {
            return true;
        }
        const auto decoded = percentDecodeUtf8(text);
        if (!decoded) {
            return true;
        }
        if (*decoded == text) {
            return false;
        }
        text = *decoded;
    }
    return isUnsafeSegmentText(text) || text.contains(u'%');
}

bool isTrustedSharedS3Path(const QUrl& uri, const MediaHostSettings& hosts)
{
    const QString path = uri.path(QUrl::FullyEncoded);
    if (path.contains(QLatin1String("//")) || path.contains(QLatin1Char('\\'))) {
        return false;
    }
    const QString text = uri.toString(QUrl::FullyEncoded);
    if (text.contains(QLatin1String("%2f"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("%5c"), Qt::CaseInsensitive)) {
        return false;
    }
    const QStringList segments = pathSegments(path);
    if (segments.size() < 2) {
        return false;
    }
    for (const QString& segment : segments) {
        if (unsafeSharedS3Segment(segment)) {
            return false;
        }
    }
    return hosts.trustedS3MediaBuckets.contains(segments.front());
}

bool isProtectedChatAttachmentUri(const QUrl& uri)
{
    return holdsAttachmentBlobPath(uri.path(QUrl::FullyEncoded));
}

bool isProtectedChatAttachmentUrl(QStringView text)
{
    const auto parsed = url::parseStrict(text.trimmed());
    return parsed && isProtectedChatAttachmentUri(*parsed);
}

bool isTrustedRemoteMediaUri(const QUrl& uri, const MediaHostSettings& hosts)
{
    if (!uri.isValid() || isContentMediaPath(uri) || isScopedContentMediaUri(uri, std::nullopt, hosts)) {
        return false;
    }
    const QString host = comparableHost(uri);
    if (host.isEmpty() || hasUserInfo(uri)) {
        return false;
    }
    if (uri.scheme().toLower() != QLatin1String("https")) {
        return false;
    }
    if (uri.port() != -1 && uri.port() != 443) {
        return false;
    }
    // Decoded too, so an escaped attachment path cannot pass as public media.
    const bool attachment =
        isProtectedChatAttachmentUri(uri) || holdsAttachmentBlobPath(uri.path(QUrl::FullyDecoded));
    if (attachment
        && ((!hosts.apiBaseOverrideHost.isEmpty() && host == hosts.apiBaseOverrideHost)
            || hosts.firstPartyHosts.contains(host))) {
        return false;
    }
    if (host == hosts.sharedObjectStorageHost) {
        return isTrustedSharedS3Path(uri, hosts);
    }
    if (!hosts.apiBaseOverrideHost.isEmpty() && host == hosts.apiBaseOverrideHost) {
        return true;
    }
    return hosts.trustedRemoteMediaHosts.contains(host);
}

bool isTrustedRemoteMediaUrl(QStringView text, const MediaHostSettings& hosts)
{
    const auto parsed = url::parseStrict(text.trimmed());
    return parsed && isTrustedRemoteMediaUri(*parsed, hosts);
}

bool allowsPersistentMediaCaching(const std::optional<QStringList>& cacheControlValues)
{
    if (!cacheControlValues) {
        return true;
    }
    for (const QString& value : *cacheControlValues) {
        const QStringList directives = value.split(QLatin1Char(','));
        for (const QString& directive : directives) {
            const QString trimmed = directive.trimmed().toLower();
            const QString name = trimmed.section(QLatin1Char('='), 0, 0);
            if (name == QLatin1String("no-store") || name == QLatin1String("private")) {
                return false;
            }
        }
    }
    return true;
}

bool isTrustedRemoteMediaRedirect(const QUrl& requested, QStringView location, const MediaHostSettings& hosts)
{
    const QStringView trimmed = location.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    const auto parsed = url::parseStrict(trimmed);
    if (!parsed) {
        return false;
    }
    const QUrl target = requested.resolved(*parsed);
    return target.isValid() && isTrustedRemoteMediaUri(target, hosts);
}

std::optional<QUrl> alternatePublicMediaUri(const QUrl& uri, const MediaHostSettings& hosts)
{
    if (!isTrustedRemoteMediaUri(uri, hosts) || uri.hasQuery() || uri.hasFragment()
        || uri.toString(QUrl::FullyEncoded).contains(QLatin1Char('%'))) {
        return std::nullopt;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    for (const QString& segment : pathSegments(path)) {
        if (unsafeSharedS3Segment(segment)) {
            return std::nullopt;
        }
    }
    static const QLatin1String kPublicPrefix("/api/media/public/");
    const QString host = comparableHost(uri);
    if (hosts.mirroredMediaHosts.contains(host)) {
        const QString mirrored = path.startsWith(QLatin1String("/media/"))
            ? QStringLiteral("/api") + path
            : QStringLiteral("/api/media/public") + path;
        if (!mirrored.startsWith(kPublicPrefix)) {
            return std::nullopt;
        }
        QUrl out;
        out.setScheme(QStringLiteral("https"));
        out.setHost(hosts.webDomain);
        out.setPath(mirrored, QUrl::StrictMode);
        return out;
    }
    if (!path.startsWith(kPublicPrefix)) {
        return std::nullopt;
    }
    QString mirrorHost;
    if (host == hosts.webDomain) {
        mirrorHost = hosts.makerDomain;
    } else if (host == hosts.makerDomain) {
        mirrorHost = hosts.webDomain;
    } else {
        return std::nullopt;
    }
    QUrl out = uri;
    out.setHost(mirrorHost);
    return out;
}

} // namespace vesk
