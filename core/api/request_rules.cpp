#include "core/api/request_rules.h"

#include "core/api/routes/vesk_network_route.h"
#include "core/util/text_checks.h"

#include <QRegularExpression>

namespace vesk {

namespace {

constexpr QStringView kLowerUuid = u"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}";

bool matchesThreadCallPath(QStringView path)
{
    static const QRegularExpression pattern = anchoredRegex(
        QStringLiteral("/api/messages/(?:threads/(?:(?:dm|direct|thread)-)?|groups/)") + kLowerUuid.toString()
        + QStringLiteral("/calls/"));
    return fullMatch(pattern, path);
}

bool matchesCallMutationPath(QStringView path)
{
    static const QRegularExpression pattern = anchoredRegex(
        QStringLiteral("/api/messages/calls/(?:") + kLowerUuid.toString()
        + QStringLiteral("/decline/|bootstrap/(?:claim/|") + kLowerUuid.toString() + QStringLiteral("/action/))"));
    return fullMatch(pattern, path);
}

} // namespace

bool usesCallControlTransport(QStringView method, QStringView path)
{
    if (method == u"GET") {
        return path == u"/api/messages/calls/ice/" || matchesThreadCallPath(path);
    }
    if (path == u"/api/messages/calls/bootstrap/registration/") {
        return method == u"POST" || method == u"DELETE";
    }
    if (method != u"POST") {
        return false;
    }
    return matchesThreadCallPath(path) || matchesCallMutationPath(path);
}

QList<QPair<QByteArray, QByteArray>> livePlaybackCapabilityHeaders(QStringView method, const QUrl& uri,
                                                                  const QUrl& apiBase)
{
    if (uri.authority().isEmpty() || apiBase.authority().isEmpty() || urlOrigin(uri) != urlOrigin(apiBase)
        || !uri.userInfo().isEmpty() || uri.hasFragment()) {
        return {};
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    if (path.contains(u'%')) {
        return {};
    }
    QString basePath = apiBase.path(QUrl::FullyEncoded);
    if (basePath.endsWith(u'/')) {
        basePath.chop(1);
    }
    const QString prefix = basePath + QStringLiteral("/live/streams/");
    const QString escaped = QRegularExpression::escape(prefix);
    const QString anyUuid = QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    bool matched = false;
    if (method == u"GET") {
        matched = path == prefix || fullMatch(anchoredRegex(escaped + anyUuid + QStringLiteral("/")), path);
    } else if (method == u"POST") {
        matched = fullMatch(anchoredRegex(escaped + anyUuid + QStringLiteral("/playback-credential/")), path);
    }
    if (!matched) {
        return {};
    }
    return {{QByteArrayLiteral("X-Vesk-Playback-Capabilities"), QByteArrayLiteral("archive-hls-ts-v1")},
            {QByteArrayLiteral("X-Vesk-Client-Platform"), QByteArrayLiteral("windows")}};
}

bool isDonationEventsPath(QStringView method, QStringView path)
{
    static const QRegularExpression pattern
        = anchoredRegex(u"/api/live/streams/[0-9a-fA-F-]{36}/donation-events/");
    return method == u"GET" && fullMatch(pattern, path);
}

} // namespace vesk
