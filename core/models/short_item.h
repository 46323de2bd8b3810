#pragma once

#include "core/json/json_value.h"
#include "core/models/ad_disclosure.h"
#include "core/models/clip_audio_binding.h"
#include "core/models/nested.h"
#include "core/models/playback_variant.h"
#include "core/models/repost_source.h"
#include "core/models/short_ad_overlay.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk {

// One clip (a short vertical video) as every surface that shows clips holds
// it. A clip is a repost when its trimmed repostId is not empty.
class ShortItem {
public:
    struct Fields {
        QString id;
        TolvaneUser author;
        Nested<VeskItem> vesk;
        Nested<VeskItem> originalVesk;
        Nested<RepostSource> repostSource;
        bool isLocked = false;
        QString lockReason;
        QString title;
        std::vector<JsonObject> mentions;
        QString coverUrl;
        QString videoUrl;
        QString sourceVideoUrl;
        qint64 width = 0;
        qint64 height = 0;
        Instant createdAt;
        std::vector<PlaybackVariant> playbackVariants;
        qint64 likes = 0;
        qint64 comments = 0;
        qint64 reposts = 0;
        qint64 views = 0;
        bool liked = false;
        bool saved = false;
        QString category;
        QString audience = QStringLiteral("public");
        JsonObject publishSettings;
        std::optional<bool> canEdit;
        QStringList topics;
        bool commentsEnabled = true;
        bool allowRemix = true;
        bool allowDuet = true;
        bool allowStitch = true;
        bool allowDownload = true;
        bool autoCaptions = true;
        bool paidPromotion = false;
        bool copyrightCheck = true;
        bool matureContent = false;
        qint64 durationMs = 0;
        double completionRate = 0.0;
        double avgWatchRatio = 0.0;
        QString derivativeKind = QStringLiteral("original");
        QString originalShortId;
        qint64 derivativesCount = 0;
        qint64 visibleDerivativesCount = 0;
        qint64 hiddenDerivativesCount = 0;
        QString feedSurface;
        QString recommendationRequestId;
        QString recommendationSurface;
        qint64 recommendationPolicyVersion = 0;
        std::optional<qint64> recommendationPosition;
        QString recommendationSource;
        bool hasSeen = false;
        QString shareUrl;
        AdDisclosure adDisclosure;
        Nested<ShortAdOverlay> adOverlay;
        ClipAudioBinding audio;
        bool isOwner = false;
        bool canDelete = false;
        bool canManageDerivatives = false;
        bool canOpenDerivativeGraph = false;
        bool isAiGenerated = false;
        bool audioDisabled = false;
        QString repostId;
        QString repostText;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Overrides of copyWith. Only clearVesk and clearCanEdit make a field
    // absent (and win over vesk and canEdit); a new disclosure also sets
    // paidPromotion to its is-ad flag.
    struct Patch {
        std::optional<AdDisclosure> adDisclosure{};
        std::optional<bool> allowDownload{};
        std::optional<bool> allowDuet{};
        std::optional<bool> allowRemix{};
        std::optional<bool> allowStitch{};
        std::optional<QString> audience{};
        std::optional<bool> autoCaptions{};
        std::optional<VeskItem> vesk{};
        std::optional<bool> canDelete{};
        std::optional<bool> canEdit{};
        std::optional<bool> canManageDerivatives{};
        std::optional<bool> canOpenDerivativeGraph{};
        std::optional<QString> category{};
        bool clearVesk = false;
        bool clearCanEdit = false;
        std::optional<qint64> comments{};
        std::optional<bool> commentsEnabled{};
        std::optional<bool> copyrightCheck{};
        std::optional<QString> coverUrl{};
        std::optional<Instant> createdAt{};
        std::optional<QString> feedSurface{};
        std::optional<bool> hasSeen{};
        std::optional<bool> isAiGenerated{};
        std::optional<bool> isOwner{};
        std::optional<bool> liked{};
        std::optional<qint64> likes{};
        std::optional<bool> matureContent{};
        std::optional<VeskItem> originalVesk{};
        std::optional<std::vector<PlaybackVariant>> playbackVariants{};
        std::optional<JsonObject> publishSettings{};
        std::optional<qint64> recommendationPolicyVersion{};
        std::optional<qint64> recommendationPosition{};
        std::optional<QString> recommendationRequestId{};
        std::optional<QString> recommendationSource{};
        std::optional<QString> recommendationSurface{};
        std::optional<QString> repostId{};
        std::optional<RepostSource> repostSource{};
        std::optional<QString> repostText{};
        std::optional<qint64> reposts{};
        std::optional<bool> saved{};
        std::optional<QString> shareUrl{};
        std::optional<QString> title{};
        std::optional<QStringList> topics{};
        std::optional<QString> videoUrl{};
        std::optional<qint64> views{};
    };

