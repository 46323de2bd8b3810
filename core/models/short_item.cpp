#include "core/models/short_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

namespace {

// A repost takes its counters only from "stats"; a present flat key that is
// not a number gives 0 without looking there.
[[nodiscard]] qint64 readCounter(const JsonObject& j, const JsonObject& stats, bool isRepost, QStringView countKey,
                                 QStringView baseKey)
{
    if (!isRepost) {
        const JsonValue& flat = first(j, {countKey, baseKey});
        if (isPresent(flat)) {
            return readInt(flat, 0);
        }
    }
    return readInt(stats[baseKey], 0);
}

void readPlayback(const JsonObject& j, const JsonObject& transcode, ShortItem::Fields& f)
{
    f.sourceVideoUrl = models::mediaUrl(j[u"source_video_url"]);
    if (f.sourceVideoUrl.isEmpty()) {
        f.sourceVideoUrl = models::mediaUrl(transcode[u"source_url"]);
    }
    f.videoUrl = firstNonEmpty({models::mediaUrl(j[u"playback_url"]), models::mediaUrl(transcode[u"playback_url"]),
                                models::mediaUrl(j[u"video_url"]), models::mediaUrl(j[u"file_url"]),
                                f.sourceVideoUrl});
    const JsonValue& raw = first({{j, u"playback_variants"}, {transcode, u"variants"}});
    f.playbackVariants = vesk::playbackVariants(raw);
    if (f.playbackVariants.empty()) {
        f.playbackVariants = vesk::playbackVariants(transcode[u"profiles"]);
    }
    prependAutomaticVariant(f.playbackVariants, f.videoUrl);
}

} // namespace

