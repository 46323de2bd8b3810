#pragma once

#include "core/json/json_value.h"
#include "core/models/ad_disclosure.h"
#include "core/models/nested.h"
#include "core/models/post_media_item.h"
#include "core/models/repost_source.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk {

// A post wherever one is shown. A repost is a row with a "repost" object:
// its counters and its identity come from the reposted publication.
class PostItem {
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
        QString contentFormat = QStringLiteral("post");
        QString mediaAlbum;
        QString mediaLayout = QStringLiteral("sequence");
        qint64 readingMinutes = 0;
        QString textFormat = QStringLiteral("plain");
        bool protectContent = false;
        bool matureContent = false;
        QString linkPreviewPosition = QStringLiteral("below");
        bool linkPreviewLarge = false;
        bool silentPublish = false;
        QString repeatInterval = QStringLiteral("none");
        std::vector<JsonObject> editorialChecklist;
        std::vector<JsonObject> mentions;
        QString text;
        QString mediaUrl;
        QStringList mediaUrls;
        Instant createdAt;
        qint64 likes = 0;
        qint64 comments = 0;
        qint64 reposts = 0;
        // -1: a repost's views are unknown.
        qint64 views = 0;
        bool liked = false;
        bool saved = false;
        bool pinned = false;
        bool isAd = false;
        AdDisclosure adDisclosure;
        PostLinkAttachment linkAttachment;
        std::vector<PostMediaItem> mediaItems;
        QString category;
        QStringList tags;
        QString discussionThreadId;
        QString discussionTitle;
        QString repostText;
        QString repostId;
        JsonObject poll;
        QString recommendationRequestId;
        QString recommendationSurface;
        qint64 recommendationPolicyVersion = 0;
        std::optional<qint64> recommendationPosition;
        QString recommendationSource;
        bool hasSeen = false;
        QString status = QStringLiteral("published");
        std::optional<Instant> publishAt;
        std::optional<Instant> publishedAt;
        std::optional<Instant> updatedAt;
        QString audience = QStringLiteral("public");
        bool commentsEnabled = true;
        bool allowReposts = true;
        bool copyrightCheck = false;
        bool canEdit = false;
        bool canDelete = false;
        bool canPublish = false;
        QString liveStreamId;
        QString liveStatus;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Fields copyWith may replace; none can be cleared to absent, and nothing
    // is derived again (a new disclosure leaves isAd, new media items leave
    // mediaUrls).
    struct Patch {
        std::optional<AdDisclosure> adDisclosure{};
        std::optional<VeskItem> vesk{};
        std::optional<bool> canDelete{};
        std::optional<bool> canEdit{};
        std::optional<qint64> comments{};
        std::optional<bool> commentsEnabled{};
        std::optional<Instant> createdAt{};
        std::optional<bool> isAd{};
        std::optional<bool> liked{};
        std::optional<qint64> likes{};
        std::optional<PostLinkAttachment> linkAttachment{};
        std::optional<bool> matureContent{};
        std::optional<std::vector<PostMediaItem>> mediaItems{};
        std::optional<QString> mediaUrl{};
        std::optional<QStringList> mediaUrls{};
        std::optional<VeskItem> originalVesk{};
        std::optional<bool> pinned{};
        std::optional<Instant> publishAt{};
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
        std::optional<QString> status{};
        std::optional<QString> text{};
        std::optional<QString> title{};
        std::optional<qint64> views{};
    };

