#pragma once

#include "engine/video_player_backend.h"
#include "plugins/mpv/mpv_settings.h"

#include <map>
#include <memory>

namespace vesk {

struct SystemMpvSession;

// The system video player of this platform: every source the router does
// not send to the HLS player (files, assets, content and plain network
// URLs), each on a libmpv player of its own, opened paused. A failed open
// leaves no player and gives no id.
class MpvSystemBackend final : public VideoPlayerBackend {
public:
    explicit MpvSystemBackend(LinuxMpvSettings settings = {});
    ~MpvSystemBackend() override;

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

    [[nodiscard]] int playerCount() const { return static_cast<int>(m_sessions.size()); }

private:
    [[nodiscard]] SystemMpvSession* session(int id) const;
    [[nodiscard]] VideoOutcome set(int id, const QString& name, const QVariant& value);
    void end(const std::shared_ptr<SystemMpvSession>& session);

    LinuxMpvSettings m_settings;
    std::map<int, std::shared_ptr<SystemMpvSession>> m_sessions;
    int m_nextId = 1;
};

} // namespace vesk
