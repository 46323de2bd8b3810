#include "vesk_voice_codec/binding/prepared_voice_source.h"

namespace vesk {

namespace {

template<typename State>
QCoro::Task<void> closeState(std::shared_ptr<State> state)
{
    if (state->closed) {
        co_return;
    }
    state->closed = true;
    if (state->release) {
        co_await state->release();
    }
}

} // namespace

PreparedVoiceSource::PreparedVoiceSource(QString uri, Release release)
    : m_state(std::make_shared<State>(State{std::move(uri), std::move(release), false}))
{
}

const QString& PreparedVoiceSource::uri() const noexcept
{
    return m_state->uri;
}

bool PreparedVoiceSource::hasRelease() const noexcept
{
    return static_cast<bool>(m_state->release);
}

bool PreparedVoiceSource::closed() const noexcept
{
    return m_state->closed;
}

QCoro::Task<void> PreparedVoiceSource::close()
{
    return closeState(m_state);
}

} // namespace vesk
