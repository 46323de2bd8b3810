#pragma once

#include "core/json/json_value.h"
#include "core/models/ad_disclosure.h"
#include "core/models/nested.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// A short-lived image or video post of a user or a vesk.
class StoryItem {
public:
    struct Fields {
        bool matureContent = false;
        QString id;
        TolvaneUser author;
        Nested<VeskItem> vesk;
        QString caption;
        QString imageUrl;
        QString videoUrl;
        QString posterUrl;
        QString mediaType = QStringLiteral("image");
        qint64 durationMs = 0;
        Instant createdAt;
        Instant expiresAt;
        qint64 viewsCount = 0;
        qint64 repliesCount = 0;
        qint64 reactionsCount = 0;
        bool hasSeen = false;
        bool hasLiked = false;
        bool isOwner = false;
        bool canReply = true;
        bool canReact = true;
        bool isActive = true;
        AdDisclosure adDisclosure;
        QString liveStreamId;
        QString liveStatus;
        QString sharedContentKind;
        QString sharedContentId;
        QString audience = QStringLiteral("public");

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    StoryItem() = default;
    explicit StoryItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static StoryItem fromJson(const JsonObject& json);

    [[nodiscard]] bool matureContent() const noexcept { return m.matureContent; }
    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const QString& caption() const noexcept { return m.caption; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& videoUrl() const noexcept { return m.videoUrl; }
    [[nodiscard]] const QString& posterUrl() const noexcept { return m.posterUrl; }
    [[nodiscard]] const QString& mediaType() const noexcept { return m.mediaType; }
    [[nodiscard]] qint64 durationMs() const noexcept { return m.durationMs; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] Instant expiresAt() const noexcept { return m.expiresAt; }
    [[nodiscard]] qint64 viewsCount() const noexcept { return m.viewsCount; }
    [[nodiscard]] qint64 repliesCount() const noexcept { return m.repliesCount; }
    [[nodiscard]] qint64 reactionsCount() const noexcept { return m.reactionsCount; }
    [[nodiscard]] bool hasSeen() const noexcept { return m.hasSeen; }
    [[nodiscard]] bool hasLiked() const noexcept { return m.hasLiked; }
    [[nodiscard]] bool isOwner() const noexcept { return m.isOwner; }
    [[nodiscard]] bool canReply() const noexcept { return m.canReply; }
    [[nodiscard]] bool canReact() const noexcept { return m.canReact; }
    [[nodiscard]] bool isActive() const noexcept { return m.isActive; }
    [[nodiscard]] const AdDisclosure& adDisclosure() const noexcept { return m.adDisclosure; }
    [[nodiscard]] const QString& liveStreamId() const noexcept { return m.liveStreamId; }
    [[nodiscard]] const QString& liveStatus() const noexcept { return m.liveStatus; }
    [[nodiscard]] const QString& sharedContentKind() const noexcept { return m.sharedContentKind; }
    [[nodiscard]] const QString& sharedContentId() const noexcept { return m.sharedContentId; }
    [[nodiscard]] const QString& audience() const noexcept { return m.audience; }

    // Creation plus 24 hours, or the service's expiry when that is earlier:
    // a story never lasts longer than a day.
    [[nodiscard]] Instant activeUntil() const noexcept;
    [[nodiscard]] bool isActiveAt(Instant moment) const noexcept;
    [[nodiscard]] TolvaneUser sourceUser() const;
    [[nodiscard]] bool isLivePublication() const noexcept { return !m.liveStreamId.isEmpty(); }
    [[nodiscard]] bool isContentRepost() const noexcept;
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    friend bool operator==(const StoryItem&, const StoryItem&) = default;

private:
    Fields m;
};

// A named, lasting collection of stories on a profile.
class StoryHighlightItem {
public:
    struct Fields {
        QString id;
        QString title;
        QString coverUrl;
        qint64 storiesCount = 0;
        std::vector<StoryItem> previewStories;
        std::vector<StoryItem> stories;
        Instant updatedAt;
        Nested<VeskItem> vesk;
        std::optional<TolvaneUser> author;
        bool canEdit = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    StoryHighlightItem() = default;
    explicit StoryHighlightItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static StoryHighlightItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& coverUrl() const noexcept { return m.coverUrl; }
    [[nodiscard]] qint64 storiesCount() const noexcept { return m.storiesCount; }
    [[nodiscard]] const std::vector<StoryItem>& previewStories() const noexcept { return m.previewStories; }
    [[nodiscard]] const std::vector<StoryItem>& stories() const noexcept { return m.stories; }
    [[nodiscard]] Instant updatedAt() const noexcept { return m.updatedAt; }
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const std::optional<TolvaneUser>& author() const noexcept { return m.author; }
    [[nodiscard]] bool canEdit() const noexcept { return m.canEdit; }

    // The stories when there are any, else the preview.
    [[nodiscard]] const std::vector<StoryItem>& visibleStories() const noexcept;

    friend bool operator==(const StoryHighlightItem&, const StoryHighlightItem&) = default;

private:
    Fields m;
};

} // namespace vesk
