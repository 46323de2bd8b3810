#include "core/media/playback/windows_hls_player.h"

#include "core/util/async/one_shot.h"
#include "engine/mpv_player.h"

#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

struct HlsSession {
    std::unique_ptr<MpvPlayer> player;
    bool live = false;
    std::shared_ptr<VideoEventStream> events = std::make_shared<VideoEventStream>();
    std::vector<QMetaObject::Connection> subscriptions;
    bool initialised = false;
    bool disposed = false;
    bool opened = false;
    bool playing = false;
    bool buffering = false;
    bool completed = false;
    bool failed = false;
    // Settles the open: loaded, or ended (failed, stopped, disposed) before.
    OneShot<bool> opening;

    void emitEvent(const VideoEvent& event) const
    {
        if (!disposed) {
            events->add(event);
        }
    }

    // Once per session; the end of a stream that lost data is no completion.
    void fail()
    {
        if (!disposed && !failed) {
            failed = true;
            events->addError({QStringLiteral("hls_playback_failed"), QStringLiteral("Не удалось воспроизвести поток")});
        }
    }
};

namespace {

const QString kOpenFailedCode = QStringLiteral("hls_open_failed");
const QString kOpenFailedMessage = QStringLiteral("Источник потока недоступен");

// FFmpeg's HLS demuxer skips a segment (or a live reload) it cannot fetch
// and carries on to the end: the stream lost data, though libmpv ends it as
// a normal end of file. Decoder glitches it recovers from are not this.
bool lostStreamData(const QString& prefix, const QString& text)
{
    return prefix == u"ffmpeg/demuxer" &&
           (text.contains(QStringLiteral("Failed to open segment")) || text.contains(QStringLiteral("Failed to reload playlist")));
}

VideoFailure openFailure()
{
    return {kOpenFailedCode, kOpenFailedMessage};
}

qint64 micros(double seconds)
{
    return std::isfinite(seconds) ? static_cast<qint64>(std::llround(seconds * 1'000'000.0)) : 0;
}

// The ready check: initialised once the picture has a size, or at once for
// sound alone.
void readyCheck(HlsSession& session)
{
    if (session.disposed || session.initialised || !session.opened) {
        return;
    }
    MpvPlayer& player = *session.player;
    const qint64 width = player.property(QStringLiteral("dwidth")).toLongLong();
    const qint64 height = player.property(QStringLiteral("dheight")).toLongLong();
    int videoTracks = 0;
    int audioTracks = 0;
    const QVariantList tracks = player.property(QStringLiteral("track-list")).toList();
    for (const QVariant& entry : tracks) {
        const QVariantMap track = entry.toMap();
        const QString type = track.value(QStringLiteral("type")).toString();
        if (type == u"video" && !track.value(QStringLiteral("albumart")).toBool()) {
            ++videoTracks;
        } else if (type == u"audio") {
            ++audioTracks;
        }
    }
    if ((width < 1 || height < 1) && (videoTracks > 0 || audioTracks == 0)) {
        return;
    }
    session.initialised = true;
    const QSize size = videoTracks > 0 && width >= 1 && height >= 1 ? QSize(int(width), int(height)) : QSize(0, 0);
    const QVariant duration = player.property(QStringLiteral("duration"));
    const double seconds = duration.isValid() ? duration.toDouble() : 0.0;
    const qint64 durationMicros = session.live || seconds < 0 ? 0 : micros(seconds);
    session.emitEvent({.kind = VideoEventKind::Initialised, .durationMicros = durationMicros, .size = size});
}

void onProperty(HlsSession& session, const QString& name, const QVariant& value)
{
    if (name == u"dwidth" || name == u"dheight" || name == u"track-list" || name == u"duration") {
        readyCheck(session);
    } else if (name == u"pause") {
        const bool playing = value.isValid() && !value.toBool();
        if (playing != session.playing) {
            session.playing = playing;
            session.emitEvent({.kind = VideoEventKind::PlayingChanged, .playing = playing});
        }
    } else if (name == u"paused-for-cache") {
        const bool buffering = value.toBool();
        if (buffering != session.buffering) {
            session.buffering = buffering;
            session.emitEvent({.kind = buffering ? VideoEventKind::BufferingStarted : VideoEventKind::BufferingEnded});
        }
    } else if (name == u"eof-reached") {
        const bool completed = value.toBool();
        if (completed != session.completed) {
            session.completed = completed;
            if (completed && session.initialised && !session.failed) {
                session.emitEvent({.kind = VideoEventKind::Completed});
            }
        }
    }
}

} // namespace

WindowsHlsPlayer::WindowsHlsPlayer(MpvLibrariesComponent& libraries, MpvVideoOutputComponent& output)
    : m_libraries(libraries), m_output(output)
{
}

WindowsHlsPlayer::~WindowsHlsPlayer()
{
    for (auto& [id, session] : m_sessions) {
        session->disposed = true;
        for (const QMetaObject::Connection& connection : session->subscriptions) {
            QObject::disconnect(connection);
        }
        session->events->close();
        session->player->dispose();
    }
}

bool WindowsHlsPlayer::isLiveUri(const QString& uri)
{
    const QUrl url(uri, QUrl::TolerantMode);
    return url.isValid() && url.path().startsWith(kLivePathPrefix);
}

std::optional<double> WindowsHlsPlayer::mpvVolume(double volume)
{
    if (std::isnan(volume)) {
        return std::nullopt;
    }
    return std::clamp(volume, 0.0, 1.0) * 100.0;
}

