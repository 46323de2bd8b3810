#include "engine/video_player_backend.h"

#include <utility>

namespace vesk {

VideoEventStream::VideoEventStream() = default;
VideoEventStream::~VideoEventStream() = default;

std::shared_ptr<VideoEventStream> VideoEventStream::failedAtOnce(VideoFailure failure)
{
    auto stream = std::make_shared<VideoEventStream>();
    stream->m_finalFailure = failure;
    stream->m_pending.emplace_back(std::move(failure));
    stream->m_pending.emplace_back(std::monostate{});
    stream->m_closed = true;
    return stream;
}

void VideoEventStream::deliver(const std::variant<VideoEvent, VideoFailure, std::monostate>& item)
{
    if (!m_listened) {
        m_pending.push_back(item);
    } else if (const auto* event = std::get_if<VideoEvent>(&item)) {
        Q_EMIT eventArrived(*event);
    } else if (const auto* failure = std::get_if<VideoFailure>(&item)) {
        Q_EMIT errorArrived(*failure);
    } else {
        Q_EMIT ended();
    }
}

void VideoEventStream::add(const VideoEvent& event)
{
    if (!m_closed) {
        deliver(event);
    }
}

void VideoEventStream::addError(const VideoFailure& failure)
{
    if (!m_closed) {
        deliver(failure);
    }
}

void VideoEventStream::close()
{
    if (!m_closed) {
        m_closed = true;
        deliver(std::monostate{});
    }
}

void VideoEventStream::listen()
{
    if (m_listened) {
        return;
    }
    m_listened = true;
    const auto pending = std::exchange(m_pending, {});
    for (const auto& item : pending) {
        deliver(item);
    }
}

VideoFrameSource::~VideoFrameSource() = default;
VideoPlayerBackend::~VideoPlayerBackend() = default;
SystemVideoPlayerComponent::~SystemVideoPlayerComponent() = default;

} // namespace vesk
