#include "core/models/post_item.h"

#include "core/models/json_readers.h"
#include "core/models/patch_apply.h"

#include <algorithm>

namespace vesk {

using namespace models;

namespace {

// A counter of a repost comes from the reposted publication's "stats" only.
[[nodiscard]] qint64 readCounter(const JsonObject& j, const JsonObject& repost, bool isRepost, QStringView countKey,
                                 QStringView baseKey)
{
    if (isRepost) {
        return readInt(stat(repost, baseKey), 0);
    }
    return readInt(first({{j, countKey}, {j, baseKey}, {map(j[u"stats"]), baseKey}}), 0);
}

void readMedia(const JsonObject& j, PostItem::Fields& f)
{
    const JsonValue& media = first(j, {u"media", u"media_items", u"attachments", u"images", u"photos"});
    for (const JsonObject& item : list(media)) {
        PostMediaItem parsed = PostMediaItem::fromJson(item);
        if (!parsed.previewUrl().isEmpty()) {
            f.mediaItems.push_back(std::move(parsed));
        }
    }
    std::stable_sort(f.mediaItems.begin(), f.mediaItems.end(),
                     [](const PostMediaItem& a, const PostMediaItem& b) { return a.sortOrder() < b.sortOrder(); });

    QStringList urls;
    if (!f.mediaItems.empty()) {
        for (const PostMediaItem& item : f.mediaItems) {
            urls.append(item.previewUrl());
        }
    } else {
        urls = vesk::mediaUrls(media);
    }
    const JsonValue& direct = first(j, {u"media_url", u"image_url", u"image", u"photo_url", u"file_url",
                                        u"preview_url", u"poster_url", u"thumbnail_url", u"cover_url"});
    f.mediaUrl = isPresent(direct) ? models::mediaUrl(direct)
                                   : (urls.isEmpty() ? QString() : models::mediaUrl(JsonValue(urls.front())));
    if (!urls.isEmpty()) {
        f.mediaUrls = urls;
    } else if (!f.mediaUrl.isEmpty()) {
        f.mediaUrls = QStringList{f.mediaUrl};
    }
}

} // namespace

PostItem PostItem::fromJson(const JsonObject& j)
{
    const JsonObject& repost = map(j[u"repost"]);
    const JsonObject& meta = map(j[u"meta"]);
    const JsonObject& recommendation = map(j[u"recommendation"]);
    const JsonObject& discussion = map(j[u"discussion"]);
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const auto topOrMeta = [&](QStringView key) -> const JsonValue& { return first({{j, key}, {meta, key}}); };

    Fields f;
    f.repostId = models::id(first({{repost, u"id"}, {j, u"repost_id"}}), {.allowEmpty = true});
    const bool repostRow = !f.repostId.isEmpty();

    f.id = models::id(j[u"id"]);
    f.author = TolvaneUser::fromJson(map(first(j, {u"author", u"user"})));
    f.vesk = veskFromJson(j);
    f.originalVesk = originalRepostVesk(j);
    f.repostSource = RepostSource::fromJson(j[u"repost_source"]);
    f.isLocked = isExactlyTrue(viewerMap[u"is_locked"]);
    f.lockReason = str(viewerMap[u"lock_reason"]);
    f.title = str(topOrMeta(u"title"));
    f.contentFormat = str(topOrMeta(u"content_format"), QStringLiteral("post"));
    f.mediaAlbum = str(topOrMeta(u"media_album"));
    f.mediaLayout = str(topOrMeta(u"media_layout"), QStringLiteral("sequence"));
    f.readingMinutes = readInt(j[u"reading_minutes"], 0);
    f.textFormat = str(topOrMeta(u"text_format"), QStringLiteral("plain"));
    f.protectContent = readBool(topOrMeta(u"protect_content"), false);
    f.matureContent = readBool(topOrMeta(u"mature_content"), false);
    f.linkPreviewPosition = str(topOrMeta(u"link_preview_position"), QStringLiteral("below"));
    f.linkPreviewLarge = readBool(topOrMeta(u"link_preview_large"), false);
    f.silentPublish = readBool(topOrMeta(u"silent_publish"), false);
    f.repeatInterval = str(topOrMeta(u"repeat_interval"), QStringLiteral("none"));
    f.editorialChecklist = list(topOrMeta(u"editorial_checklist"));
    f.mentions = list(topOrMeta(u"mentions"));
    f.text = str(first(j, {u"text", u"content", u"caption", u"body"}));
    readMedia(j, f);
    f.createdAt = date(j[u"created_at"]);

    f.likes = readCounter(j, repost, repostRow, u"likes_count", u"likes");
    f.comments = readCounter(j, repost, repostRow, u"comments_count", u"comments");
    f.reposts = repostRow ? 0 : readCounter(j, repost, false, u"reposts_count", u"reposts");
    f.views = repostRow ? readInt(first({{map(repost[u"stats"]), u"views"}, {map(j[u"stats"]), u"views"}}), -1)
                        : readCounter(j, repost, false, u"views_count", u"views");
    f.liked = repostRow ? isExactlyTrue(viewer(repost, u"is_liked"))
                        : anyExactlyTrue({{j, u"liked"}, {j, u"is_liked"}, {viewerMap, u"is_liked"}});
    f.saved = anyExactlyTrue({{j, u"saved"}, {j, u"is_saved"}, {viewerMap, u"is_saved"}});
    f.pinned = anyExactlyTrue({{j, u"pinned"}, {j, u"is_pinned"}, {viewerMap, u"is_pinned"}});

    f.adDisclosure = AdDisclosure::fromJson(j[u"ad_disclosure"], {.fallbackIsAd = isExactlyTrue(j[u"is_ad"])});
    f.isAd = f.adDisclosure.isAd();
    f.linkAttachment = PostLinkAttachment::fromJson(j[u"link_attachment"]);
    f.category = str(topOrMeta(u"category"));
    f.tags = strings(topOrMeta(u"tags"));
    f.discussionThreadId = str(first({{discussion, u"chat_id"}, {discussion, u"thread_id"}}));
    if (!f.discussionThreadId.isEmpty() && !f.discussionThreadId.startsWith(QLatin1String("group-"))) {
        f.discussionThreadId.prepend(QLatin1String("group-"));
    }
    f.discussionTitle = str(discussion[u"title"]);
    f.repostText = str(first({{j, u"repost_text"}, {repost, u"comment"}}));
    f.poll = map(j[u"poll"]);
    f.recommendationRequestId = str(first({{j, u"recommendation_request_id"}, {recommendation, u"request_id"}}));
    f.recommendationSurface = str(first({{j, u"recommendation_surface"}, {recommendation, u"surface"}}));
    f.recommendationPolicyVersion =
        readInt(first({{j, u"recommendation_policy_version"}, {recommendation, u"policy_version"}}), 0);
    if (isPresent(recommendation[u"position"])) {
        f.recommendationPosition = readInt(recommendation[u"position"], 0);
    }
    f.recommendationSource = str(recommendation[u"source"]);
    f.hasSeen = isExactlyTrue(viewerMap[u"has_seen"]);
    f.status = str(j[u"status"], QStringLiteral("published"));
    f.publishAt = optionalDate(first(j, {u"publish_at", u"scheduled_at"}));
    f.publishedAt = optionalDate(j[u"published_at"]);
    f.updatedAt = optionalDate(j[u"updated_at"]);
    f.audience = str(j[u"audience"], QStringLiteral("public"));
    f.commentsEnabled = readBool(j[u"comments_enabled"], true);
    f.allowReposts = readBool(topOrMeta(u"allow_reposts"), true);
    f.copyrightCheck = readBool(topOrMeta(u"copyright_check"), false);
    f.canEdit = isExactlyTrue(viewerMap[u"can_edit"]);
    f.canDelete = isExactlyTrue(viewerMap[u"can_delete"]);
    f.canPublish = isExactlyTrue(viewerMap[u"can_publish"]);
    f.liveStreamId = models::id(topOrMeta(u"live_stream_id"), {.allowEmpty = true});
    f.liveStatus = str(topOrMeta(u"live_status")).toLower();
    return PostItem(std::move(f));
}

PostItem PostItem::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.adDisclosure, p.adDisclosure);
    if (p.vesk) {
        f.vesk = *p.vesk;
    }
    applyPatch(f.canDelete, p.canDelete);
    applyPatch(f.canEdit, p.canEdit);
    applyPatch(f.comments, p.comments);
    applyPatch(f.commentsEnabled, p.commentsEnabled);
    applyPatch(f.createdAt, p.createdAt);
    applyPatch(f.isAd, p.isAd);
    applyPatch(f.liked, p.liked);
    applyPatch(f.likes, p.likes);
    applyPatch(f.linkAttachment, p.linkAttachment);
    applyPatch(f.matureContent, p.matureContent);
    applyPatch(f.mediaItems, p.mediaItems);
    applyPatch(f.mediaUrl, p.mediaUrl);
    applyPatch(f.mediaUrls, p.mediaUrls);
    if (p.originalVesk) {
        f.originalVesk = *p.originalVesk;
    }
    applyPatch(f.pinned, p.pinned);
    if (p.publishAt) {
        f.publishAt = *p.publishAt;
    }
    applyPatch(f.recommendationPolicyVersion, p.recommendationPolicyVersion);
    if (p.recommendationPosition) {
        f.recommendationPosition = *p.recommendationPosition;
    }
    applyPatch(f.recommendationRequestId, p.recommendationRequestId);
    applyPatch(f.recommendationSource, p.recommendationSource);
    applyPatch(f.recommendationSurface, p.recommendationSurface);
    applyPatch(f.repostId, p.repostId);
    if (p.repostSource) {
        f.repostSource = *p.repostSource;
    }
    applyPatch(f.repostText, p.repostText);
    applyPatch(f.reposts, p.reposts);
    applyPatch(f.saved, p.saved);
    applyPatch(f.status, p.status);
    applyPatch(f.text, p.text);
    applyPatch(f.title, p.title);
    applyPatch(f.views, p.views);
    return PostItem(std::move(f));
}

bool PostItem::isRepost() const
{
    return !m.repostId.trimmed().isEmpty();
}

TolvaneUser PostItem::sourceUser() const
{
    if (!m.vesk) {
        return m.author;
    }
    TolvaneUser user = m.vesk->asUser();
    if (isRepost() || !user.avatarUrl().trimmed().isEmpty() || m.author.avatarUrl().trimmed().isEmpty()) {
        return user;
    }
    TolvaneUser::Fields f = user.fields();
    f.avatarUrl = m.author.avatarUrl();
    return TolvaneUser(std::move(f));
}

QString PostItem::publicationKey() const
{
    if (isRepost()) {
        return QStringLiteral("post-repost:") + repostTargetId(m.repostId);
    }
    return QStringLiteral("post:") + m.id;
}

QString PostItem::commentContentId() const
{
    return isRepost() ? repostTargetId(m.repostId) : m.id;
}

} // namespace vesk
