#include "plugins/mpv/mpv_system_backend.h"

#include "core/util/async/one_shot.h"
#include "plugins/mpv/libmpv_player.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

struct SystemMpvSession {
    std::unique_ptr<LibMpvPlayer> player;
    std::shared_ptr<VideoEventStream> events = std::make_shared<VideoEventStream>();
    bool opened = false;
    bool initialised = false;
    bool disposed = false;
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    // Settles the open: loaded, or ended (failed, stopped, disposed) before.
    OneShot<bool> opening;

    void emitEvent(const VideoEvent& event) const
    {
        if (!disposed) {
            events->add(event);
        }
    }
};

namespace {

qint64 micros(double seconds)
{
    return std::isfinite(seconds) ? static_cast<qint64>(std::llround(seconds * 1'000'000.0)) : 0;
}

void readyCheck(SystemMpvSession& session)
{
    if (session.disposed || session.initialised || !session.opened) {
        return;
    }
    const qint64 width = session.player->property(QStringLiteral("dwidth")).toLongLong();
    const qint64 height = session.player->property(QStringLiteral("dheight")).toLongLong();
    bool video = false;
    bool audio = false;
    const QVariantList tracks = session.player->property(QStringLiteral("track-list")).toList();
    for (const QVariant& entry : tracks) {
        const QString type = entry.toMap().value(QStringLiteral("type")).toString();
        video = video || type == u"video";
        audio = audio || type == u"audio";
    }
    const bool sized = width >= 1 && height >= 1;
    if (!sized && (video || !audio)) {
        return;
    }
    session.initialised = true;
    const double duration = session.player->property(QStringLiteral("duration")).toDouble();
    session.emitEvent({.kind = VideoEventKind::Initialised,
                       .durationMicros = duration > 0 ? micros(duration) : 0,
                       .size = video && sized ? QSize(int(width), int(height)) : QSize(0, 0)});
}

QString localTarget(const VideoDataSource& source)
{
    if (source.kind == VideoSourceKind::Network) {
        return source.uri;
    }
    const QUrl url(source.uri);
    return url.isLocalFile() ? url.toLocalFile() : source.uri;
}

} // namespace

MpvSystemBackend::MpvSystemBackend(LinuxMpvSettings settings) : m_settings(std::move(settings)) {}

MpvSystemBackend::~MpvSystemBackend()
{
    for (auto& [id, session] : m_sessions) {
        end(session);
    }
}

