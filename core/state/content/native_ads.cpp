#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/media/media_url_trust.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_payload.h"
#include "core/state/content/content_payload_records.h"
#include "core/state/content/content_query.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"

#include <QPointer>

#include <algorithm>

namespace vesk {

namespace {

const QStringList kAdPlacements = {QStringLiteral("feed_posts"), QStringLiteral("vesk_feed"), QStringLiteral("shorts")};
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kFreshMargin = 20 * kSecond;
constexpr qint64 kAttemptSpacing = 15 * kSecond;
constexpr qint64 kAdsMaxAge = 480 * kSecond;
constexpr qsizetype kMaxAdRefreshClips = 96;

bool usableAtLoad(const NativeAdItem& ad, Instant now)
{
    return !ad.id().isEmpty() && ad.hasVerifiedDelivery() && ad.deliveryExpiresAt() && ad.deliveryIsFresh(now)
        && ad.hasSupportedEridContract() && isTrustedRemoteMediaUrl(ad.mediaUrl())
        && ad.ctaUrl().startsWith(u"https://");
}

QList<NativeAdItem> usableAds(const JsonValue& rows, Instant now)
{
    QList<NativeAdItem> ads;
    for (const JsonObject& row : state::list(rows)) {
        NativeAdItem ad = NativeAdItem::fromJson(row);
        if (usableAtLoad(ad, now)) {
            ads.append(std::move(ad));
        }
    }
    return ads;
}

bool tokenRejection(const TolvaneApiException& error)
{
    const QString message = error.toString().toLower();
    return error.statusCode() == 403
        && (message.contains(u"delivery_token_expired") || message.contains(u"invalid_delivery_token")
            || message.contains(u"delivery_token_mismatch"));
}

} // namespace

void ContentPart::clearNativeAds()
{
    m_nativeAdConfig = NativeAdDeliveryConfig();
    m_nativeAds.clear();
    m_nativeAdsLoadedAt.reset();
}

QList<NativeAdItem> ContentPart::nativeAdsFor(const QString& placement) const
{
    if (!m_nativeAdConfig.enabled() || !m_nativeAdConfig.placement(placement).enabled) {
        return {};
    }
    QList<NativeAdItem> ads;
    for (const NativeAdItem& ad : m_nativeAds.value(placement)) {
        if (isNativeAdDeliveryUsable(ad)) {
            ads.append(ad);
        }
    }
    return ads;
}

bool ContentPart::isNativeAdDeliveryUsable(const NativeAdItem& ad) const
{
    return ad.hasVerifiedDelivery() && ad.hasSupportedEridContract()
        && ad.deliveryIsFresh(m_host.clock().now().plusMicros(kFreshMargin))
        && !m_rejectedAdDeliveries.contains(ad.deliveryId());
}

QCoro::Task<void> ContentPart::loadNativeAds()
{
    if (!m_host.isAuthenticated()) {
        clearNativeAds();
        return []() -> QCoro::Task<void> { co_return; }();
    }
    if (m_nativeAdsLoad.isRunning()) {
        return m_nativeAdsLoad.run([] { return []() -> QCoro::Task<void> { co_return; }(); });
    }
    m_nativeAdsAttemptedAt = m_host.clock().now();
    const qint64 generation = m_nativeAdsGeneration;
    return m_nativeAdsLoad.run([this, generation] { return loadNativeAdsOnce(generation); });
}

QCoro::Task<void> ContentPart::loadNativeAdsOnce(qint64 generation)
{
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    bool fallback = false;
    try {
        const JsonObject answer =
            co_await api->getJson(QStringLiteral("/ads/internal/?placements=feed_posts,vesk_feed,shorts&limit=10"));
        if (!self || generation != m_nativeAdsGeneration || !m_host.isAuthenticated()) {
            co_return;
        }
        const Instant now = m_host.clock().now();
        m_nativeAdConfig = NativeAdDeliveryConfig::fromJson(answer.value(u"settings"));
        const JsonObject placements = state::map(answer.value(u"placements"));
        QMap<QString, QList<NativeAdItem>> ads;
        for (const QString& placement : kAdPlacements) {
            ads.insert(placement, usableAds(placements.value(placement), now));
        }
        m_nativeAds = ads;
        m_recordedAdImpressions.clear();
        m_rejectedAdDeliveries.clear();
        m_nativeAdsLoadedAt = now;
        co_return;
    } catch (const TolvaneApiException& error) {
        fallback = error.statusCode() == 404;
    } catch (...) {
    }
    if (!self || generation != m_nativeAdsGeneration) {
        co_return;
    }
    if (fallback) {
        QCoro::Task<void> perPlacement = loadNativeAdsFallback(generation);
        co_await std::move(perPlacement);
        co_return;
    }
    clearNativeAds();
}

QCoro::Task<void> ContentPart::loadNativeAdsFallback(qint64 generation)
{
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::optional<NativeAdDeliveryConfig> settings;
    QMap<QString, QList<NativeAdItem>> ads;
    for (const QString& placement : kAdPlacements) {
        if (!self || generation != m_nativeAdsGeneration || !m_host.isAuthenticated()) {
            co_return;
        }
        try {
            const JsonObject answer = co_await api->getJson(QStringLiteral("/ads/internal/?placement=") + placement
                                                            + QStringLiteral("&limit=10"));
            if (!self) {
                co_return;
            }
            if (!settings) {
                settings = NativeAdDeliveryConfig::fromJson(answer.value(u"settings"));
            }
            ads.insert(placement, usableAds(answer.value(u"results"), m_host.clock().now()));
        } catch (...) {
        }
    }
    if (!self || generation != m_nativeAdsGeneration || !m_host.isAuthenticated()) {
        co_return;
    }
    m_nativeAdConfig = settings.value_or(NativeAdDeliveryConfig());
    m_nativeAds = ads;
    m_recordedAdImpressions.clear();
    m_rejectedAdDeliveries.clear();
    m_nativeAdsLoadedAt = settings ? std::optional<Instant>(m_host.clock().now()) : std::nullopt;
}

QCoro::Task<void> ContentPart::ensureFreshNativeAds(bool force)
{
    if (!m_host.isAuthenticated()) {
        co_return;
    }
    if (m_nativeAdsLoad.isRunning()) {
        QCoro::Task<void> running = loadNativeAds();
        co_await std::move(running);
        co_return;
    }
    const Instant now = m_host.clock().now();
    if (m_nativeAdsAttemptedAt && now.micros() - m_nativeAdsAttemptedAt->micros() < kAttemptSpacing) {
        co_return;
    }
    bool nearExpiry = false;
    const Instant margin = now.plusMicros(kFreshMargin);
    for (const QList<NativeAdItem>& ads : m_nativeAds) {
        for (const NativeAdItem& ad : ads) {
            nearExpiry = nearExpiry || (ad.deliveryExpiresAt() && *ad.deliveryExpiresAt() <= margin);
        }
    }
    if (force || !m_nativeAdsLoadedAt || now.micros() - m_nativeAdsLoadedAt->micros() >= kAdsMaxAge || nearExpiry) {
        QCoro::Task<void> load = loadNativeAds();
        co_await std::move(load);
    }
}

QCoro::Task<NativeAdEventOutcome> ContentPart::recordNativeAdEventOutcome(NativeAdItem ad, QString action,
                                                                          qint64 visibleMs, qint64 foregroundMs)
{
    static const QStringList actions = {QStringLiteral("render_start"), QStringLiteral("impression"),
                                        QStringLiteral("click"), QStringLiteral("share")};
    if (!m_host.isAuthenticated() || ad.id().isEmpty() || !actions.contains(action) || !isNativeAdDeliveryUsable(ad)) {
        if (m_host.isAuthenticated() && ad.hasVerifiedDelivery()) {
            spawn(m_host.asyncRuntime(), ensureFreshNativeAds(true));
        }
        co_return NativeAdEventOutcome::rejected;
    }
    const bool impression = action == u"impression";
    if (impression && (visibleMs < 1000 || foregroundMs < 1000)) {
        co_return NativeAdEventOutcome::rejected;
    }
    const QString key = ad.placement() + u':' + ad.deliveryId();
    if (impression) {
        if (m_recordedAdImpressions.contains(key)) {
            co_return NativeAdEventOutcome::accepted;
        }
        m_recordedAdImpressions.insert(key);
    }
    const std::optional<QString> path = segmentPath(QStringLiteral("/ads/internal/"), ad.id(), QStringLiteral("event/"));
    if (!path) {
        m_recordedAdImpressions.remove(key);
        co_return NativeAdEventOutcome::rejected;
    }
    JsonObject body;
    body.insert(QStringLiteral("action"), action);
    body.insert(QStringLiteral("placement"), ad.placement());
    body.insert(QStringLiteral("delivery_id"), ad.deliveryId());
    body.insert(QStringLiteral("delivery_token"), ad.deliveryToken());
    body.insert(QStringLiteral("event_id"), state::randomUuidV4(m_host.random()));
    const QString deviceId = m_host.directCallDeviceId().trimmed();
    if (!deviceId.isEmpty()) {
        body.insert(QStringLiteral("device_id"), deviceId);
    }
    if (impression) {
        body.insert(QStringLiteral("visible_ms"), visibleMs);
        body.insert(QStringLiteral("foreground_ms"), foregroundMs);
    }

    const QPointer<ContentPart> self(this);
    const std::shared_ptr<TolvaneApi> api = m_host.api();
    std::optional<TolvaneApiException> apiError;
    bool otherFailure = false;
    JsonObject answer;
    try {
        answer = co_await api->postJson(*path, body);
    } catch (const TolvaneApiException& error) {
        apiError = error;
    } catch (...) {
        otherFailure = true;
    }
    if (!self) {
        co_return NativeAdEventOutcome::retryableFailure;
    }
    if (otherFailure) {
        m_recordedAdImpressions.remove(key);
        co_return NativeAdEventOutcome::retryableFailure;
    }
    if (apiError) {
        m_recordedAdImpressions.remove(key);
        if (tokenRejection(*apiError)) {
            m_rejectedAdDeliveries.insert(ad.deliveryId());
            spawn(m_host.asyncRuntime(), ensureFreshNativeAds(true));
            m_host.emit();
        }
        const int status = apiError->statusCode();
        // Status 0: no answer reached us (network, TLS, timeout).
        co_return status == 0 || status == 408 || status == 429 || status >= 500
            ? NativeAdEventOutcome::retryableFailure
                                                                  : NativeAdEventOutcome::rejected;
    }
    if (answer.value(u"accepted").isBool() && !answer.value(u"accepted").toBool()) {
        m_recordedAdImpressions.remove(key);
        co_return NativeAdEventOutcome::rejected;
    }
    co_return NativeAdEventOutcome::accepted;
}

QCoro::Task<bool> ContentPart::recordNativeAdEvent(NativeAdItem ad, QString action, qint64 visibleMs,
                                                   qint64 foregroundMs)
{
    QCoro::Task<NativeAdEventOutcome> outcome =
        recordNativeAdEventOutcome(std::move(ad), std::move(action), visibleMs, foregroundMs);
    co_return co_await std::move(outcome) == NativeAdEventOutcome::accepted;
}

QCoro::Task<std::optional<ShortItem>> ContentPart::refreshShortAdDelivery(QString clipId)
{
    clipId = clipId.trimmed();
    if (!m_host.isAuthenticated() || clipId.isEmpty() || clipId.startsWith(u"local-")) {
        return []() -> QCoro::Task<std::optional<ShortItem>> { co_return std::nullopt; }();
    }
    if (m_shortAdDeliveryRefreshes.contains(clipId)) {
        return m_shortAdDeliveryRefreshes.run(clipId, [] {
            return []() -> QCoro::Task<std::optional<ShortItem>> { co_return std::nullopt; }();
        });
    }
    const Instant now = m_host.clock().now();
    const auto last = m_shortAdDeliveryRequestedAt.constFind(clipId);
    if (last != m_shortAdDeliveryRequestedAt.constEnd() && now.micros() - last->micros() < kAttemptSpacing) {
        return []() -> QCoro::Task<std::optional<ShortItem>> { co_return std::nullopt; }();
    }
    m_shortAdDeliveryRequestedAt.insert(clipId, now);
    if (m_shortAdDeliveryRequestedAt.size() > kMaxAdRefreshClips) {
        const qint64 hourAgo = now.micros() - 3600 * kSecond;
        for (auto it = m_shortAdDeliveryRequestedAt.begin(); it != m_shortAdDeliveryRequestedAt.end();) {
            it = it->micros() < hourAgo ? m_shortAdDeliveryRequestedAt.erase(it) : std::next(it);
        }
        while (m_shortAdDeliveryRequestedAt.size() > kMaxAdRefreshClips) {
            auto oldest = std::min_element(m_shortAdDeliveryRequestedAt.begin(), m_shortAdDeliveryRequestedAt.end());
            m_shortAdDeliveryRequestedAt.erase(oldest);
        }
    }
    return m_shortAdDeliveryRefreshes.run(clipId, [this, clipId] { return refreshShortAdDeliveryOnce(clipId); });
}

QCoro::Task<std::optional<ShortItem>> ContentPart::refreshShortAdDeliveryOnce(QString clipId)
{
    const std::optional<QString> path = segmentPath(QStringLiteral("/social/shorts/"), clipId, {});
    if (!path) {
        co_return std::nullopt;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QPointer<ContentPart> self(this);
    const std::shared_ptr<AccountBoundTolvaneApi> api = m_host.accountApi(boundary);
    JsonObject answer;
    try {
        answer = co_await api->getJson(*path);
    } catch (...) {
        co_return std::nullopt;
    }
    if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
        co_return std::nullopt;
    }
    const ShortItem clip = shortFromPayload(unwrapShort(answer), nullptr, m_vesks.knownVesks());
    if (clip.id() != clipId || m_clips.deletedShortIds.contains(clipId)) {
        co_return std::nullopt;
    }
    updateShortCopies(clipId, [&clip](const ShortItem& copy) { return copy.withFreshContent(clip); });
    m_host.emit();
    co_return clip;
}

} // namespace vesk