ShortItem ShortItem::fromJson(const JsonObject& j)
{
    const JsonObject& viewerMap = map(j[u"viewer"]);
    const JsonObject& reuse = map(j[u"reuse"]);
    const JsonObject& settings = map(j[u"publish_settings"]);
    const JsonObject& recommendation = map(j[u"recommendation"]);
    const JsonObject& repost = map(j[u"repost"]);
    const JsonObject& transcode = map(j[u"transcode"]);
    const JsonObject& stats = map(j[u"stats"]);
    const JsonObject& audioMap = map(j[u"audio"]);
    const JsonObject& audioModeration = map(audioMap[u"moderation"]);

    Fields f;
    f.repostId = models::id(first({{repost, u"id"}, {j, u"repost_id"}}), {.allowEmpty = true});
    const bool repostRow = !f.repostId.trimmed().isEmpty();

    f.id = models::id(j[u"id"]);
    f.author = TolvaneUser::fromJson(map(first(j, {u"author", u"user"})));
    f.vesk = veskFromJson(j);
    f.originalVesk = originalRepostVesk(j);
    f.repostSource = RepostSource::fromJson(j[u"repost_source"]);
    f.isLocked = isExactlyTrue(viewerMap[u"is_locked"]);
    f.lockReason = str(viewerMap[u"lock_reason"]);
    f.title = str(first(j, {u"title", u"caption", u"description"}));
    f.mentions = list(first({{j, u"mentions"}, {settings, u"mentions"}}));
    f.coverUrl = models::mediaUrl(first(
        j, {u"cover_url", u"thumbnail", u"thumbnail_url", u"image_url", u"image", u"preview_url", u"poster_url"}));
    readPlayback(j, transcode, f);
    f.width = readInt(j[u"width"], 0);
    f.height = readInt(j[u"height"], 0);
    f.createdAt = date(first(j, {u"created_at", u"published_at", u"date", u"timestamp"}));

    f.likes = readCounter(j, stats, repostRow, u"likes_count", u"likes");
    f.comments = readCounter(j, stats, repostRow, u"comments_count", u"comments");
    f.reposts = repostRow ? 0 : readCounter(j, stats, false, u"reposts_count", u"reposts");
    f.views = readCounter(j, stats, repostRow, u"views_count", u"views");
    if (isExactlyTrue(viewerMap[u"is_liked"])) {
        f.liked = true;
    } else {
        f.liked = !repostRow && anyExactlyTrue({{j, u"liked"}, {j, u"is_liked"}});
    }
    f.saved = anyExactlyTrue({{j, u"saved"}, {j, u"is_saved"}, {viewerMap, u"is_saved"}});
    f.category = str(first({{j, u"category"}, {settings, u"category"}}));
    f.audience = str(first({{j, u"audience"}, {settings, u"audience"}}), QStringLiteral("public"));
    f.publishSettings = settings;
    if (hasKey(viewerMap, u"can_edit") || hasKey(j, u"can_edit")) {
        f.canEdit = readBool(first({{viewerMap, u"can_edit"}, {j, u"can_edit"}}), false);
    }
    f.topics = strings(first({{j, u"topics"}, {settings, u"tags"}}));
    f.commentsEnabled = readBool(j[u"comments_enabled"], true);
    f.allowRemix = readBool(first({{viewerMap, u"can_remix"}, {reuse, u"allow_remix"}, {j, u"allow_remix"}}), true);
    f.allowDuet = readBool(first({{viewerMap, u"can_duet"}, {reuse, u"allow_duet"}, {j, u"allow_duet"}}), true);
    f.allowStitch = readBool(first({{viewerMap, u"can_stitch"}, {reuse, u"allow_stitch"}, {j, u"allow_stitch"}}), true);
    f.allowDownload =
        readBool(first({{viewerMap, u"can_download"}, {reuse, u"allow_download"}, {j, u"allow_download"}}), true);
    f.autoCaptions = readBool(first({{settings, u"auto_captions"}, {j, u"auto_captions"}}), true);
    f.copyrightCheck = readBool(first({{settings, u"copyright_check"}, {j, u"copyright_check"}}), true);
    f.matureContent = readBool(first({{settings, u"mature_content"}, {j, u"mature_content"}}), false);
    f.durationMs = readInt(first(j, {u"duration_ms", u"duration"}), 0);
    f.completionRate = readDouble(first({{j, u"completion_rate"}, {stats, u"completion_rate"}}));
    f.avgWatchRatio = readDouble(first({{j, u"avg_watch_ratio"}, {stats, u"avg_watch_ratio"}}));
    f.derivativeKind = str(reuse[u"derivative_kind"], QStringLiteral("original"));
    f.originalShortId = models::id(reuse[u"original_short_id"], {.allowEmpty = true});
    f.derivativesCount = readInt(reuse[u"derivatives_count"], 0);
    f.visibleDerivativesCount = readInt(reuse[u"visible_derivatives_count"], 0);
    f.hiddenDerivativesCount = readInt(reuse[u"hidden_derivatives_count"], 0);
    f.feedSurface = str(j[u"feed_surface"]);
    f.recommendationRequestId = str(first({{j, u"recommendation_request_id"}, {recommendation, u"request_id"}}));
    f.recommendationSurface = str(first({{j, u"recommendation_surface"}, {recommendation, u"surface"}}));
    f.recommendationPolicyVersion =
        readInt(first({{j, u"recommendation_policy_version"}, {recommendation, u"policy_version"}}), 0);
    if (isPresent(recommendation[u"position"])) {
        f.recommendationPosition = readInt(recommendation[u"position"], 0);
    }
    f.recommendationSource = str(recommendation[u"source"]);
    f.hasSeen = isExactlyTrue(viewerMap[u"has_seen"]);
    f.shareUrl = str(j[u"share_url"]);
    const bool fallbackIsAd = isExactlyTrue(j[u"is_ad"]) || readBool(settings[u"paid_promotion"], false);
    f.adDisclosure = AdDisclosure::fromJson(j[u"ad_disclosure"], {.fallbackIsAd = fallbackIsAd});
    const JsonValue& paid = first({{settings, u"paid_promotion"}, {j, u"paid_promotion"}});
    f.paidPromotion = isPresent(paid) ? readBool(paid, false) : f.adDisclosure.isAd();
    f.adOverlay = ShortAdOverlay::tryParse(
        first({{j, u"ad_overlay"}, {j, u"advertising_overlay"}, {settings, u"ad_overlay"}}));
    f.audio = ClipAudioBinding::fromJson(j[u"audio"]);
    f.isOwner = readBool(first({{viewerMap, u"is_owner"}, {j, u"is_owner"}}), false);
    f.canDelete = readBool(first({{viewerMap, u"can_delete"}, {j, u"can_delete"}}), false);
    f.canManageDerivatives =
        readBool(first({{viewerMap, u"can_manage_derivatives"}, {j, u"can_manage_derivatives"}}), false);
    f.canOpenDerivativeGraph =
        readBool(first({{viewerMap, u"can_open_derivative_graph"}, {j, u"can_open_derivative_graph"}}), false);
    f.isAiGenerated = readBool(first({{j, u"is_ai_generated"}, {settings, u"is_ai_generated"}}), false);
    f.audioDisabled = readBool(first({{j, u"audio_disabled"}, {audioModeration, u"disabled"}}), false);
    f.repostText = str(first({{j, u"repost_text"}, {repost, u"comment"}}));
    return ShortItem(std::move(f));
}

} // namespace vesk
