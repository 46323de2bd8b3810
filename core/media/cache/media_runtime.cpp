#include "core/media/cache/media_runtime.h"

#include "core/media/playback/feed_preview_coordinator.h"
#include "core/media/playback/preview_video_queue.h"
#include "core/media/playback/video_players.h"

#include "core/media/background_media_pip.h"
#include "core/media/cache/decoded_image_cache.h"
#include "core/media/media_download_gate.h"
#include "core/media/media_playback_priority.h"
#include "core/media/post_image_disk_cache.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/qt_timer_source.h"

#include <QPointer>

namespace vesk {

namespace {

// Forwards to whichever decoded-image cache is plugged in now.
class ForwardingDecodedImages final : public DecodedImageCache {
public:
    explicit ForwardingDecodedImages(DecodedImageCache*& target) : m_target(target) {}
    void clear() override
    {
        if (m_target) {
            m_target->clear();
        }
    }

private:
    DecodedImageCache*& m_target;
};

} // namespace

MediaRuntime::MediaRuntime(Options options)
    // The cache's budgets run on the runtime's timers: its own when none were given.
    : m_ownTimers(options.timers ? nullptr : std::make_unique<QtTimerSource>())
    , m_forwardedDecodedImages(std::make_unique<ForwardingDecodedImages>(m_decodedImages))
    , m_gate(std::make_unique<MediaDownloadGate>(kDownloadSlots))
    , m_estimate(std::make_unique<VideoNetworkEstimate>())
    , m_playbackPriority(options.playbackPriority ? std::move(options.playbackPriority)
                                                  : std::make_shared<MediaPlaybackPriority>())
    , m_videoPlayers(std::move(options.videoPlayers))
    , m_backgroundMedia(std::make_unique<BackgroundMediaPip>(options.messenger))
    , m_videoBackend(options.videoBackend)
    , m_timers(options.timers)
    , m_clock(options.clock)
{
    AppMediaCache::Options cache;
    cache.gate = m_gate.get();
    cache.timers = &timerSource();
    cache.clock = options.clock;
    cache.decodedImages = m_forwardedDecodedImages.get();
    cache.clientFactory = std::move(options.clientFactory);
    cache.base = options.base;
    m_mediaCache = std::make_unique<AppMediaCache>(std::move(cache));
    m_postImageDisk = std::make_unique<PostImageDiskCache>(
        PostImageDiskCache::Options{std::move(options.secureStore), options.random, options.clock, options.base});
    m_previewVideos = std::make_unique<PreviewVideoQueue>(timerSource());
    m_feedPreviews = std::make_unique<FeedPreviewCoordinator>(timerSource(), *m_previewVideos);
    m_feedPreviews->setFrameClock(options.frames);
    m_feedAudio = std::make_unique<FeedAudioSession>();
    m_chatClipsAudio = std::make_unique<FeedAudioSession>();
    if (options.messenger) {
        m_exporter = std::make_unique<DeviceMediaExporter>(DeviceMediaExporter::Dependencies{
            .messenger = options.messenger,
            .clock = options.clock,
            .remoteMediaFiles = remoteMediaFiles(),
        });
    }
}

MediaRuntime::~MediaRuntime() = default;

void MediaRuntime::setDecodedImageCache(DecodedImageCache* cache)
{
    m_decodedImages = cache;
}

DeviceMediaExporter::RemoteMediaFiles MediaRuntime::remoteMediaFiles() const
{
    QPointer<AppMediaCache> cache(m_mediaCache.get());
    return [cache](QString url) -> QCoro::Task<std::optional<QString>> {
        if (!cache) {
            return DeviceMediaExporter::noRemoteMediaFiles()(std::move(url));
        }
        return cache->fileForUrl(std::move(url));
    };
}

VideoPlayerBackend* MediaRuntime::videoBackend() const
{
    if (m_videoBackend) {
        return m_videoBackend;
    }
    return m_videoPlayers ? &m_videoPlayers->backend() : nullptr;
}

} // namespace vesk
