#include "core/media/playback/windows_video_router.h"

#include <QUrl>

namespace vesk {

WindowsVideoRouter::WindowsVideoRouter(VideoPlayerBackend& system, VideoPlayerBackend& hls) : m_system(system), m_hls(hls) {}

WindowsVideoRouter::~WindowsVideoRouter() = default;

bool WindowsVideoRouter::usesHls(const VideoDataSource& source)
{
    if (source.kind != VideoSourceKind::Network) {
        return false;
    }
    if (source.formatHint.compare(VideoDataSource::kHlsHint, Qt::CaseInsensitive) == 0) {
        return true;
    }
    const QUrl url(source.uri, QUrl::TolerantMode);
    return url.isValid() && url.path().toLower().endsWith(QStringLiteral(".m3u8"));
}

const WindowsVideoRouter::Route* WindowsVideoRouter::route(int id) const
{
    const auto found = m_routes.find(id);
    return found == m_routes.end() ? nullptr : &found->second;
}

template<typename Call>
QCoro::Task<VideoOutcome> WindowsVideoRouter::forward(int id, Call call)
{
    const Route* found = route(id);
    if (!found) {
        co_return std::nullopt;
    }
    QCoro::Task<VideoOutcome> forwarded = call(*found->backend, found->id);
    co_return co_await std::move(forwarded);
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::init()
{
    // Forgets the routes without disposing: each backend's init ends its own players.
    m_routes.clear();
    QCoro::Task<VideoOutcome> system = m_system.init();
    if (VideoOutcome failed = co_await std::move(system)) {
        co_return failed;
    }
    QCoro::Task<VideoOutcome> hls = m_hls.init();
    co_return co_await std::move(hls);
}

QCoro::Task<VideoResult<std::optional<int>>> WindowsVideoRouter::create(VideoDataSource source)
{
    VideoPlayerBackend* backend = usesHls(source) ? &m_hls : &m_system;
    QCoro::Task<VideoResult<std::optional<int>>> creating = backend->create(std::move(source));
    VideoResult<std::optional<int>> made = co_await std::move(creating);
    if (const auto* id = std::get_if<std::optional<int>>(&made); id && id->has_value()) {
        const int routerId = m_nextId++;
        m_routes.emplace(routerId, Route{backend, **id});
        co_return VideoResult<std::optional<int>>(std::optional<int>(routerId));
    }
    co_return made;
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::play(int id)
{
    return forward(id, [](VideoPlayerBackend& backend, int backendId) { return backend.play(backendId); });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::pause(int id)
{
    return forward(id, [](VideoPlayerBackend& backend, int backendId) { return backend.pause(backendId); });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::seek(int id, qint64 positionMicros)
{
    return forward(id, [positionMicros](VideoPlayerBackend& backend, int backendId) {
        return backend.seek(backendId, positionMicros);
    });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::setVolume(int id, double volume)
{
    return forward(id, [volume](VideoPlayerBackend& backend, int backendId) { return backend.setVolume(backendId, volume); });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::setSpeed(int id, double speed)
{
    return forward(id, [speed](VideoPlayerBackend& backend, int backendId) { return backend.setSpeed(backendId, speed); });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::setLooping(int id, bool looping)
{
    return forward(id,
                   [looping](VideoPlayerBackend& backend, int backendId) { return backend.setLooping(backendId, looping); });
}

QCoro::Task<VideoOutcome> WindowsVideoRouter::setMixWithOthers(bool mix)
{
    QCoro::Task<VideoOutcome> system = m_system.setMixWithOthers(mix);
    if (VideoOutcome failed = co_await std::move(system)) {
        co_return failed;
    }
    QCoro::Task<VideoOutcome> hls = m_hls.setMixWithOthers(mix);
    co_return co_await std::move(hls);
}

QCoro::Task<VideoResult<qint64>> WindowsVideoRouter::position(int id)
{
    const Route* found = route(id);
    if (!found) {
        co_return VideoResult<qint64>(qint64{0});
    }
    QCoro::Task<VideoResult<qint64>> asking = found->backend->position(found->id);
    co_return co_await std::move(asking);
}

QCoro::Task<void> WindowsVideoRouter::dispose(int id)
{
    const auto found = m_routes.find(id);
    if (found == m_routes.end()) {
        co_return;
    }
    const Route removed = found->second;
    m_routes.erase(found);
    QCoro::Task<void> disposing = removed.backend->dispose(removed.id);
    co_await std::move(disposing);
}

std::shared_ptr<VideoEventStream> WindowsVideoRouter::events(int id)
{
    const Route* found = route(id);
    if (!found) {
        return VideoEventStream::failedAtOnce({QStringLiteral("state_error"), QStringLiteral("Video player disposed")});
    }
    return found->backend->events(found->id);
}

VideoView WindowsVideoRouter::view(int id)
{
    const Route* found = route(id);
    return found ? found->backend->view(found->id) : VideoView{};
}

} // namespace vesk
