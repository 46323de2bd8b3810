#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

class ShortItem;
class VideoNetworkEstimate;

// The stable identity of a video URL: resolved, without signature and
// expiry parameters, other parameters sorted, no fragment, so two signed
// links of one file compare equal. Only media the client trusts is
// rewritten; anything else keeps every parameter. Compared in memory only.
[[nodiscard]] QString videoPlaybackResourceIdentity(const QString& url);
// The identity of a clip's original source.
[[nodiscard]] QString originalClipPlaybackResourceIdentity(const ShortItem& clip);

// What an inline preview of a clip plays: an HLS master when there is one,
// else the quality the estimate affords at `screenEdge`, else the clip's
// preferred URL. `nowMs` is wall-clock time.
[[nodiscard]] QString feedPreviewPlaybackUrl(const ShortItem& clip, const VideoNetworkEstimate& estimate, qint64 nowMs,
                                             qint64 screenEdge = 1080);
// The URLs a preview may try, best first, without repeats; none for a
// locked clip.
[[nodiscard]] QStringList feedPreviewPlaybackCandidates(const ShortItem& clip, const VideoNetworkEstimate& estimate,
                                                        qint64 nowMs, qint64 screenEdge = 1080);

} // namespace vesk
