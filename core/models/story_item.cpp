#include "core/models/story_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

namespace {

constexpr qint64 kStoryLifetimeMicros = 86'400LL * 1'000'000LL;

} // namespace

StoryItem StoryItem::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const JsonObject& stats = map(j[u"stats"]);
    Fields f;
    f.vesk = veskFromJson(j);
    f.adDisclosure = AdDisclosure::fromJson(j[u"ad_disclosure"], {.fallbackIsAd = isExactlyTrue(j[u"is_ad"])});
    f.id = models::id(j[u"id"]);
    f.matureContent = isExactlyTrue(j[u"mature_content"]);
    f.author = TolvaneUser::fromJson(map(first(j, {u"author", u"user"})));
    f.audience = str(j[u"audience"], QStringLiteral("public"));
    f.caption = str(first(j, {u"caption", u"text"}));
    f.imageUrl = mediaUrl(first(j, {u"image_url", u"image", u"media_url"}));
    f.videoUrl = mediaUrl(first(j, {u"video_url", u"video"}));
    f.posterUrl = mediaUrl(first(j, {u"poster_url", u"poster"}));
    f.mediaType = str(j[u"media_type"], QStringLiteral("image"));
    f.durationMs = readInt(j[u"duration_ms"], 0);
    f.createdAt = date(j[u"created_at"]);
    f.expiresAt = date(j[u"expires_at"]);
    f.viewsCount = readInt(first({{j, u"views_count"}, {j, u"views"}, {stats, u"views"}}), 0);
    f.repliesCount = readInt(first({{j, u"replies_count"}, {j, u"replies"}, {stats, u"replies"}}), 0);
    f.reactionsCount = readInt(first({{j, u"reactions_count"}, {j, u"reactions"}, {stats, u"reactions"}}), 0);
    f.hasSeen = anyExactlyTrue({{j, u"has_seen"}, {j, u"seen"}, {viewerMap, u"has_seen"}});
    f.hasLiked = anyExactlyTrue({{j, u"has_liked"}, {viewerMap, u"has_liked"}});
    f.isOwner = anyExactlyTrue({{j, u"is_owner"}, {viewerMap, u"is_owner"}});
    // A story that forbids replies also forbids reactions unless it says
    // otherwise about reactions; an absent switch is on.
    const JsonValue& reply = first({{j, u"can_reply"}, {viewerMap, u"can_reply"}});
    f.canReply = (!isPresent(reply) || isExactlyTrue(reply)) && !isExactlyFalse(j[u"replies_enabled"]);
    const JsonValue& react = first(
        {{j, u"can_react"}, {viewerMap, u"can_react"}, {j, u"can_reply"}, {viewerMap, u"can_reply"}});
    f.canReact = (!isPresent(react) || isExactlyTrue(react)) && !isExactlyFalse(j[u"reactions_enabled"]);
    f.isActive = !isExactlyFalse(j[u"is_active"]) && !isExactlyFalse(j[u"active"]);
    f.liveStreamId = models::id(j[u"live_stream_id"], {.allowEmpty = true});
    f.liveStatus = str(j[u"live_status"]).toLower();
    f.sharedContentKind = str(j[u"shared_content_kind"]);
    f.sharedContentId = models::id(j[u"shared_content_id"], {.allowEmpty = true});
    return StoryItem(std::move(f));
}

Instant StoryItem::activeUntil() const noexcept
{
    const Instant cap = m.createdAt.plusMicros(kStoryLifetimeMicros);
    return m.expiresAt < cap ? m.expiresAt : cap;
}

bool StoryItem::isActiveAt(Instant moment) const noexcept
{
    return m.isActive && activeUntil() > moment;
}

TolvaneUser StoryItem::sourceUser() const
{
    return m.vesk ? m.vesk->asUser() : m.author;
}

bool StoryItem::isContentRepost() const noexcept
{
    return (m.sharedContentKind == QLatin1String("post") || m.sharedContentKind == QLatin1String("short"))
        && !m.sharedContentId.isEmpty();
}

StoryHighlightItem StoryHighlightItem::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const std::vector<JsonObject> preview = list(j[u"stories_preview"]);
    const std::vector<JsonObject> stories = list(j[u"stories"]);
    const JsonObject& author = map(first(j, {u"author", u"user"}));
    Fields f;
    f.id = models::id(j[u"id"]);
    f.title = str(first(j, {u"title", u"name"}), QStringLiteral("Highlight"));
    f.coverUrl = mediaUrl(first(j, {u"cover_image_url", u"cover_url", u"custom_cover_url", u"image_url"}));
    const JsonValue& count = first(j, {u"stories_count", u"count"});
    f.storiesCount = isPresent(count) ? readInt(count, qint64(preview.size())) : qint64(stories.size());
    for (const JsonObject& story : preview) {
        f.previewStories.push_back(StoryItem::fromJson(story));
    }
    for (const JsonObject& story : stories) {
        f.stories.push_back(StoryItem::fromJson(story));
    }
    f.updatedAt = date(j[u"updated_at"]);
    f.vesk = veskFromJson(j);
    if (!author.isEmpty()) {
        f.author = TolvaneUser::fromJson(author);
    }
    f.canEdit = anyExactlyTrue({{j, u"can_edit"}, {viewerMap, u"can_edit"}, {viewerMap, u"is_owner"}});
    return StoryHighlightItem(std::move(f));
}

const std::vector<StoryItem>& StoryHighlightItem::visibleStories() const noexcept
{
    return m.stories.empty() ? m.previewStories : m.stories;
}

} // namespace vesk