    PostItem() = default;
    explicit PostItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static PostItem fromJson(const JsonObject& json);
    [[nodiscard]] PostItem copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    // nullptr when absent.
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const VeskItem* originalVesk() const noexcept { return m.originalVesk.get(); }
    [[nodiscard]] const RepostSource* repostSource() const noexcept { return m.repostSource.get(); }
    [[nodiscard]] bool isLocked() const noexcept { return m.isLocked; }
    [[nodiscard]] const QString& lockReason() const noexcept { return m.lockReason; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& contentFormat() const noexcept { return m.contentFormat; }
    [[nodiscard]] const QString& mediaAlbum() const noexcept { return m.mediaAlbum; }
    [[nodiscard]] const QString& mediaLayout() const noexcept { return m.mediaLayout; }
    [[nodiscard]] qint64 readingMinutes() const noexcept { return m.readingMinutes; }
    [[nodiscard]] const QString& textFormat() const noexcept { return m.textFormat; }
    [[nodiscard]] bool protectContent() const noexcept { return m.protectContent; }
    [[nodiscard]] bool matureContent() const noexcept { return m.matureContent; }
    [[nodiscard]] const QString& linkPreviewPosition() const noexcept { return m.linkPreviewPosition; }
    [[nodiscard]] bool linkPreviewLarge() const noexcept { return m.linkPreviewLarge; }
    [[nodiscard]] bool silentPublish() const noexcept { return m.silentPublish; }
    [[nodiscard]] const QString& repeatInterval() const noexcept { return m.repeatInterval; }
    [[nodiscard]] const std::vector<JsonObject>& editorialChecklist() const noexcept { return m.editorialChecklist; }
    [[nodiscard]] const std::vector<JsonObject>& mentions() const noexcept { return m.mentions; }
    [[nodiscard]] const QString& text() const noexcept { return m.text; }
    [[nodiscard]] const QString& mediaUrl() const noexcept { return m.mediaUrl; }
    [[nodiscard]] const QStringList& mediaUrls() const noexcept { return m.mediaUrls; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] qint64 likes() const noexcept { return m.likes; }
    [[nodiscard]] qint64 comments() const noexcept { return m.comments; }
    [[nodiscard]] qint64 reposts() const noexcept { return m.reposts; }
    [[nodiscard]] qint64 views() const noexcept { return m.views; }
    [[nodiscard]] bool liked() const noexcept { return m.liked; }
    [[nodiscard]] bool saved() const noexcept { return m.saved; }
    [[nodiscard]] bool pinned() const noexcept { return m.pinned; }
    [[nodiscard]] bool isAd() const noexcept { return m.isAd; }
    [[nodiscard]] const AdDisclosure& adDisclosure() const noexcept { return m.adDisclosure; }
    [[nodiscard]] const PostLinkAttachment& linkAttachment() const noexcept { return m.linkAttachment; }
    [[nodiscard]] const std::vector<PostMediaItem>& mediaItems() const noexcept { return m.mediaItems; }
    [[nodiscard]] const QString& category() const noexcept { return m.category; }
    [[nodiscard]] const QStringList& tags() const noexcept { return m.tags; }
    [[nodiscard]] const QString& discussionThreadId() const noexcept { return m.discussionThreadId; }
    [[nodiscard]] const QString& discussionTitle() const noexcept { return m.discussionTitle; }
    [[nodiscard]] const QString& repostText() const noexcept { return m.repostText; }
    [[nodiscard]] const QString& repostId() const noexcept { return m.repostId; }
    [[nodiscard]] const JsonObject& poll() const noexcept { return m.poll; }
    [[nodiscard]] const QString& recommendationRequestId() const noexcept { return m.recommendationRequestId; }
    [[nodiscard]] const QString& recommendationSurface() const noexcept { return m.recommendationSurface; }
    [[nodiscard]] qint64 recommendationPolicyVersion() const noexcept { return m.recommendationPolicyVersion; }
    [[nodiscard]] const std::optional<qint64>& recommendationPosition() const noexcept { return m.recommendationPosition; }
    [[nodiscard]] const QString& recommendationSource() const noexcept { return m.recommendationSource; }
    [[nodiscard]] bool hasSeen() const noexcept { return m.hasSeen; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const std::optional<Instant>& publishAt() const noexcept { return m.publishAt; }
    [[nodiscard]] const std::optional<Instant>& publishedAt() const noexcept { return m.publishedAt; }
    [[nodiscard]] const std::optional<Instant>& updatedAt() const noexcept { return m.updatedAt; }
    [[nodiscard]] const QString& audience() const noexcept { return m.audience; }
    [[nodiscard]] bool commentsEnabled() const noexcept { return m.commentsEnabled; }
    [[nodiscard]] bool allowReposts() const noexcept { return m.allowReposts; }
    [[nodiscard]] bool copyrightCheck() const noexcept { return m.copyrightCheck; }
    [[nodiscard]] bool canEdit() const noexcept { return m.canEdit; }
    [[nodiscard]] bool canDelete() const noexcept { return m.canDelete; }
    [[nodiscard]] bool canPublish() const noexcept { return m.canPublish; }
    [[nodiscard]] const QString& liveStreamId() const noexcept { return m.liveStreamId; }
    [[nodiscard]] const QString& liveStatus() const noexcept { return m.liveStatus; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    [[nodiscard]] bool isRepost() const;
    // The user shown as the author: the vesk's user form, with the author's
    // avatar when the vesk has none (except for a repost).
    [[nodiscard]] TolvaneUser sourceUser() const;
    // "post-repost:" + the reposted id for a repost, else "post:" + id.
    [[nodiscard]] QString publicationKey() const;
    // The id comments belong to: the reposted publication for a repost.
    [[nodiscard]] QString commentContentId() const;
    [[nodiscard]] bool isPublished() const noexcept { return m.status == QLatin1String("published"); }
    [[nodiscard]] bool isDraft() const noexcept { return m.status == QLatin1String("draft"); }
    [[nodiscard]] bool isScheduled() const noexcept { return m.status == QLatin1String("scheduled"); }
    [[nodiscard]] bool isLivePublication() const noexcept { return !m.liveStreamId.isEmpty(); }

    friend bool operator==(const PostItem&, const PostItem&) = default;

private:
    Fields m;
};

} // namespace vesk
