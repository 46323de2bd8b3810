#include "core/models/short_item.h"

#include "core/models/patch_apply.h"

namespace vesk {

namespace {

// A rendition is adaptive when its id, label or URL names HLS.
[[nodiscard]] bool isAdaptive(const PlaybackVariant& variant)
{
    const QString text = (variant.id() + QLatin1Char(' ') + variant.label() + QLatin1Char(' ') + variant.url()).toLower();
    return text.contains(QLatin1String(".m3u8")) || text.contains(QLatin1String("hls"))
        || text.contains(QLatin1String("adaptive"));
}

} // namespace

ShortItem ShortItem::copyWith(const Patch& p) const
{
    Fields f = m;
    if (p.adDisclosure) {
        f.adDisclosure = *p.adDisclosure;
        f.paidPromotion = p.adDisclosure->isAd();
    }
    applyPatch(f.allowDownload, p.allowDownload);
    applyPatch(f.allowDuet, p.allowDuet);
    applyPatch(f.allowRemix, p.allowRemix);
    applyPatch(f.allowStitch, p.allowStitch);
    applyPatch(f.audience, p.audience);
    applyPatch(f.autoCaptions, p.autoCaptions);
    if (p.clearVesk) {
        f.vesk = Nested<VeskItem>();
    } else if (p.vesk) {
        f.vesk = *p.vesk;
    }
    applyPatch(f.canDelete, p.canDelete);
    if (p.clearCanEdit) {
        f.canEdit.reset();
    } else if (p.canEdit) {
        f.canEdit = *p.canEdit;
    }
    applyPatch(f.canManageDerivatives, p.canManageDerivatives);
    applyPatch(f.canOpenDerivativeGraph, p.canOpenDerivativeGraph);
    applyPatch(f.category, p.category);
    applyPatch(f.comments, p.comments);
    applyPatch(f.commentsEnabled, p.commentsEnabled);
    applyPatch(f.copyrightCheck, p.copyrightCheck);
    applyPatch(f.coverUrl, p.coverUrl);
    applyPatch(f.createdAt, p.createdAt);
    applyPatch(f.feedSurface, p.feedSurface);
    applyPatch(f.hasSeen, p.hasSeen);
    applyPatch(f.isAiGenerated, p.isAiGenerated);
    applyPatch(f.isOwner, p.isOwner);
    applyPatch(f.liked, p.liked);
    applyPatch(f.likes, p.likes);
    applyPatch(f.matureContent, p.matureContent);
    if (p.originalVesk) {
        f.originalVesk = *p.originalVesk;
    }
    applyPatch(f.playbackVariants, p.playbackVariants);
    applyPatch(f.publishSettings, p.publishSettings);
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
    applyPatch(f.shareUrl, p.shareUrl);
    applyPatch(f.title, p.title);
    applyPatch(f.topics, p.topics);
    applyPatch(f.videoUrl, p.videoUrl);
    applyPatch(f.views, p.views);
    return ShortItem(std::move(f));
}

ShortItem ShortItem::withFreshContent(const ShortItem& fresh) const
{
    if (fresh.m.id != m.id) {
        return *this;
    }
    const Fields& t = m;
    const Fields& s = fresh.publicationKey() == publicationKey() ? fresh.m : m;
    Fields f = fresh.m;
    f.vesk = s.vesk;
    if (s.originalVesk) {
        f.originalVesk = s.originalVesk;
    }
    if (s.repostSource) {
        f.repostSource = s.repostSource;
    }
    f.views = s.views;
    f.likes = s.likes;
    f.comments = s.comments;
    f.reposts = s.reposts;
    f.liked = s.liked;
    f.isOwner = s.isOwner;
    f.canDelete = s.canDelete;
    f.canManageDerivatives = s.canManageDerivatives;
    f.canOpenDerivativeGraph = s.canOpenDerivativeGraph;
    f.shareUrl = s.shareUrl;
    f.repostText = s.repostText;
    if (isRepost()) {
        f.canEdit = false;
    } else {
        f.canEdit = s.canEdit;
    }
    f.repostId = t.repostId;
    f.createdAt = t.createdAt;
    f.feedSurface = t.feedSurface.isEmpty() ? fresh.m.feedSurface : t.feedSurface;
    f.recommendationRequestId =
        t.recommendationRequestId.isEmpty() ? fresh.m.recommendationRequestId : t.recommendationRequestId;
    f.recommendationSurface = t.recommendationSurface.isEmpty() ? fresh.m.recommendationSurface : t.recommendationSurface;
    f.recommendationSource = t.recommendationSource.isEmpty() ? fresh.m.recommendationSource : t.recommendationSource;
    f.recommendationPolicyVersion =
        t.recommendationPolicyVersion != 0 ? t.recommendationPolicyVersion : fresh.m.recommendationPolicyVersion;
    f.recommendationPosition = t.recommendationPosition ? t.recommendationPosition : fresh.m.recommendationPosition;
    f.hasSeen = t.hasSeen || fresh.m.hasSeen;
    return ShortItem(std::move(f));
}

bool ShortItem::isRepost() const
{
    return !m.repostId.trimmed().isEmpty();
}

QString ShortItem::publicationKey() const
{
    if (isRepost()) {
        return QStringLiteral("short-repost:") + repostTargetId(m.repostId);
    }
    return QStringLiteral("short:") + m.id;
}

TolvaneUser ShortItem::sourceUser() const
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

TolvaneUser ShortItem::originalSourceUser() const
{
    return m.originalVesk ? m.originalVesk->asUser() : m.author;
}

QString ShortItem::preferredPlaybackUrl() const
{
    std::vector<const PlaybackVariant*> candidates;
    for (const PlaybackVariant& variant : m.playbackVariants) {
        if (!variant.url().trimmed().isEmpty()) {
            candidates.push_back(&variant);
        }
    }
    static const QLatin1String kPreferences[] = {
        QLatin1String("feed_hd"), QLatin1String("mobile_hd"),   QLatin1String("mobile_sd"),
        QLatin1String("feed_sd"), QLatin1String("source_copy"), QLatin1String("source"),
    };
    for (QLatin1String preference : kPreferences) {
        for (const PlaybackVariant* candidate : candidates) {
            const QString name = (candidate->id() + QLatin1Char(' ') + candidate->label()).toLower();
            if (!isAdaptive(*candidate) && name.contains(preference)) {
                return candidate->url().trimmed();
            }
        }
    }
    for (const PlaybackVariant* candidate : candidates) {
        if (!isAdaptive(*candidate)) {
            return candidate->url().trimmed();
        }
    }
    const QString video = m.videoUrl.trimmed();
    if (!video.isEmpty()) {
        return video;
    }
    return candidates.empty() ? QString() : candidates.front()->url().trimmed();
}

} // namespace vesk
