#include "core/media/playback/video_controller.h"

#include "core/util/errors.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace vesk {

VideoController::VideoController(VideoPlayerBackend& backend, TimerSource& timers, VideoDataSource source, QObject* parent)
    : QObject(parent), m_backend(backend), m_timers(timers), m_source(std::move(source))
{
}

VideoController::~VideoController()
{
    m_pollTimer.cancel();
    if (m_events) {
        m_events->disconnect(this);
    }
}

bool VideoController::settle(const VideoOutcome& outcome)
{
    if (!outcome) {
        return true;
    }
    m_error = outcome->message;
    Q_EMIT valueChanged();
    return false;
}

QCoro::Task<bool> VideoController::initialise()
{
    if (m_id || m_disposed) {
        co_return m_id.has_value();
    }
    QPointer<VideoController> self(this);
    VideoPlayerBackend* backend = &m_backend;
    QCoro::Task<VideoResult<std::optional<int>>> creating = backend->create(m_source);
    VideoResult<std::optional<int>> made = co_await std::move(creating);
    const auto* id = std::get_if<std::optional<int>>(&made);
    if (!self || self->m_disposed) {
        if (id && *id) {
            QCoro::Task<void> disposing = backend->dispose(**id);
            co_await std::move(disposing);
        }
        co_return false;
    }
    if (!id || !*id) {
        const auto* failure = std::get_if<VideoFailure>(&made);
        m_error = failure ? failure->message : QStringLiteral("Video player unavailable");
        Q_EMIT valueChanged();
        co_return false;
    }
    m_id = **id;
    m_events = m_backend.events(*m_id);
    connect(m_events.get(), &VideoEventStream::eventArrived, this, &VideoController::onEvent);
    connect(m_events.get(), &VideoEventStream::errorArrived, this, [this](const VideoFailure& failure) {
        m_error = failure.message;
        Q_EMIT valueChanged();
    });
    m_events->listen();
    co_return true;
}

void VideoController::onEvent(const VideoEvent& event)
{
    if (m_disposed) {
        return;
    }
    switch (event.kind) {
    case VideoEventKind::Initialised:
        m_initialised = true;
        m_duration = event.durationMicros;
        m_size = event.size;
        break;
    case VideoEventKind::Completed:
        m_completed = true;
        m_position = std::max(m_position, m_duration);
        break;
    case VideoEventKind::BufferingStarted: m_buffering = true; break;
    case VideoEventKind::BufferingEnded: m_buffering = false; break;
    case VideoEventKind::PlayingChanged:
        m_playing = event.playing;
        if (m_playing) {
            m_completed = false;
            schedulePoll();
        } else {
            m_pollTimer.cancel();
        }
        break;
    }
    Q_EMIT valueChanged();
}

void VideoController::schedulePoll()
{
    QPointer<VideoController> self(this);
    m_pollTimer = m_timers.schedule(kPollMicros, [self] {
        if (self) {
            self->poll();
        }
    });
}

void VideoController::poll()
{
    if (m_disposed || !m_id || !m_playing) {
        return;
    }
    QPointer<VideoController> self(this);
    // The read answers with a value, never by throwing, so nobody needs to
    // await it; the next read is asked for once this one is in.
    auto reading = [](QPointer<VideoController> controller, VideoPlayerBackend* backend, int id) -> QCoro::Task<void> {
        QCoro::Task<VideoResult<qint64>> asking = backend->position(id);
        const VideoResult<qint64> position = co_await std::move(asking);
        if (!controller || controller->m_disposed) {
            co_return;
        }
        if (const auto* micros = std::get_if<qint64>(&position); micros && *micros != controller->m_position) {
            controller->m_position = *micros;
            Q_EMIT controller->valueChanged();
        }
        if (controller->m_playing) {
            controller->schedulePoll();
        }
    };
    QCoro::Task<void> task = reading(self, &m_backend, *m_id);
    Q_UNUSED(task);
}

QCoro::Task<bool> VideoController::play()
{
    if (!m_id || m_disposed) {
        co_return false;
    }
    QCoro::Task<VideoOutcome> playing = m_backend.play(*m_id);
    co_return settle(co_await std::move(playing));
}

QCoro::Task<bool> VideoController::pause()
{
    if (!m_id || m_disposed) {
        co_return false;
    }
    QCoro::Task<VideoOutcome> pausing = m_backend.pause(*m_id);
    co_return settle(co_await std::move(pausing));
}

QCoro::Task<bool> VideoController::seekTo(qint64 positionMicros)
{
    if (!m_id || m_disposed) {
        co_return false;
    }
    const qint64 target = std::max<qint64>(0, positionMicros);
    QCoro::Task<VideoOutcome> seeking = m_backend.seek(*m_id, target);
    const bool ok = settle(co_await std::move(seeking));
    if (ok) {
        m_position = target;
        Q_EMIT valueChanged();
    }
    co_return ok;
}

QCoro::Task<bool> VideoController::setVolume(double volume)
{
    if (!m_id || m_disposed || std::isnan(volume)) {
        co_return false;
    }
    const double bounded = std::clamp(volume, 0.0, 1.0);
    QCoro::Task<VideoOutcome> setting = m_backend.setVolume(*m_id, bounded);
    const bool ok = settle(co_await std::move(setting));
    if (ok) {
        m_volume = bounded;
        Q_EMIT valueChanged();
    }
    co_return ok;
}

QCoro::Task<bool> VideoController::setSpeed(double speed)
{
    if (!m_id || m_disposed) {
        co_return false;
    }
    QCoro::Task<VideoOutcome> setting = m_backend.setSpeed(*m_id, speed);
    co_return settle(co_await std::move(setting));
}

QCoro::Task<bool> VideoController::setLooping(bool looping)
{
    if (!m_id || m_disposed) {
        co_return false;
    }
    QCoro::Task<VideoOutcome> setting = m_backend.setLooping(*m_id, looping);
    co_return settle(co_await std::move(setting));
}

QCoro::Task<void> VideoController::dispose()
{
    if (m_disposed) {
        co_return;
    }
    m_disposed = true;
    m_playing = false;
    m_buffering = false;
    m_pollTimer.cancel();
    if (m_events) {
        m_events->disconnect(this);
    }
    const std::optional<int> id = m_id;
    m_id.reset();
    VideoPlayerBackend& backend = m_backend;
    // Surfaces drop the frames on this, before the backend frees them; a
    // watcher may delete the controller, so nothing of it is used after.
    Q_EMIT valueChanged();
    if (id) {
        QCoro::Task<void> disposing = backend.dispose(*id);
        co_await std::move(disposing);
    }
}

QCoro::Task<void> VideoController::initialize()
{
    QPointer<VideoController> self(this);
    QCoro::Task<bool> initialising = initialise();
    const bool ok = co_await std::move(initialising);
    if (!ok) {
        const QString error = self ? self->m_error : QString();
        throw StateError(error.isEmpty() ? QStringLiteral("Video player unavailable") : error);
    }
}

void VideoController::markUnavailable(const QString& error)
{
    m_initialised = false;
    m_playing = false;
    m_pollTimer.cancel();
    m_error = error;
    Q_EMIT valueChanged();
}

VideoView VideoController::view() const
{
    return m_id && !m_disposed ? m_backend.view(*m_id) : VideoView{};
}

} // namespace vesk
