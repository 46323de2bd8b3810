#include "vesk_voice_codec/binding/voice_conversion_queue.h"

#include "core/util/errors.h"

namespace vesk {

namespace {

QCoro::Task<void> runWhenCurrent(VoiceConversionQueue::OwnershipCheck isCurrent, VoiceConversionQueue::Job job)
{
    if (isCurrent && !isCurrent()) {
        throw StateError(QStringLiteral("voice_owner_changed"));
    }
    co_await job();
}

} // namespace

QCoro::Task<void> VoiceConversionQueue::run(OwnershipCheck isCurrent, Job job)
{
    return m_chain.run([isCurrent = std::move(isCurrent), job = std::move(job)]() {
        return runWhenCurrent(isCurrent, job);
    });
}

} // namespace vesk