HlsSession* WindowsHlsPlayer::session(int id) const
{
    const auto found = m_sessions.find(id);
    return found == m_sessions.end() ? nullptr : found->second.get();
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::init()
{
    std::vector<int> ids;
    for (const auto& [id, session] : m_sessions) {
        ids.push_back(id);
    }
    for (const int id : ids) {
        QCoro::Task<void> disposing = dispose(id);
        co_await std::move(disposing);
    }
    co_return std::nullopt;
}

QCoro::Task<VideoResult<std::optional<int>>> WindowsHlsPlayer::create(VideoDataSource source)
{
    const int id = m_nextId++;
    std::unique_ptr<MpvPlayer> player =
        m_libraries.createPlayer({.networkSource = true, .httpHeaders = source.httpHeaders});
    if (!player || source.uri.isEmpty()) {
        if (player) {
            player->dispose();
        }
        co_return VideoResult<std::optional<int>>(openFailure());
    }
    auto session = std::make_shared<HlsSession>();
    session->player = std::move(player);
    session->live = isLiveUri(source.uri);
    m_sessions.emplace(id, session);

    OneShot<bool> opened = session->opening;
    HlsSession* raw = session.get();
    MpvPlayer* mpv = raw->player.get();
    raw->subscriptions.push_back(QObject::connect(
        mpv, &MpvPlayer::propertyChanged, mpv, [raw](const QString& name, const QVariant& value) { onProperty(*raw, name, value); }));
    raw->subscriptions.push_back(QObject::connect(mpv, &MpvPlayer::fileLoaded, mpv, [opened]() mutable { opened.complete(true); }));
    raw->subscriptions.push_back(
        QObject::connect(mpv, &MpvPlayer::fileEnded, mpv, [raw, opened](MpvEndReason reason, const QString&) mutable {
            if (!raw->opened) {
                opened.complete(false);
            } else if (reason == MpvEndReason::Error) {
                raw->fail();
            }
        }));
    raw->subscriptions.push_back(
        QObject::connect(mpv, &MpvPlayer::logMessage, mpv, [raw](const QString&, const QString& prefix, const QString& text) {
            if (raw->opened && lostStreamData(prefix, text)) {
                raw->fail();
            }
        }));
    for (const char* name : {"dwidth", "dheight", "track-list", "duration", "pause", "paused-for-cache", "eof-reached"}) {
        mpv->observe(QString::fromLatin1(name));
    }
    // Opened paused: only the controller's play starts it.
    bool ok = !mpv->setProperty(QStringLiteral("pause"), true).has_value() &&
              !mpv->command({QStringLiteral("loadfile"), source.uri, QStringLiteral("replace")}).has_value();
    if (ok) {
        QCoro::Task<bool> waiting = opened.wait();
        ok = co_await std::move(waiting);
    }
    if (!ok || session->disposed) {
        QCoro::Task<void> disposing = dispose(id);
        co_await std::move(disposing);
        co_return VideoResult<std::optional<int>>(openFailure());
    }
    session->opened = true;
    readyCheck(*session);
    co_return VideoResult<std::optional<int>>(std::optional<int>(id));
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::set(int id, QString name, QVariant value)
{
    HlsSession* found = session(id);
    if (!found) {
        co_return std::nullopt;
    }
    co_return found->player->setProperty(name, value);
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::play(int id)
{
    return set(id, QStringLiteral("pause"), false);
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::pause(int id)
{
    return set(id, QStringLiteral("pause"), true);
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::seek(int id, qint64 positionMicros)
{
    HlsSession* found = session(id);
    if (!found || found->live) {
        co_return std::nullopt;
    }
    const double duration = found->player->property(QStringLiteral("duration")).toDouble();
    if (!(duration > 0)) {
        co_return std::nullopt;
    }
    co_return found->player->command({QStringLiteral("seek"), QString::number(double(positionMicros) / 1'000'000.0, 'f', 6),
                                      QStringLiteral("absolute")});
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::setVolume(int id, double volume)
{
    const std::optional<double> mpv = mpvVolume(volume);
    if (!mpv) {
        co_return std::nullopt;
    }
    QCoro::Task<VideoOutcome> setting = set(id, QStringLiteral("volume"), *mpv);
    co_return co_await std::move(setting);
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::setSpeed(int id, double speed)
{
    return set(id, QStringLiteral("speed"), speed);
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::setLooping(int id, bool looping)
{
    return set(id, QStringLiteral("loop-file"), looping ? QStringLiteral("inf") : QStringLiteral("no"));
}

QCoro::Task<VideoOutcome> WindowsHlsPlayer::setMixWithOthers(bool)
{
    co_return std::nullopt;
}

QCoro::Task<VideoResult<qint64>> WindowsHlsPlayer::position(int id)
{
    HlsSession* found = session(id);
    if (!found) {
        co_return VideoResult<qint64>(qint64{0});
    }
    co_return VideoResult<qint64>(micros(found->player->property(QStringLiteral("time-pos")).toDouble()));
}

QCoro::Task<void> WindowsHlsPlayer::dispose(int id)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end()) {
        co_return;
    }
    const std::shared_ptr<HlsSession> session = found->second;
    m_sessions.erase(found);
    session->disposed = true;
    for (const QMetaObject::Connection& connection : session->subscriptions) {
        QObject::disconnect(connection);
    }
    session->subscriptions.clear();
    session->events->close();
    session->player->dispose();
    session->opening.complete(false);
}

std::shared_ptr<VideoEventStream> WindowsHlsPlayer::events(int id)
{
    HlsSession* found = session(id);
    if (!found) {
        return VideoEventStream::failedAtOnce({QStringLiteral("state_error"), QStringLiteral("HLS player disposed")});
    }
    return found->events;
}

VideoView WindowsHlsPlayer::view(int id)
{
    HlsSession* found = session(id);
    if (!found) {
        return {};
    }
    return m_output.viewOf(*found->player);
}

} // namespace vesk