SystemMpvSession* MpvSystemBackend::session(int id) const
{
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

void MpvSystemBackend::end(const std::shared_ptr<SystemMpvSession>& session)
{
    session->disposed = true;
    session->player->disconnect();
    session->events->close();
    session->player->dispose();
    session->opening.complete(false);
}

QCoro::Task<VideoOutcome> MpvSystemBackend::init()
{
    for (auto& [id, session] : m_sessions) {
        end(session);
    }
    m_sessions.clear();
    co_return std::nullopt;
}

QCoro::Task<VideoResult<std::optional<int>>> MpvSystemBackend::create(VideoDataSource source)
{
    const QString target = localTarget(source);
    const VideoFailure failed{QStringLiteral("video_open_failed"), QStringLiteral("Не удалось открыть видео")};
    if (target.isEmpty()) {
        co_return VideoResult<std::optional<int>>(failed);
    }
    auto session = std::make_shared<SystemMpvSession>();
    session->player = LibMpvPlayer::create(
        m_settings, {.networkSource = source.kind == VideoSourceKind::Network, .httpHeaders = source.httpHeaders});
    if (!session->player) {
        co_return VideoResult<std::optional<int>>(failed);
    }
    SystemMpvSession* raw = session.get();
    LibMpvPlayer* player = raw->player.get();
    QObject::connect(player, &MpvPlayer::propertyChanged, player, [raw](const QString& name, const QVariant& value) {
        if (name == u"pause") {
            const bool playing = value.isValid() && !value.toBool();
            if (playing != raw->playing) {
                raw->playing = playing;
                raw->emitEvent({.kind = VideoEventKind::PlayingChanged, .playing = playing});
            }
        } else if (name == u"paused-for-cache") {
            if (value.toBool() != raw->buffering) {
                raw->buffering = value.toBool();
                raw->emitEvent(
                    {.kind = raw->buffering ? VideoEventKind::BufferingStarted : VideoEventKind::BufferingEnded});
            }
        } else if (name == u"eof-reached") {
            if (value.toBool() != raw->completed) {
                raw->completed = value.toBool();
                if (raw->completed && raw->initialised) {
                    raw->emitEvent({.kind = VideoEventKind::Completed});
                }
            }
        } else {
            readyCheck(*raw);
        }
    });
    QObject::connect(player, &MpvPlayer::fileLoaded, player, [raw] { raw->opening.complete(true); });
    QObject::connect(player, &MpvPlayer::fileEnded, player, [raw](MpvEndReason reason, const QString&) {
        if (!raw->opened) {
            raw->opening.complete(false);
        } else if (reason == MpvEndReason::Error && !raw->disposed) {
            raw->events->addError({QStringLiteral("video_playback_failed"), QStringLiteral("Не удалось воспроизвести видео")});
        }
    });
    for (const char* name : {"dwidth", "dheight", "track-list", "duration", "pause", "paused-for-cache", "eof-reached"}) {
        player->observe(QString::fromLatin1(name));
    }
    const bool started = !player->setProperty(QStringLiteral("pause"), true) &&
                         !player->command({QStringLiteral("loadfile"), target, QStringLiteral("replace")});
    if (!started) {
        end(session);
        co_return VideoResult<std::optional<int>>(failed);
    }
    QCoro::Task<bool> waiting = raw->opening.wait();
    const bool opened = co_await std::move(waiting);
    if (!opened || raw->disposed) {
        end(session);
        co_return VideoResult<std::optional<int>>(failed);
    }
    const int id = m_nextId++;
    m_sessions.emplace(id, session);
    raw->opened = true;
    readyCheck(*raw);
    co_return VideoResult<std::optional<int>>(std::optional<int>(id));
}

VideoOutcome MpvSystemBackend::set(int id, const QString& name, const QVariant& value)
{
    SystemMpvSession* found = session(id);
    return found ? found->player->setProperty(name, value) : std::nullopt;
}

QCoro::Task<VideoOutcome> MpvSystemBackend::play(int id)
{
    co_return set(id, QStringLiteral("pause"), false);
}

QCoro::Task<VideoOutcome> MpvSystemBackend::pause(int id)
{
    co_return set(id, QStringLiteral("pause"), true);
}

QCoro::Task<VideoOutcome> MpvSystemBackend::seek(int id, qint64 positionMicros)
{
    SystemMpvSession* found = session(id);
    if (!found || !(found->player->property(QStringLiteral("duration")).toDouble() > 0)) {
        co_return std::nullopt;
    }
    co_return found->player->command(
        {QStringLiteral("seek"), QString::number(double(positionMicros) / 1e6, 'f', 6), QStringLiteral("absolute")});
}

QCoro::Task<VideoOutcome> MpvSystemBackend::setVolume(int id, double volume)
{
    if (std::isnan(volume)) {
        co_return std::nullopt;
    }
    co_return set(id, QStringLiteral("volume"), std::clamp(volume, 0.0, 1.0) * 100.0);
}

QCoro::Task<VideoOutcome> MpvSystemBackend::setSpeed(int id, double speed)
{
    co_return set(id, QStringLiteral("speed"), speed);
}

QCoro::Task<VideoOutcome> MpvSystemBackend::setLooping(int id, bool looping)
{
    co_return set(id, QStringLiteral("loop-file"), looping ? QStringLiteral("inf") : QStringLiteral("no"));
}

QCoro::Task<VideoOutcome> MpvSystemBackend::setMixWithOthers(bool)
{
    // One sound server mixes every player here.
    co_return std::nullopt;
}

QCoro::Task<VideoResult<qint64>> MpvSystemBackend::position(int id)
{
    SystemMpvSession* found = session(id);
    co_return VideoResult<qint64>(found ? micros(found->player->property(QStringLiteral("time-pos")).toDouble()) : 0);
}

QCoro::Task<void> MpvSystemBackend::dispose(int id)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end()) {
        co_return;
    }
    const std::shared_ptr<SystemMpvSession> session = found->second;
    m_sessions.erase(found);
    end(session);
}

std::shared_ptr<VideoEventStream> MpvSystemBackend::events(int id)
{
    SystemMpvSession* found = session(id);
    if (!found) {
        return VideoEventStream::failedAtOnce({QStringLiteral("state_error"), QStringLiteral("Video player disposed")});
    }
    return found->events;
}

VideoView MpvSystemBackend::view(int id)
{
    SystemMpvSession* found = session(id);
    return found ? VideoView{found->player->frames()} : VideoView{};
}

} // namespace vesk