    ShortItem() = default;
    explicit ShortItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ShortItem fromJson(const JsonObject& json);
    [[nodiscard]] ShortItem copyWith(const Patch& patch) const;
    // This clip merged with a freshly loaded copy of it; unchanged when the
    // ids differ. Tracking of the first delivery survives, a seen clip stays
    // seen, engagement and rights follow the publication the entry stands for.
    [[nodiscard]] ShortItem withFreshContent(const ShortItem& fresh) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const VeskItem* originalVesk() const noexcept { return m.originalVesk.get(); }
    [[nodiscard]] const RepostSource* repostSource() const noexcept { return m.repostSource.get(); }
    [[nodiscard]] bool isLocked() const noexcept { return m.isLocked; }
    [[nodiscard]] const QString& lockReason() const noexcept { return m.lockReason; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const std::vector<JsonObject>& mentions() const noexcept { return m.mentions; }
    [[nodiscard]] const QString& coverUrl() const noexcept { return m.coverUrl; }
    [[nodiscard]] const QString& videoUrl() const noexcept { return m.videoUrl; }
    [[nodiscard]] const QString& sourceVideoUrl() const noexcept { return m.sourceVideoUrl; }
    [[nodiscard]] qint64 width() const noexcept { return m.width; }
    [[nodiscard]] qint64 height() const noexcept { return m.height; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] const std::vector<PlaybackVariant>& playbackVariants() const noexcept { return m.playbackVariants; }
    [[nodiscard]] qint64 likes() const noexcept { return m.likes; }
    [[nodiscard]] qint64 comments() const noexcept { return m.comments; }
    [[nodiscard]] qint64 reposts() const noexcept { return m.reposts; }
    [[nodiscard]] qint64 views() const noexcept { return m.views; }
    [[nodiscard]] bool liked() const noexcept { return m.liked; }
    [[nodiscard]] bool saved() const noexcept { return m.saved; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QString& audience() const noexcept { return m.audience; }
    [[nodiscard]] const JsonObject& publishSettings() const noexcept { return m.publishSettings; }
    [[nodiscard]] const std::optional<bool>& canEdit() const noexcept { return m.canEdit; }
    [[nodiscard]] const QStringList& topics() const noexcept { return m.topics; }
    [[nodiscard]] bool commentsEnabled() const noexcept { return m.commentsEnabled; }
    [[nodiscard]] bool allowRemix() const noexcept { return m.allowRemix; }
    [[nodiscard]] bool allowDuet() const noexcept { return m.allowDuet; }
    [[nodiscard]] bool allowStitch() const noexcept { return m.allowStitch; }
    [[nodiscard]] bool allowDownload() const noexcept { return m.allowDownload; }
    [[nodiscard]] bool autoCaptions() const noexcept { return m.autoCaptions; }
    [[nodiscard]] bool paidPromotion() const noexcept { return m.paidPromotion; }
    [[nodiscard]] bool copyrightCheck() const noexcept { return m.copyrightCheck; }
    [[nodiscard]] bool matureContent() const noexcept { return m.matureContent; }
    [[nodiscard]] qint64 durationMs() const noexcept { return m.durationMs; }
    [[nodiscard]] double completionRate() const noexcept { return m.completionRate; }
    [[nodiscard]] double avgWatchRatio() const noexcept { return m.avgWatchRatio; }
    [[nodiscard]] const QString& derivativeKind() const noexcept { return m.derivativeKind; }
    [[nodiscard]] const QString& originalShortId() const noexcept { return m.originalShortId; }
    [[nodiscard]] qint64 derivativesCount() const noexcept { return m.derivativesCount; }
    [[nodiscard]] qint64 visibleDerivativesCount() const noexcept { return m.visibleDerivativesCount; }
    [[nodiscard]] qint64 hiddenDerivativesCount() const noexcept { return m.hiddenDerivativesCount; }
    [[nodiscard]] const QString& feedSurface() const noexcept { return m.feedSurface; }
    [[nodiscard]] const QString& recommendationRequestId() const noexcept { return m.recommendationRequestId; }
    [[nodiscard]] const QString& recommendationSurface() const noexcept { return m.recommendationSurface; }
    [[nodiscard]] qint64 recommendationPolicyVersion() const noexcept { return m.recommendationPolicyVersion; }
    [[nodiscard]] const std::optional<qint64>& recommendationPosition() const noexcept { return m.recommendationPosition; }
    [[nodiscard]] const QString& recommendationSource() const noexcept { return m.recommendationSource; }
    [[nodiscard]] bool hasSeen() const noexcept { return m.hasSeen; }
    [[nodiscard]] const QString& shareUrl() const noexcept { return m.shareUrl; }
    [[nodiscard]] const AdDisclosure& adDisclosure() const noexcept { return m.adDisclosure; }
    [[nodiscard]] const ShortAdOverlay* adOverlay() const noexcept { return m.adOverlay.get(); }
    [[nodiscard]] const ClipAudioBinding& audio() const noexcept { return m.audio; }
    [[nodiscard]] bool isOwner() const noexcept { return m.isOwner; }
    [[nodiscard]] bool canDelete() const noexcept { return m.canDelete; }
    [[nodiscard]] bool canManageDerivatives() const noexcept { return m.canManageDerivatives; }
    [[nodiscard]] bool canOpenDerivativeGraph() const noexcept { return m.canOpenDerivativeGraph; }
    [[nodiscard]] bool isAiGenerated() const noexcept { return m.isAiGenerated; }
    [[nodiscard]] bool audioDisabled() const noexcept { return m.audioDisabled; }
    [[nodiscard]] const QString& repostId() const noexcept { return m.repostId; }
    [[nodiscard]] const QString& repostText() const noexcept { return m.repostText; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    [[nodiscard]] bool isRepost() const;
    // "short-repost:" + the reposted id for a repost, else "short:" + id.
    [[nodiscard]] QString publicationKey() const;
    [[nodiscard]] TolvaneUser sourceUser() const;
    [[nodiscard]] TolvaneUser originalSourceUser() const;
    // The URL to play: a progressive rendition by preference, else the
    // playback URL, else an adaptive rendition; trimmed, may be "".
    [[nodiscard]] QString preferredPlaybackUrl() const;

    friend bool operator==(const ShortItem&, const ShortItem&) = default;

private:
    Fields m;
};

} // namespace vesk
