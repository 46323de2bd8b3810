#include "core/media/playback/video_playback_identity.h"

#include "core/media/app_media_url.h"
#include "core/media/content_media_routes.h"
#include "core/media/media_url_trust.h"
#include "core/media/playback/adaptive_video_quality.h"
#include "core/media/video_network_estimate.h"
#include "core/models/short_item.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace vesk {

namespace {

bool isSigningParameter(const QString& name)
{
    static const QStringList kPrefixes{QStringLiteral("x-amz-"), QStringLiteral("x-goog-"),
                                       QStringLiteral("cloudfront-")};
    static const QStringList kNames{QStringLiteral("access_token"), QStringLiteral("auth"),
                                    QStringLiteral("authorization"), QStringLiteral("exp"),
                                    QStringLiteral("expires"),       QStringLiteral("expiry"),
                                    QStringLiteral("key-pair-id"),   QStringLiteral("key_pair_id"),
                                    QStringLiteral("policy"),        QStringLiteral("sig"),
                                    QStringLiteral("signature"),     QStringLiteral("token")};
    const QString lower = name.toLower();
    return kNames.contains(lower)
        || std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](const QString& p) { return lower.startsWith(p); });
}

} // namespace

QString videoPlaybackResourceIdentity(const QString& url)
{
    const QString trimmed = url.trimmed();
    const QString resolved = resolveAppMediaUrl(trimmed);
    if (resolved.isEmpty()) {
        return trimmed;
    }
    QUrl parsed(resolved, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return resolved;
    }
    if (!isTrustedRemoteMediaUri(parsed) && !isScopedContentMediaUri(parsed)) {
        return resolved;
    }
    const QUrlQuery query(parsed);
    QList<QPair<QString, QString>> kept;
    for (const QPair<QString, QString>& item : query.queryItems(QUrl::FullyEncoded)) {
        if (!isSigningParameter(QUrl::fromPercentEncoding(item.first.toUtf8()))) {
            kept.append(item);
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QUrlQuery rebuilt;
    rebuilt.setQueryItems(kept);
    if (kept.isEmpty()) {
        parsed.setQuery(QString());
    } else {
        parsed.setQuery(rebuilt.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    parsed.setFragment(QString());
    return parsed.toString(QUrl::FullyEncoded | QUrl::RemoveFragment);
}

QString originalClipPlaybackResourceIdentity(const ShortItem& clip)
{
    if (!clip.sourceVideoUrl().trimmed().isEmpty()) {
        return videoPlaybackResourceIdentity(clip.sourceVideoUrl());
    }
    for (const PlaybackVariant& variant : clip.playbackVariants()) {
        if (variant.id() == u"source" && !variant.url().trimmed().isEmpty()) {
            return videoPlaybackResourceIdentity(variant.url());
        }
    }
    return videoPlaybackResourceIdentity(clip.videoUrl());
}

QString feedPreviewPlaybackUrl(const ShortItem& clip, const VideoNetworkEstimate& estimate, qint64 nowMs,
                               qint64 screenEdge)
{
    for (const PlaybackVariant& variant : clip.playbackVariants()) {
        if (!isAdaptiveVideoVariant(variant)) {
            continue;
        }
        const QUrl url(variant.url().trimmed(), QUrl::StrictMode);
        if (url.isValid() && url.path().endsWith(u"/hls/master.m3u8")) {
            return variant.url();
        }
    }
    if (const std::optional<PlaybackVariant> chosen =
            initialVideoVariant(clip.playbackVariants(), clip.durationMs(), estimate.fresh(nowMs), screenEdge)) {
        return chosen->url();
    }
    return clip.preferredPlaybackUrl();
}

QStringList feedPreviewPlaybackCandidates(const ShortItem& clip, const VideoNetworkEstimate& estimate, qint64 nowMs,
                                          qint64 screenEdge)
{
    QStringList candidates;
    if (clip.isLocked()) {
        return candidates;
    }
    const auto add = [&candidates](const QString& url) {
        const QString trimmed = url.trimmed();
        if (!trimmed.isEmpty() && !candidates.contains(trimmed)) {
            candidates.append(trimmed);
        }
    };
    add(feedPreviewPlaybackUrl(clip, estimate, nowMs, screenEdge));
    add(clip.videoUrl());
    for (const PlaybackVariant& variant : clip.playbackVariants()) {
        add(variant.url());
    }
    add(clip.sourceVideoUrl());
    return candidates;
}

} // namespace vesk
