#pragma once

#include "engine/video_player_backend.h"

#include <QString>

#include <map>
#include <memory>

namespace vesk {

class MpvLibrariesComponent;
class MpvVideoOutputComponent;
struct HlsSession;

// Plays HLS sources with libmpv: one player and one video output per id,
// opened paused, its state changes turned into video events. Ids count up
// at every create, also when the open then fails; a failed open leaves no
// session. Playback fails on the stream, once, when libmpv ends the file
// with an error or the stream lost segments it could not fetch; FFmpeg's
// error lines for glitches it recovers from must not mark a playing video
// failed.
class WindowsHlsPlayer final : public VideoPlayerBackend {
public:
    static constexpr QLatin1StringView kLivePathPrefix{"/live-hls/live/"};

    // Both must outlive the player.
    WindowsHlsPlayer(MpvLibrariesComponent& libraries, MpvVideoOutputComponent& output);
    ~WindowsHlsPlayer() override;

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

    [[nodiscard]] bool hasSession(int id) const { return m_sessions.contains(id); }
    [[nodiscard]] int sessionCount() const { return static_cast<int>(m_sessions.size()); }
    // Live sources: the path begins with kLivePathPrefix (exact case).
    [[nodiscard]] static bool isLiveUri(const QString& uri);
    // libmpv's volume (0..100) for a player volume; none for NaN.
    [[nodiscard]] static std::optional<double> mpvVolume(double volume);

private:
    [[nodiscard]] HlsSession* session(int id) const;
    [[nodiscard]] QCoro::Task<VideoOutcome> set(int id, QString name, QVariant value);

    MpvLibrariesComponent& m_libraries;
    MpvVideoOutputComponent& m_output;
    std::map<int, std::shared_ptr<HlsSession>> m_sessions;
    int m_nextId = 1;
};

} // namespace vesk
