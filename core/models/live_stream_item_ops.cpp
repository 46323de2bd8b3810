#include "core/models/live_stream_item.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

namespace vesk {

using namespace models;

LiveStreamItem LiveStreamItem::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.allowClips, p.allowClips);
    applyPatch(f.audience, p.audience);
    if (p.vesk) {
        f.vesk = *p.vesk;
    }
    applyPatch(f.canSendChat, p.canSendChat);
    applyPatch(f.chatMode, p.chatMode);
    applyPatch(f.chatPreview, p.chatPreview);
    applyPatch(f.chatRestriction, p.chatRestriction);
    applyPatch(f.description, p.description);
    applyPatch(f.mediaHealth, p.mediaHealth);
    applyPatch(f.mediaReady, p.mediaReady);
    applyPatch(f.mediaState, p.mediaState);
    applyPatch(f.pinnedNote, p.pinnedNote);
    applyPatch(f.playbackUrl, p.playbackUrl);
    applyPatch(f.playbackVariants, p.playbackVariants);
    if (p.readCredentialExpiresAt) {
        f.readCredentialExpiresAt = *p.readCredentialExpiresAt;
    }
    applyPatch(f.readCredentialRefreshUrl, p.readCredentialRefreshUrl);
    applyPatch(f.readCredentialTtlSeconds, p.readCredentialTtlSeconds);
    applyPatch(f.recordReplay, p.recordReplay);
    applyPatch(f.slowModeSeconds, p.slowModeSeconds);
    applyPatch(f.status, p.status);
    applyPatch(f.studio, p.studio);
    applyPatch(f.viewers, p.viewers);
    applyPatch(f.whepUrl, p.whepUrl);
    f.rawSource = normalizeLiveSource(f.rawSource);
    return LiveStreamItem(std::move(f));
}

LiveStreamItem LiveStreamItem::mergePlaybackCredentialResponse(const JsonObject& r) const
{
    const JsonObject& playback = map(r[u"playback"]);
    const JsonObject& replay = map(r[u"replay"]);
    const QString newPlayback = mediaUrl(
        first({{playback, u"url"}, {replay, u"url"}, {r, u"playback_url"}, {r, u"stream_url"}}));
    const QString newWhep = mediaUrl(first({{playback, u"whep_url"}, {r, u"whep_url"}}));
    // A key sent with null still replaces; so does a replay that just
    // became available (its WHEP URL is then the new, empty one).
    const bool replaceWhep = hasKey(playback, u"whep_url") || hasKey(r, u"whep_url")
        || (isExactlyTrue(replay[u"available"]) && !newPlayback.isEmpty());
    const JsonValue& variants = first({{playback, u"variants"}, {r, u"playback_variants"}});

    Patch p;
    if (endedWithoutReplay()) {
        p.playbackUrl = SecretText();
        p.whepUrl = SecretText();
        p.playbackVariants = std::vector<PlaybackVariant>();
    } else {
        p.playbackUrl = newPlayback.isEmpty() ? m.playbackUrl : SecretText(newPlayback);
        p.whepUrl = replaceWhep ? SecretText(newWhep) : m.whepUrl;
        p.playbackVariants = isPresent(variants) ? vesk::playbackVariants(variants) : m.playbackVariants;
    }
    if (hasKey(r, u"media_state")) {
        p.mediaState = str(r[u"media_state"], m.mediaState).toLower();
    }
    if (hasKey(r, u"media_ready")) {
        p.mediaReady = readBool(r[u"media_ready"], false);
    }
    if (hasKey(r, u"media_health")) {
        p.mediaHealth = LiveMediaHealth::fromJson(r[u"media_health"]);
    }
    if (const auto expiry = optionalDate(
            first({{playback, u"read_credential_expires_at"}, {r, u"read_credential_expires_at"}}))) {
        p.readCredentialExpiresAt = *expiry;
    }
    p.readCredentialTtlSeconds =
        readInt(first({{playback, u"read_credential_ttl_seconds"}, {r, u"read_credential_ttl_seconds"}}),
                m.readCredentialTtlSeconds);
    p.readCredentialRefreshUrl = SecretText(
        str(first({{playback, u"read_credential_refresh_url"}, {r, u"read_credential_refresh_url"}}),
            m.readCredentialRefreshUrl.reveal()));
    return copyWith(p);
}

