#pragma once

#include "core/util/async/timer_source.h"
#include "engine/video_player_backend.h"

#include <QObject>
#include <QSize>

#include <memory>
#include <optional>

namespace vesk {

// One player's controller over the installed backend: its value as
// properties and its operations by player id. While it plays, the position
// is read every 200 ms on the injected timers. A failed operation sets the
// error description; nothing runs after dispose.
class VideoController : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 positionMicros READ positionMicros NOTIFY valueChanged)
    Q_PROPERTY(qint64 durationMicros READ durationMicros NOTIFY valueChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY valueChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY valueChanged)
    Q_PROPERTY(double volume READ volume NOTIFY valueChanged)
    Q_PROPERTY(bool initialised READ initialised NOTIFY valueChanged)
    Q_PROPERTY(bool completed READ completed NOTIFY valueChanged)
    Q_PROPERTY(QString errorDescription READ errorDescription NOTIFY valueChanged)
    Q_PROPERTY(QSize size READ size NOTIFY valueChanged)

public:
    static constexpr qint64 kPollMicros = 200'000;

    // The backend and the timers must outlive the controller.
    VideoController(VideoPlayerBackend& backend, TimerSource& timers, VideoDataSource source, QObject* parent = nullptr);
    ~VideoController() override;

    [[nodiscard]] qint64 positionMicros() const { return m_position; }
    [[nodiscard]] qint64 durationMicros() const { return m_duration; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] bool buffering() const { return m_buffering; }
    [[nodiscard]] double volume() const { return m_volume; }
    [[nodiscard]] bool initialised() const { return m_initialised; }
    [[nodiscard]] bool completed() const { return m_completed; }
    [[nodiscard]] const QString& errorDescription() const { return m_error; }
    [[nodiscard]] QSize size() const { return m_size; }
    [[nodiscard]] std::optional<int> playerId() const { return m_id; }

    // Creates the player; false (with the error description) when it failed.
    [[nodiscard]] QCoro::Task<bool> initialise();
    [[nodiscard]] QCoro::Task<bool> play();
    [[nodiscard]] QCoro::Task<bool> pause();
    [[nodiscard]] QCoro::Task<bool> seekTo(qint64 positionMicros);
    [[nodiscard]] QCoro::Task<bool> setVolume(double volume);
    [[nodiscard]] QCoro::Task<bool> setSpeed(double speed);
    [[nodiscard]] QCoro::Task<bool> setLooping(bool looping);
    [[nodiscard]] virtual QCoro::Task<void> dispose();
    // initialise() as the preparation queue runs it: fails with the error
    // description (StateError) instead of answering false.
    [[nodiscard]] virtual QCoro::Task<void> initialize();
    // What a surface draws; empty before the player exists and after dispose.
    [[nodiscard]] VideoView view() const;

Q_SIGNALS:
    void valueChanged();

protected:
    // What the player is created for; only before initialise().
    void setDataSource(VideoDataSource source) { m_source = std::move(source); }
    [[nodiscard]] const VideoDataSource& dataSource() const noexcept { return m_source; }
    // Not initialised, not playing, with this error description.
    void markUnavailable(const QString& error);

private:
    [[nodiscard]] bool settle(const VideoOutcome& outcome);
    void onEvent(const VideoEvent& event);
    void schedulePoll();
    void poll();

    VideoPlayerBackend& m_backend;
    TimerSource& m_timers;
    VideoDataSource m_source;
    std::optional<int> m_id;
    std::shared_ptr<VideoEventStream> m_events;
    TimerHandle m_pollTimer;
    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_playing = false;
    bool m_buffering = false;
    double m_volume = 1.0;
    bool m_initialised = false;
    bool m_completed = false;
    bool m_disposed = false;
    QString m_error;
    QSize m_size;
};

} // namespace vesk
