#pragma once

#include "core/json/json_value.h"
#include "core/models/ad_disclosure.h"
#include "core/models/live_chat.h"
#include "core/models/live_destination_item.h"
#include "core/models/live_donation_settings.h"
#include "core/models/live_media_health.h"
#include "core/models/live_studio_settings.h"
#include "core/models/nested.h"
#include "core/models/playback_variant.h"
#include "core/models/secret_text.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <vector>

namespace vesk {

// One live stream (scheduled, running or ended) as the service describes it:
// texts, state, watch and publish URLs with their per-stream credentials,
// settings, a chat preview, the viewer's rights and donation settings.
// Stream keys, the watch and publish URLs (playback, WHEP, ingest, RTMP,
// WHIP: they carry the read and publish credentials) and the credential
// refresh URLs are SecretText: masked in every printout, shown only by an
// explicit reveal.
class LiveStreamItem {
public:
    struct Fields {
        QString id;
        TolvaneUser author;
        Nested<VeskItem> vesk;
        QString title;
        QString description;
        QString pinnedNote;
        QString status = QStringLiteral("scheduled");
        qint64 viewers = 0;
        QString mediaState;
        bool mediaReady = false;
        LiveMediaHealth mediaHealth;
        SecretText playbackUrl;
        SecretText whepUrl;
        std::vector<PlaybackVariant> playbackVariants;
        std::optional<Instant> readCredentialExpiresAt;
        qint64 readCredentialTtlSeconds = 0;
        SecretText readCredentialRefreshUrl;
        SecretText ingestUrl;
        SecretText streamKey;
        SecretText rtmpStreamKey;
        SecretText rtmpUrl;
        SecretText whipUrl;
        std::optional<Instant> publishCredentialExpiresAt;
        qint64 publishCredentialTtlSeconds = 0;
        SecretText publishCredentialRefreshUrl;
        QString category;
        QString audience = QStringLiteral("public");
        QString rawSource;
        QString qualityProfile = QStringLiteral("auto");
        QString orientation = QStringLiteral("portrait");
        bool initialCameraEnabled = true;
        bool initialMicrophoneEnabled = true;
        LiveStudioSettings studio;
        QString chatMode = QStringLiteral("open");
        QString latency = QStringLiteral("normal");
        qint64 slowModeSeconds = 0;
        bool recordReplay = true;
        bool allowClips = true;
        QStringList tags;
        std::vector<LiveDestinationItem> destinations;
        bool publishToWall = true;
        bool story24h = false;
        AdDisclosure adDisclosure;
        std::vector<LiveChatLine> chatPreview;
        bool canStart = false;
        bool canManage = false;
        bool canModerateChat = false;
        bool canSendChat = true;
        QString chatRestriction;
        LiveDonationSettings donations;
        std::optional<Instant> scheduledAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Overrides of copyWith; none makes a field absent.
    struct Patch {
        std::optional<bool> allowClips{};
        std::optional<QString> audience{};
        std::optional<VeskItem> vesk{};
        std::optional<bool> canSendChat{};
        std::optional<QString> chatMode{};
        std::optional<std::vector<LiveChatLine>> chatPreview{};
        std::optional<QString> chatRestriction{};
        std::optional<QString> description{};
        std::optional<LiveMediaHealth> mediaHealth{};
        std::optional<bool> mediaReady{};
        std::optional<QString> mediaState{};
        std::optional<QString> pinnedNote{};
        std::optional<SecretText> playbackUrl{};
        std::optional<std::vector<PlaybackVariant>> playbackVariants{};
        std::optional<Instant> readCredentialExpiresAt{};
        std::optional<SecretText> readCredentialRefreshUrl{};
        std::optional<qint64> readCredentialTtlSeconds{};
        std::optional<bool> recordReplay{};
        std::optional<qint64> slowModeSeconds{};
        std::optional<QString> status{};
        std::optional<LiveStudioSettings> studio{};
        std::optional<qint64> viewers{};
        std::optional<SecretText> whepUrl{};
    };

