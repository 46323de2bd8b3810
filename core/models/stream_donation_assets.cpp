#include "core/models/stream_donation_assets.h"

#include "core/config/build_settings.h"
#include "core/media/percent_decoding.h"
#include "core/models/json_readers.h"
#include "core/util/url_utils.h"

#include <QUrl>

namespace vesk {

namespace {

// Percent-decoded non-empty path segments; false when a segment does not
// decode, so nothing ambiguous is judged.
[[nodiscard]] bool decodedSegments(const QUrl& uri, QStringList& out)
{
    const QStringList raw = uri.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    for (const QString& segment : raw) {
        if (segment.isEmpty()) {
            continue;
        }
        const auto decoded = percentDecodeUtf8(segment);
        if (!decoded) {
            return false;
        }
        if (!decoded->isEmpty()) {
            out.append(*decoded);
        }
    }
    return true;
}

[[nodiscard]] bool isDonationAssetPath(const QStringList& segments)
{
    QStringList s = segments;
    if (!s.isEmpty() && s.first() == QLatin1String("api")) {
        s.removeFirst();
    }
    return s.size() == 6 && s[0] == QLatin1String("live") && s[1] == QLatin1String("streams")
        && safeOpaqueIdentifier(s[2]) && s[3] == QLatin1String("donation-events") && s[4] == QLatin1String("assets")
        && safeOpaqueIdentifier(s[5]);
}

[[nodiscard]] bool isDonationAssetHost(const QString& host, const config::BuildSettings& settings)
{
    for (const QString& domain : settings.donationAssetDomains()) {
        if (host == domain || host.endsWith(QLatin1Char('.') + domain)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool safeOpaqueIdentifier(QStringView text)
{
    if (text.isEmpty() || text.size() > 128 || text == u"." || text == u"..") {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u':' || u == u'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

QString streamDonationAssetUrl(const JsonValue& value)
{
    return streamDonationAssetUrl(value, config::activeBuildSettings());
}

QString streamDonationAssetUrl(const JsonValue& value, const config::BuildSettings& settings)
{
    const QString text = models::mediaUrl(value).trimmed();
    if (text.isEmpty()) {
        return QString();
    }
    const auto uri = url::parseStrict(text);
    if (!uri || !uri->userInfo().isEmpty() || uri->hasFragment()) {
        return QString();
    }
    QStringList segments;
    if (!decodedSegments(*uri, segments) || !isDonationAssetPath(segments)) {
        return QString();
    }
    if (!uri->query().isEmpty()) {
        return QString();
    }
    if (uri->authority().isEmpty()) {
        // A path on the API's own origin; "//" would name another host once
        // resolved.
        const bool rootRelative = text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
        return rootRelative && uri->scheme().isEmpty() ? text : QString();
    }
    if (uri->scheme().toLower() != QLatin1String("https")) {
        return QString();
    }
    const QString host = url::hostAce(*uri);
    return isDonationAssetHost(host, settings) ? text : QString();
}

} // namespace vesk
