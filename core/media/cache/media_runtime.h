#pragma once

#include "core/media/cache/app_media_cache.h"
#include "core/media/device_media_exporter.h"

#include <memory>

namespace vesk {

class BackgroundMediaPip;
class BinaryMessenger;
class Clock;
class FeedAudioSession;
class FeedPreviewCoordinator;
class FrameClock;
class MediaDownloadGate;
class MediaPlaybackPriority;
class PostImageDiskCache;
class PreviewVideoQueue;
class RandomSource;
class SecureStore;
class TimerSource;
class VideoNetworkEstimate;
class VideoPlayerBackend;
class VideoPlayers;

// The media pipeline's process-wide parts, owned once by the application
// runtime and handed to whoever needs them (never statics, so every test
// starts from fresh ones): the download gate the cache shares with the
// content-media lease, the public media cache, the sealed post-image
// cache, the video throughput estimate and the process's one playback
// priority (the same instance the API clients hold).
class MediaRuntime {
public:
    struct Options {
        std::shared_ptr<SecureStore> secureStore;
        TimerSource* timers = nullptr; // must outlive the runtime
        const Clock* clock = nullptr;  // the system clock by default
        RandomSource* random = nullptr; // the secure source by default
        // Where both cache folders are made; the user's cache folder by default.
        QString base{};
        AppMediaCache::ClientFactory clientFactory{};
        // The process's one; a fresh one when none is given (tests).
        std::shared_ptr<MediaPlaybackPriority> playbackPriority{};
        // The router and HLS player installed at start-up; none in tests
        // that play nothing.
        std::shared_ptr<VideoPlayers> videoPlayers{};
        // Where the host's channels are called and their calls arrive; none:
        // the background media channel gives only neutral answers and there
        // is no device exporter.
        BinaryMessenger* messenger = nullptr;
        // Plays in the players' place when given (a test backend); must
        // outlive the runtime.
        VideoPlayerBackend* videoBackend = nullptr;
        // The window's clock: preview passes run after its next frame, once
        // the views have laid out; the next event-loop turn when none is
        // given. Must outlive the runtime.
        FrameClock* frames = nullptr;
    };

    static constexpr int kDownloadSlots = 4;

    explicit MediaRuntime(Options options);
    ~MediaRuntime();
    MediaRuntime(const MediaRuntime&) = delete;
    MediaRuntime& operator=(const MediaRuntime&) = delete;

    [[nodiscard]] MediaDownloadGate& publicationMediaDownloadGate() const noexcept { return *m_gate; }
    [[nodiscard]] AppMediaCache& mediaCache() const noexcept { return *m_mediaCache; }
    [[nodiscard]] PostImageDiskCache& postImageDisk() const noexcept { return *m_postImageDisk; }
    [[nodiscard]] VideoNetworkEstimate& videoNetworkEstimate() const noexcept { return *m_estimate; }
    [[nodiscard]] const std::shared_ptr<MediaPlaybackPriority>& playbackPriority() const noexcept
    {
        return m_playbackPriority;
    }
    [[nodiscard]] TimerSource* timers() const noexcept { return m_timers; }
    // The given timers, else the event loop's.
    [[nodiscard]] TimerSource& timerSource() const noexcept { return m_timers ? *m_timers : *m_ownTimers; }
    // The backend every video controller plays through; null without players.
    [[nodiscard]] VideoPlayerBackend* videoBackend() const;
    [[nodiscard]] const Clock* clock() const noexcept { return m_clock; }
    // Picture-in-picture and the one registry of background media handlers.
    [[nodiscard]] BackgroundMediaPip& backgroundMedia() const noexcept { return *m_backgroundMedia; }
    // The image provider's decoded images, once it exists; until then a
    // neutral cache stands in. Must outlive the runtime.
    void setDecodedImageCache(DecodedImageCache* cache);
    // The preparation queue of inline video previews, on the runtime's
    // timers (the event loop's when none were given).
    [[nodiscard]] PreviewVideoQueue& previewVideos() const noexcept { return *m_previewVideos; }
    // The one feed preview coordinator, reporting to that queue.
    [[nodiscard]] FeedPreviewCoordinator& feedPreviews() const noexcept { return *m_feedPreviews; }
    // The feeds' shared mute switch and the one of clips inside chats.
    [[nodiscard]] FeedAudioSession& feedAudio() const noexcept { return *m_feedAudio; }
    [[nodiscard]] FeedAudioSession& chatClipsAudio() const noexcept { return *m_chatClipsAudio; }
    // Remote files for the device exporter, through the public cache.
    [[nodiscard]] DeviceMediaExporter::RemoteMediaFiles remoteMediaFiles() const;
    // The one device exporter: the host's media export channel on the
    // runtime's messenger, remote files through the public cache; null
    // without a messenger.
    [[nodiscard]] const DeviceMediaExporter* deviceMediaExporter() const noexcept { return m_exporter.get(); }

private:
    // First in, last out: everything below may hold timers of it.
    std::unique_ptr<TimerSource> m_ownTimers;
    std::unique_ptr<DecodedImageCache> m_forwardedDecodedImages;
    std::unique_ptr<MediaDownloadGate> m_gate;
    std::unique_ptr<AppMediaCache> m_mediaCache;
    std::unique_ptr<PostImageDiskCache> m_postImageDisk;
    std::unique_ptr<VideoNetworkEstimate> m_estimate;
    std::shared_ptr<MediaPlaybackPriority> m_playbackPriority;
    std::shared_ptr<VideoPlayers> m_videoPlayers;
    std::unique_ptr<BackgroundMediaPip> m_backgroundMedia;
    VideoPlayerBackend* m_videoBackend = nullptr;
    TimerSource* m_timers = nullptr;
    std::unique_ptr<PreviewVideoQueue> m_previewVideos;
    std::unique_ptr<FeedPreviewCoordinator> m_feedPreviews;
    std::unique_ptr<FeedAudioSession> m_feedAudio;
    std::unique_ptr<FeedAudioSession> m_chatClipsAudio;
    std::unique_ptr<DeviceMediaExporter> m_exporter;
    const Clock* m_clock = nullptr;
    DecodedImageCache* m_decodedImages = nullptr;
};

} // namespace vesk