    LiveStreamItem() = default;
    explicit LiveStreamItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static LiveStreamItem fromJson(const JsonObject& json);
    // Every copy holds rawSource already normalised.
    [[nodiscard]] LiveStreamItem copyWith(const Patch& patch) const;
    // The stream with the URLs, variants, media state and read credential of
    // a playback-credential refresh or presence answer.
    [[nodiscard]] LiveStreamItem mergePlaybackCredentialResponse(const JsonObject& response) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& pinnedNote() const noexcept { return m.pinnedNote; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] qint64 viewers() const noexcept { return m.viewers; }
    [[nodiscard]] const QString& mediaState() const noexcept { return m.mediaState; }
    [[nodiscard]] bool mediaReady() const noexcept { return m.mediaReady; }
    [[nodiscard]] const LiveMediaHealth& mediaHealth() const noexcept { return m.mediaHealth; }
    [[nodiscard]] const SecretText& playbackUrl() const noexcept { return m.playbackUrl; }
    [[nodiscard]] const SecretText& whepUrl() const noexcept { return m.whepUrl; }
    [[nodiscard]] const std::vector<PlaybackVariant>& playbackVariants() const noexcept { return m.playbackVariants; }
    [[nodiscard]] const std::optional<Instant>& readCredentialExpiresAt() const noexcept { return m.readCredentialExpiresAt; }
    [[nodiscard]] qint64 readCredentialTtlSeconds() const noexcept { return m.readCredentialTtlSeconds; }
    [[nodiscard]] const SecretText& readCredentialRefreshUrl() const noexcept { return m.readCredentialRefreshUrl; }
    [[nodiscard]] const SecretText& ingestUrl() const noexcept { return m.ingestUrl; }
    [[nodiscard]] const SecretText& streamKey() const noexcept { return m.streamKey; }
    [[nodiscard]] const SecretText& rtmpStreamKey() const noexcept { return m.rtmpStreamKey; }
    [[nodiscard]] const SecretText& rtmpUrl() const noexcept { return m.rtmpUrl; }
    [[nodiscard]] const SecretText& whipUrl() const noexcept { return m.whipUrl; }
    [[nodiscard]] const std::optional<Instant>& publishCredentialExpiresAt() const noexcept { return m.publishCredentialExpiresAt; }
    [[nodiscard]] qint64 publishCredentialTtlSeconds() const noexcept { return m.publishCredentialTtlSeconds; }
    [[nodiscard]] const SecretText& publishCredentialRefreshUrl() const noexcept { return m.publishCredentialRefreshUrl; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QString& audience() const noexcept { return m.audience; }
    [[nodiscard]] const QString& rawSource() const noexcept { return m.rawSource; }
    [[nodiscard]] const QString& qualityProfile() const noexcept { return m.qualityProfile; }
    [[nodiscard]] const QString& orientation() const noexcept { return m.orientation; }
    [[nodiscard]] bool initialCameraEnabled() const noexcept { return m.initialCameraEnabled; }
    [[nodiscard]] bool initialMicrophoneEnabled() const noexcept { return m.initialMicrophoneEnabled; }
    [[nodiscard]] const LiveStudioSettings& studio() const noexcept { return m.studio; }
    [[nodiscard]] const QString& chatMode() const noexcept { return m.chatMode; }
    [[nodiscard]] const QString& latency() const noexcept { return m.latency; }
    [[nodiscard]] qint64 slowModeSeconds() const noexcept { return m.slowModeSeconds; }
    [[nodiscard]] bool recordReplay() const noexcept { return m.recordReplay; }
    [[nodiscard]] bool allowClips() const noexcept { return m.allowClips; }
    [[nodiscard]] const QStringList& tags() const noexcept { return m.tags; }
    [[nodiscard]] const std::vector<LiveDestinationItem>& destinations() const noexcept { return m.destinations; }
    [[nodiscard]] bool publishToWall() const noexcept { return m.publishToWall; }
    [[nodiscard]] bool story24h() const noexcept { return m.story24h; }
    [[nodiscard]] const AdDisclosure& adDisclosure() const noexcept { return m.adDisclosure; }
    [[nodiscard]] const std::vector<LiveChatLine>& chatPreview() const noexcept { return m.chatPreview; }
    [[nodiscard]] bool canStart() const noexcept { return m.canStart; }
    [[nodiscard]] bool canManage() const noexcept { return m.canManage; }
    [[nodiscard]] bool canModerateChat() const noexcept { return m.canModerateChat; }
    [[nodiscard]] bool canSendChat() const noexcept { return m.canSendChat; }
    [[nodiscard]] const QString& chatRestriction() const noexcept { return m.chatRestriction; }
    [[nodiscard]] const LiveDonationSettings& donations() const noexcept { return m.donations; }
    [[nodiscard]] const std::optional<Instant>& scheduledAt() const noexcept { return m.scheduledAt; }

    // A credential needs a refresh unless its expiry lies strictly after
    // now + the window; a stream without one needs none.
    [[nodiscard]] bool readCredentialNeedsRefresh(std::chrono::microseconds safetyWindow = std::chrono::seconds(30),
                                                  std::optional<Instant> now = std::nullopt) const;
    [[nodiscard]] bool publishCredentialNeedsRefresh(std::chrono::microseconds safetyWindow = std::chrono::seconds(300),
                                                     std::optional<Instant> now = std::nullopt) const;
    [[nodiscard]] QString source() const;
    [[nodiscard]] TolvaneUser sourceUser() const;
    [[nodiscard]] bool usesExternalEncoder() const;
    [[nodiscard]] bool usesDeviceCamera() const;
    [[nodiscard]] bool isPortrait() const;
    [[nodiscard]] bool hasConfirmedMedia() const;
    [[nodiscard]] bool isMediaReconnecting() const;
    [[nodiscard]] QString mediaBadgeLabel() const;
    [[nodiscard]] QString mediaStatusLabel() const;

    friend bool operator==(const LiveStreamItem&, const LiveStreamItem&) = default;

private:
    [[nodiscard]] bool endedWithoutReplay() const;

    Fields m;
};

// Trimmed, lower-cased, whitespace and "-" runs to "_", "_" runs to one, no
// "_" at either end: " OBS Studio " gives "obs_studio".
[[nodiscard]] QString normalizeLiveSource(QStringView text);

} // namespace vesk
