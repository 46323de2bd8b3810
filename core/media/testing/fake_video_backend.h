#pragma once

#include "engine/video_player_backend.h"

#include <QStringList>

#include <deque>
#include <map>
#include <memory>

namespace vesk {

class Clock;

// A scriptable video player backend for tests. Creates answer from a
// script (an id by default, counting from firstId), every call is recorded
// as text ("play 1", "seek 1 2000000"), and a playing player's position
// runs on the injected clock at its speed.
class FakeVideoBackend final : public VideoPlayerBackend {
public:
    explicit FakeVideoBackend(const Clock& clock, int firstId = 1);
    ~FakeVideoBackend() override;

    // The next creates answer these in order: an id is handed out, none
    // gives no id, a failure fails.
    void scriptCreate(VideoResult<std::optional<int>> answer);
    // The next call of this operation ("play", "setSpeed", …) fails.
    void failNext(const QString& operation, VideoFailure failure);
    // Feeds a player's stream, as the real backend would.
    void emitEvent(int id, const VideoEvent& event);
    void emitError(int id, const VideoFailure& failure);
    void setPosition(int id, qint64 micros);

    [[nodiscard]] const QStringList& calls() const noexcept { return m_calls; }
    [[nodiscard]] bool hasPlayer(int id) const { return m_players.contains(id); }
    [[nodiscard]] int playerCount() const { return static_cast<int>(m_players.size()); }
    [[nodiscard]] std::optional<VideoDataSource> sourceOf(int id) const;
    [[nodiscard]] bool isPlaying(int id) const;
    [[nodiscard]] double volumeOf(int id) const;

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

private:
    struct Player {
        VideoDataSource source;
        std::shared_ptr<VideoEventStream> events = std::make_shared<VideoEventStream>();
        bool playing = false;
        double speed = 1.0;
        double volume = 1.0;
        qint64 positionMicros = 0;
        qint64 playingSinceMicros = 0;
    };
    [[nodiscard]] VideoOutcome record(const QString& operation, const QString& call);
    [[nodiscard]] qint64 now() const;
    [[nodiscard]] qint64 positionOf(const Player& player) const;

    const Clock& m_clock;
    int m_nextId;
    std::deque<VideoResult<std::optional<int>>> m_script;
    std::map<QString, VideoFailure> m_failures;
    std::map<int, Player> m_players;
    QStringList m_calls;
};

} // namespace vesk
