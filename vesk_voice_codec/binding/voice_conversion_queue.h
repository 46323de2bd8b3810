#pragma once

#include "core/util/async/serial_chain.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

// Every voice conversion of the program runs through one queue, one at a
// time, in the order requested; a failed job never stops the next one.
// Event-loop thread only.
class VoiceConversionQueue {
public:
    using OwnershipCheck = std::function<bool()>;
    using Job = std::function<QCoro::Task<void>()>;

    // isCurrent is asked when the job's turn comes: false fails the job with
    // the state error "voice_owner_changed" and the job does not run.
    [[nodiscard]] QCoro::Task<void> run(OwnershipCheck isCurrent, Job job);

private:
    SerialChain m_chain;
};

} // namespace vesk
