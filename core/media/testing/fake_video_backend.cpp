#include "core/media/testing/fake_video_backend.h"

#include "core/util/clock.h"

#include <cmath>

namespace vesk {

FakeVideoBackend::FakeVideoBackend(const Clock& clock, int firstId) : m_clock(clock), m_nextId(firstId) {}

FakeVideoBackend::~FakeVideoBackend() = default;

void FakeVideoBackend::scriptCreate(VideoResult<std::optional<int>> answer)
{
    m_script.push_back(std::move(answer));
}

void FakeVideoBackend::failNext(const QString& operation, VideoFailure failure)
{
    m_failures.insert_or_assign(operation, std::move(failure));
}

void FakeVideoBackend::emitEvent(int id, const VideoEvent& event)
{
    if (const auto found = m_players.find(id); found != m_players.end()) {
        found->second.events->add(event);
    }
}

void FakeVideoBackend::emitError(int id, const VideoFailure& failure)
{
    if (const auto found = m_players.find(id); found != m_players.end()) {
        found->second.events->addError(failure);
    }
}

void FakeVideoBackend::setPosition(int id, qint64 micros)
{
    if (const auto found = m_players.find(id); found != m_players.end()) {
        found->second.positionMicros = micros;
        found->second.playingSinceMicros = now();
    }
}

std::optional<VideoDataSource> FakeVideoBackend::sourceOf(int id) const
{
    const auto found = m_players.find(id);
    return found == m_players.end() ? std::nullopt : std::optional(found->second.source);
}

bool FakeVideoBackend::isPlaying(int id) const
{
    const auto found = m_players.find(id);
    return found != m_players.end() && found->second.playing;
}

double FakeVideoBackend::volumeOf(int id) const
{
    const auto found = m_players.find(id);
    return found == m_players.end() ? 0.0 : found->second.volume;
}

qint64 FakeVideoBackend::now() const
{
    return m_clock.monotonicMicros();
}

qint64 FakeVideoBackend::positionOf(const Player& player) const
{
    if (!player.playing) {
        return player.positionMicros;
    }
    return player.positionMicros + std::llround(double(now() - player.playingSinceMicros) * player.speed);
}

VideoOutcome FakeVideoBackend::record(const QString& operation, const QString& call)
{
    m_calls.append(call);
    if (const auto found = m_failures.find(operation); found != m_failures.end()) {
        VideoFailure failure = found->second;
        m_failures.erase(found);
        return failure;
    }
    return std::nullopt;
}

QCoro::Task<VideoOutcome> FakeVideoBackend::init()
{
    m_players.clear();
    co_return record(QStringLiteral("init"), QStringLiteral("init"));
}

QCoro::Task<VideoResult<std::optional<int>>> FakeVideoBackend::create(VideoDataSource source)
{
    m_calls.append(QStringLiteral("create ") + source.uri);
    VideoResult<std::optional<int>> answer{std::optional<int>(m_nextId)};
    if (!m_script.empty()) {
        answer = m_script.front();
        m_script.pop_front();
    }
    if (const auto* id = std::get_if<std::optional<int>>(&answer); id && id->has_value()) {
        m_nextId = std::max(m_nextId, **id + 1);
        m_players.insert_or_assign(**id, Player{.source = std::move(source)});
    }
    co_return answer;
}

QCoro::Task<VideoOutcome> FakeVideoBackend::play(int id)
{
    if (const auto found = m_players.find(id); found != m_players.end() && !found->second.playing) {
        found->second.playing = true;
        found->second.playingSinceMicros = now();
    }
    co_return record(QStringLiteral("play"), QStringLiteral("play %1").arg(id));
}

QCoro::Task<VideoOutcome> FakeVideoBackend::pause(int id)
{
    if (const auto found = m_players.find(id); found != m_players.end() && found->second.playing) {
        found->second.positionMicros = positionOf(found->second);
        found->second.playing = false;
    }
    co_return record(QStringLiteral("pause"), QStringLiteral("pause %1").arg(id));
}

QCoro::Task<VideoOutcome> FakeVideoBackend::seek(int id, qint64 positionMicros)
{
    setPosition(id, positionMicros);
    co_return record(QStringLiteral("seek"), QStringLiteral("seek %1 %2").arg(id).arg(positionMicros));
}

QCoro::Task<VideoOutcome> FakeVideoBackend::setVolume(int id, double volume)
{
    if (const auto found = m_players.find(id); found != m_players.end()) {
        found->second.volume = volume;
    }
    co_return record(QStringLiteral("setVolume"), QStringLiteral("setVolume %1 %2").arg(id).arg(volume));
}

QCoro::Task<VideoOutcome> FakeVideoBackend::setSpeed(int id, double speed)
{
    VideoOutcome outcome = record(QStringLiteral("setSpeed"), QStringLiteral("setSpeed %1 %2").arg(id).arg(speed));
    if (const auto found = m_players.find(id); found != m_players.end() && !outcome) {
        found->second.positionMicros = positionOf(found->second);
        found->second.playingSinceMicros = now();
        found->second.speed = speed;
    }
    co_return outcome;
}

QCoro::Task<VideoOutcome> FakeVideoBackend::setLooping(int id, bool looping)
{
    co_return record(QStringLiteral("setLooping"), QStringLiteral("setLooping %1 %2").arg(id).arg(looping));
}

QCoro::Task<VideoOutcome> FakeVideoBackend::setMixWithOthers(bool mix)
{
    co_return record(QStringLiteral("setMixWithOthers"), QStringLiteral("setMixWithOthers %1").arg(mix));
}

QCoro::Task<VideoResult<qint64>> FakeVideoBackend::position(int id)
{
    m_calls.append(QStringLiteral("position %1").arg(id));
    const auto found = m_players.find(id);
    co_return VideoResult<qint64>(found == m_players.end() ? 0 : positionOf(found->second));
}

QCoro::Task<void> FakeVideoBackend::dispose(int id)
{
    m_calls.append(QStringLiteral("dispose %1").arg(id));
    if (const auto found = m_players.find(id); found != m_players.end()) {
        found->second.events->close();
        m_players.erase(found);
    }
    co_return;
}

std::shared_ptr<VideoEventStream> FakeVideoBackend::events(int id)
{
    const auto found = m_players.find(id);
    if (found == m_players.end()) {
        return VideoEventStream::failedAtOnce({QStringLiteral("state_error"), QStringLiteral("Video player disposed")});
    }
    return found->second.events;
}

VideoView FakeVideoBackend::view(int)
{
    return {};
}

} // namespace vesk
