#include "core/models/short_ad_rules.h"

#include "core/config/build_settings.h"
#include "core/media/media_host_settings.h"
#include "core/media/media_url_trust.h"
#include "core/models/json_readers.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/text_checks.h"
#include "core/util/url_utils.h"
#include "core/util/uuid.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cstring>
#include <iterator>

namespace vesk {

namespace {

[[nodiscard]] QString normalisedWord(const JsonValue& value)
{
    if (value.isNull()) {
        return QString();
    }
    return models::textForm(value).trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

struct ShortAdHosts {
    QSet<QString> serviceHosts;
    QString defaultApiHost;
    QString storageHost;
};

[[nodiscard]] const ShortAdHosts& shortAdHosts()
{
    static const ShortAdHosts hosts = [] {
        const config::BuildSettings& settings = config::activeBuildSettings();
        const QStringList list = settings.shortAdServiceHosts();
        ShortAdHosts out;
        out.serviceHosts = QSet<QString>(list.begin(), list.end());
        out.defaultApiHost = settings.defaultApiHost();
        out.storageHost = settings.sharedObjectStorageHost.trimmed().toLower();
        return out;
    }();
    return hosts;
}

[[nodiscard]] bool isServiceHost(const QString& host)
{
    const ShortAdHosts& hosts = shortAdHosts();
    return !host.isEmpty() && (hosts.serviceHosts.contains(host) || host == hosts.defaultApiHost);
}

[[nodiscard]] QStringList nonEmptySegments(const QString& path)
{
    QStringList out;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (!part.isEmpty()) {
            out.append(part);
        }
    }
    return out;
}

[[nodiscard]] bool isOverlayKey(const QString& key)
{
    static const QRegularExpression pattern = anchoredRegex(u"[A-Za-z0-9_-]+");
    return fullMatch(pattern, key);
}

// The last four segments name the click endpoint of one overlay.
[[nodiscard]] bool endsWithClickEndpoint(const QStringList& segments)
{
    const qsizetype n = segments.size();
    if (n < 4) {
        return false;
    }
    return segments[n - 4] == QLatin1String("ads") && segments[n - 3] == QLatin1String("short-overlays")
        && isOverlayKey(segments[n - 2]) && segments[n - 1] == QLatin1String("click");
}

[[nodiscard]] bool hasUserInfo(const QUrl& uri)
{
    return !uri.userInfo().isEmpty() || uri.authority(QUrl::FullyEncoded).contains(QLatin1Char('@'));
}

[[nodiscard]] QString decodeQueryPart(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

} // namespace

std::optional<ShortAdSize> ShortAdSize::parse(const JsonValue& value)
{
    const QString word = normalisedWord(value);
    if (word == QLatin1String("small")) {
        return ShortAdSize(small);
    }
    if (word == QLatin1String("large")) {
        return ShortAdSize(large);
    }
    return std::nullopt;
}

std::optional<ShortAdSlot> ShortAdSlot::parse(const JsonValue& value)
{
    const QString word = normalisedWord(value);
    if (word == QLatin1String("bottom") || word == QLatin1String("bottom_center")
        || word == QLatin1String("large_bottom")) {
        return ShortAdSlot(bottom);
    }
    if (word == QLatin1String("bottom_left") || word == QLatin1String("small_bottom_left")) {
        return ShortAdSlot(bottomLeft);
    }
    if (word == QLatin1String("top_left") || word == QLatin1String("small_top_left")) {
        return ShortAdSlot(topLeft);
    }
    if (word == QLatin1String("top_center") || word == QLatin1String("small_top_center")) {
        return ShortAdSlot(topCenter);
    }
    return std::nullopt;
}

bool isAllowedShortAdPlacement(ShortAdSize size, ShortAdSlot slot) noexcept
{
    if (size == ShortAdSize::large) {
        return slot == ShortAdSlot::bottom;
    }
    return slot == ShortAdSlot::bottomLeft || slot == ShortAdSlot::topLeft || slot == ShortAdSlot::topCenter;
}

bool isTrustedShortAdMediaUrl(QStringView text)
{
    const auto parsed = url::parseStrict(text.trimmed());
    if (!parsed || !isTrustedRemoteMediaUri(*parsed)) {
        return false;
    }
    const QString host = comparableHost(*parsed);
    return host == shortAdHosts().storageHost || isServiceHost(host);
}

bool shortAdClickQueryMatchesDelivery(const QUrl& uri, QStringView deliveryId, QStringView deliveryToken)
{
    const QStringView id = deliveryId.trimmed();
    const QStringView token = deliveryToken.trimmed();
    if (id.isEmpty() || token.isEmpty() || !uri.hasQuery()) {
        return false;
    }
    const QStringList items = uri.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    if (items.size() != 2) {
        return false;
    }
    std::optional<QString> seenId;
    std::optional<QString> seenToken;
    for (const QString& item : items) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString key = decodeQueryPart(eq < 0 ? item : item.left(eq));
        const QString value = eq < 0 ? QString() : decodeQueryPart(item.mid(eq + 1));
        std::optional<QString>* slot = nullptr;
        if (key == QLatin1String("delivery_id")) {
            slot = &seenId;
        } else if (key == QLatin1String("delivery_token")) {
            slot = &seenToken;
        } else {
            return false;
        }
        if (*slot) {
            return false;
        }
        *slot = value;
    }
    return seenId && seenToken && *seenId == id && *seenToken == token;
}

bool isRecognizedShortAdClickUrl(QStringView clickUrl, QStringView deliveryId, QStringView deliveryToken)
{
    const auto parsed = url::parseStrict(clickUrl.trimmed());
    if (!parsed) {
        return false;
    }
    const QUrl& uri = *parsed;
    if (uri.scheme().toLower() != QLatin1String("https") || hasUserInfo(uri) || uri.hasFragment()) {
        return false;
    }
    if (uri.port() != -1 && uri.port() != 443) {
        return false;
    }
    const QString path = uri.path(QUrl::FullyEncoded);
    if (path.contains(QLatin1String("//")) || path.contains(QLatin1Char('\\'))) {
        return false;
    }
    if (!isServiceHost(comparableHost(uri))) {
        return false;
    }
    const QStringList segments = nonEmptySegments(path);
    if (!endsWithClickEndpoint(segments)) {
        return false;
    }
    return shortAdClickQueryMatchesDelivery(uri, deliveryId, deliveryToken);
}

bool isFirstPartyShortAdClickUrl(QStringView clickUrl, QStringView apiBaseUrl, QStringView deliveryId,
                                 QStringView deliveryToken)
{
    const auto click = url::parseStrict(clickUrl.trimmed());
    const auto base = url::parseStrict(apiBaseUrl.trimmed());
    if (!click || !base) {
        return false;
    }
    if (click->scheme().toLower() != QLatin1String("https") || hasUserInfo(*click) || click->hasFragment()) {
        return false;
    }
    const QString host = url::hostAce(*click);
    if (host.isEmpty() || host != url::hostAce(*base)) {
        return false;
    }
    if (click->port(443) != base->port(443)) {
        return false;
    }
    const QString path = click->path(QUrl::FullyEncoded);
    if (path.contains(QLatin1String("//"))) {
        return false;
    }
    const QStringList segments = nonEmptySegments(path);
    const QStringList baseSegments = nonEmptySegments(base->path(QUrl::FullyEncoded));
    if (segments.size() != baseSegments.size() + 4 || segments.mid(0, baseSegments.size()) != baseSegments
        || !endsWithClickEndpoint(segments)) {
        return false;
    }
    return shortAdClickQueryMatchesDelivery(*click, deliveryId, deliveryToken);
}

QString newShortAdEventId()
{
    std::array<unsigned char, 16> bytes{};
    try {
        SecureRandom::secure().fillBytes(reinterpret_cast<char*>(bytes.data()), qsizetype(bytes.size()));
    } catch (const VeskError&) {
        // The system generator through Qt is cryptographically secure too.
        quint32 words[4];
        QRandomGenerator::system()->generate(std::begin(words), std::end(words));
        std::memcpy(bytes.data(), words, bytes.size());
    }
    return uuidV4FromBytes(bytes);
}

} // namespace vesk