bool LiveStreamItem::endedWithoutReplay() const
{
    return m.status == QLatin1String("ended") && !m.recordReplay;
}

namespace {

[[nodiscard]] bool needsRefresh(const std::optional<Instant>& expiry, std::chrono::microseconds window,
                                std::optional<Instant> now)
{
    if (!expiry) {
        return false;
    }
    return !(*expiry > now.value_or(models::now()).plusMicros(window.count()));
}

} // namespace

bool LiveStreamItem::readCredentialNeedsRefresh(std::chrono::microseconds safetyWindow, std::optional<Instant> now) const
{
    return needsRefresh(m.readCredentialExpiresAt, safetyWindow, now);
}

bool LiveStreamItem::publishCredentialNeedsRefresh(std::chrono::microseconds safetyWindow,
                                                   std::optional<Instant> now) const
{
    return needsRefresh(m.publishCredentialExpiresAt, safetyWindow, now);
}

QString LiveStreamItem::source() const
{
    return normalizeLiveSource(m.rawSource);
}

TolvaneUser LiveStreamItem::sourceUser() const
{
    return m.vesk ? m.vesk->asUser() : m.author;
}

bool LiveStreamItem::usesExternalEncoder() const
{
    static const QStringList kEncoders = {
        QStringLiteral("obs"),          QStringLiteral("obs_studio"), QStringLiteral("rtmp"),
        QStringLiteral("external_encoder"), QStringLiteral("streamlabs"), QStringLiteral("streamlabs_obs"),
    };
    return kEncoders.contains(source());
}

bool LiveStreamItem::usesDeviceCamera() const
{
    static const QStringList kCameras = {QStringLiteral("mobile_camera"), QStringLiteral("device_camera"),
                                         QStringLiteral("mobile")};
    return kCameras.contains(source());
}

bool LiveStreamItem::isPortrait() const
{
    const qint64 width = m.mediaHealth.videoWidth();
    const qint64 height = m.mediaHealth.videoHeight();
    if (width > 0 && height > 0) {
        return width < height;
    }
    return m.orientation == QLatin1String("portrait");
}

bool LiveStreamItem::hasConfirmedMedia() const
{
    return m.status == QLatin1String("live") && m.mediaReady;
}

bool LiveStreamItem::isMediaReconnecting() const
{
    return m.status == QLatin1String("live") && !m.mediaReady && m.mediaState == QLatin1String("reconnecting");
}

QString LiveStreamItem::mediaBadgeLabel() const
{
    if (m.status == QLatin1String("scheduled")) {
        return QStringLiteral("СКОРО");
    }
    if (m.status == QLatin1String("ended")) {
        return m.recordReplay && !m.playbackUrl.reveal().trimmed().isEmpty() ? QStringLiteral("ЗАПИСЬ")
                                                                    : QStringLiteral("ЗАВЕРШЁН");
    }
    if (hasConfirmedMedia()) {
        return QStringLiteral("LIVE");
    }
    if (isMediaReconnecting()) {
        return QStringLiteral("ВОССТАНОВЛЕНИЕ");
    }
    return QStringLiteral("ПОДКЛЮЧЕНИЕ");
}

QString LiveStreamItem::mediaStatusLabel() const
{
    if (m.status == QLatin1String("scheduled")) {
        return QStringLiteral("Эфир запланирован");
    }
    if (m.status == QLatin1String("ended")) {
        return QStringLiteral("Эфир завершён");
    }
    if (hasConfirmedMedia()) {
        return QStringLiteral("Эфир идёт сейчас");
    }
    if (isMediaReconnecting()) {
        return QStringLiteral("Восстанавливаем медиапоток");
    }
    return QStringLiteral("Подключаем медиапоток");
}

} // namespace vesk
