#include "core/state/content/content_merge.h"

#include <QHash>

#include <algorithm>

namespace vesk {

namespace {

bool blank(const QString& text)
{
    return text.trimmed().isEmpty();
}

const QString& freshText(const QString& kept, const QString& fresh)
{
    return blank(fresh) ? kept : fresh;
}

// Insertion-ordered: the first copy fixes the position, the chosen copy the
// value.
template <typename Record, typename Key, typename Prefer>
QList<Record> mergeInOrder(const QList<Record>& records, Key key, Prefer prefer)
{
    QList<Record> merged;
    merged.reserve(records.size());
    QHash<QString, qsizetype> positions;
    positions.reserve(records.size());
    for (const Record& record : records) {
        if (record.id().isEmpty()) {
            continue;
        }
        const QString recordKey = key(record);
        const auto found = positions.constFind(recordKey);
        if (found == positions.constEnd()) {
            positions.insert(recordKey, merged.size());
            merged.append(record);
        } else {
            Record& value = merged[*found];
            value = prefer(value, record);
        }
    }
    return merged;
}

template <typename Record, typename HasMedia, typename Score, typename Fresh>
Record preferComplete(const Record& a, const Record& b, HasMedia hasMedia, Score score, Fresh fresh)
{
    const bool aMedia = hasMedia(a);
    const bool bMedia = hasMedia(b);
    if (aMedia && !bMedia) {
        return fresh(a, b);
    }
    if (!aMedia && bMedia) {
        return b;
    }
    if (score(b) >= score(a)) {
        return b;
    }
    return fresh(a, b);
}

std::optional<VeskItem> optionalVesk(const VeskItem* vesk)
{
    return vesk ? std::optional<VeskItem>(*vesk) : std::nullopt;
}

// The engagement and tracking fields posts and clips share.
template <typename Fields, typename Record>
void freshShared(Fields& f, const Record& kept, const Record& fresh)
{
    f.vesk = mergeOptionalVesk(kept.vesk(), fresh.vesk());
    f.title = freshText(kept.title(), fresh.title());
    f.likes = fresh.likes();
    f.comments = fresh.comments();
    f.reposts = fresh.reposts();
    f.views = fresh.views();
    f.liked = fresh.liked();
    f.saved = fresh.saved();
    f.recommendationRequestId = freshText(kept.recommendationRequestId(), fresh.recommendationRequestId());
    f.recommendationSurface = freshText(kept.recommendationSurface(), fresh.recommendationSurface());
    f.recommendationSource = freshText(kept.recommendationSource(), fresh.recommendationSource());
    if (fresh.recommendationPolicyVersion() != 0) {
        f.recommendationPolicyVersion = fresh.recommendationPolicyVersion();
    }
    if (fresh.recommendationPosition()) {
        f.recommendationPosition = fresh.recommendationPosition();
    }
}

} // namespace

QString postMergeKey(const PostItem& post)
{
    if (!post.repostId().trimmed().isEmpty()) {
        return QStringLiteral("post-repost:") + post.repostId();
    }
    return QStringLiteral("post:") + post.id();
}

bool shortHasPreviewMedia(const ShortItem& clip)
{
    if (!blank(clip.coverUrl()) || !blank(clip.videoUrl())) {
        return true;
    }
    return std::any_of(clip.playbackVariants().begin(), clip.playbackVariants().end(),
                       [](const PlaybackVariant& variant) { return !blank(variant.url()); });
}

int shortCompletenessScore(const ShortItem& clip)
{
    int score = 0;
    score += blank(clip.videoUrl()) ? 0 : 16;
    score += std::any_of(clip.playbackVariants().begin(), clip.playbackVariants().end(),
                         [](const PlaybackVariant& variant) { return !blank(variant.url()); })
        ? 10
        : 0;
    score += blank(clip.coverUrl()) ? 0 : 8;
    score += clip.vesk() ? 4 : 0;
    score += blank(clip.title()) ? 0 : 2;
    score += blank(clip.shareUrl()) ? 0 : 1;
    return score;
}

ShortItem shortWithFreshEngagement(const ShortItem& kept, const ShortItem& fresh)
{
    ShortItem::Fields f = kept.fields();
    freshShared(f, kept, fresh);
    f.commentsEnabled = fresh.commentsEnabled();
    f.allowRemix = fresh.allowRemix();
    f.allowDuet = fresh.allowDuet();
    f.allowStitch = fresh.allowStitch();
    f.allowDownload = fresh.allowDownload();
    f.feedSurface = freshText(kept.feedSurface(), fresh.feedSurface());
    return ShortItem(std::move(f));
}

ShortItem preferCompleteShort(const ShortItem& earlier, const ShortItem& later)
{
    return preferComplete(earlier, later, shortHasPreviewMedia, shortCompletenessScore, shortWithFreshEngagement);
}

QList<ShortItem> mergeShortLists(const QList<ShortItem>& clips)
{
    return mergeInOrder(clips, [](const ShortItem& clip) { return clip.publicationKey(); }, preferCompleteShort);
}

bool postHasPreviewMedia(const PostItem& post)
{
    if (!blank(post.mediaUrl())) {
        return true;
    }
    return std::any_of(post.mediaUrls().begin(), post.mediaUrls().end(), [](const QString& url) { return !blank(url); });
}

int postCompletenessScore(const PostItem& post)
{
    int score = blank(post.mediaUrl()) ? 0 : 10;
    for (const QString& url : post.mediaUrls()) {
        score += blank(url) ? 0 : 6;
    }
    score += post.vesk() ? 4 : 0;
    score += blank(post.sourceUser().avatarUrl()) ? 0 : 3;
    score += blank(post.title()) ? 0 : 2;
    score += blank(post.text()) ? 0 : 2;
    score += post.linkAttachment().hasUrl() ? 1 : 0;
    return score;
}

PostItem postWithFreshEngagement(const PostItem& kept, const PostItem& fresh)
{
    PostItem::Fields f = kept.fields();
    freshShared(f, kept, fresh);
    f.text = freshText(kept.text(), fresh.text());
    f.repostText = freshText(kept.repostText(), fresh.repostText());
    f.pinned = fresh.pinned();
    if (fresh.adDisclosure().isAd()) {
        f.adDisclosure = fresh.adDisclosure();
    }
    f.isAd = kept.isAd() || fresh.isAd();
    if (!fresh.linkAttachment().url().trimmed().isEmpty()) {
        f.linkAttachment = fresh.linkAttachment();
    }
    return PostItem(std::move(f));
}

PostItem preferCompletePost(const PostItem& earlier, const PostItem& later)
{
    return preferComplete(earlier, later, postHasPreviewMedia, postCompletenessScore, postWithFreshEngagement);
}

QList<PostItem> mergeRankedPostLists(const QList<PostItem>& posts)
{
    return mergeInOrder(posts, postMergeKey, preferCompletePost);
}

QList<PostItem> mergePostLists(const QList<PostItem>& posts)
{
    QList<PostItem> merged = mergeRankedPostLists(posts);
    std::stable_sort(merged.begin(), merged.end(),
                     [](const PostItem& a, const PostItem& b) { return a.createdAt() > b.createdAt(); });
    return merged;
}

int veskCompletenessScore(const VeskItem& vesk)
{
    int score = vesk.canManage() ? 16 : 0;
    score += blank(vesk.avatarUrl()) ? 0 : 8;
    score += blank(vesk.coverUrl()) ? 0 : 6;
    score += blank(vesk.description()) ? 0 : 3;
    score += vesk.viewerSubscribed() ? 2 : 0;
    score += vesk.subscribers() > 0 ? 1 : 0;
    return score;
}

VeskItem preferCompleteVesk(const VeskItem& a, const VeskItem& b)
{
    std::optional<bool> preferLater;
    const auto& aTime = a.updatedAt();
    const auto& bTime = b.updatedAt();
    if (aTime && !bTime) {
        preferLater = false;
    } else if (!aTime && bTime) {
        preferLater = true;
    } else if (aTime && bTime && *aTime != *bTime) {
        preferLater = *bTime > *aTime;
    }
    if (!preferLater) {
        if (!a.canManage() && b.canManage()) {
            preferLater = true;
        } else if (!a.canManage() && !b.canManage() && a.subscribers() == 0 && b.subscribers() > 0) {
            preferLater = true;
        } else {
            preferLater = veskCompletenessScore(b) >= veskCompletenessScore(a);
        }
    }
    const VeskItem& preferred = *preferLater ? b : a;
    const VeskItem& other = *preferLater ? a : b;
    VeskItem::Fields f = preferred.fields();
    const auto fill = [](QString& field, const QString& from) {
        if (blank(field)) {
            field = from;
        }
    };
    fill(f.title, other.title());
    fill(f.slug, other.slug());
    fill(f.ownerId, other.ownerId());
    fill(f.description, other.description());
    fill(f.avatarUrl, other.avatarUrl());
    fill(f.coverUrl, other.coverUrl());
    fill(f.category, other.category());
    fill(f.language, other.language());
    fill(f.viewerRole, other.viewerRole());
    if (f.viewerPermissions.isEmpty()) {
        f.viewerPermissions = other.viewerPermissions();
    }
    f.verified = (aTime || bTime) ? preferred.verified() : (a.verified() || b.verified());
    return VeskItem(std::move(f));
}

std::optional<VeskItem> mergeOptionalVesk(const VeskItem* earlier, const VeskItem* later)
{
    if (!later) {
        return optionalVesk(earlier);
    }
    if (!earlier) {
        return *later;
    }
    return preferCompleteVesk(*earlier, *later);
}

ShortItem shortWithFallbackVesk(const ShortItem& clip, const VeskItem* fallback)
{
    if (!fallback || fallback->id().isEmpty()) {
        return clip;
    }
    ShortItem::Fields f = clip.fields();
    f.vesk = mergeOptionalVesk(clip.vesk(), fallback);
    return ShortItem(std::move(f));
}

PostItem postWithFallbackVesk(const PostItem& post, const VeskItem* fallback)
{
    PostItem::Fields f = post.fields();
    f.vesk = mergeOptionalVesk(post.vesk(), fallback);
    return PostItem(std::move(f));
}

} // namespace vesk
