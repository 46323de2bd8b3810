#pragma once

#include "engine/video_player_backend.h"

#include <map>

namespace vesk {

// The backend every controller plays through: HLS sources go to the HLS
// player, everything else to the system backend, and later calls follow
// the router id to the backend that made the player. A create the backend
// answers without an id uses up no router id; unknown ids do nothing.
class WindowsVideoRouter final : public VideoPlayerBackend {
public:
    // Both must outlive the router.
    WindowsVideoRouter(VideoPlayerBackend& system, VideoPlayerBackend& hls);
    ~WindowsVideoRouter() override;

    [[nodiscard]] static bool usesHls(const VideoDataSource& source);

    [[nodiscard]] QCoro::Task<VideoOutcome> init() override;
    [[nodiscard]] QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource source) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> play(int id) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> pause(int id) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> seek(int id, qint64 positionMicros) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> setVolume(int id, double volume) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> setSpeed(int id, double speed) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> setLooping(int id, bool looping) override;
    [[nodiscard]] QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) override;
    [[nodiscard]] QCoro::Task<VideoResult<qint64>> position(int id) override;
    [[nodiscard]] QCoro::Task<void> dispose(int id) override;
    [[nodiscard]] std::shared_ptr<VideoEventStream> events(int id) override;
    [[nodiscard]] VideoView view(int id) override;

    [[nodiscard]] int routeCount() const { return static_cast<int>(m_routes.size()); }

private:
    struct Route {
        VideoPlayerBackend* backend = nullptr;
        int id = 0;
    };
    [[nodiscard]] const Route* route(int id) const;
    template<typename Call>
    QCoro::Task<VideoOutcome> forward(int id, Call call);

    VideoPlayerBackend& m_system;
    VideoPlayerBackend& m_hls;
    std::map<int, Route> m_routes;
    int m_nextId = 1;
};

} // namespace vesk
