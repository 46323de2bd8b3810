#include "core/crypto/chat_e2ee_v4_runtime.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/util/async/one_shot.h"

namespace vesk {

ChatE2EEV4Runtime& ChatE2EEV4Runtime::process()
{
    static ChatE2EEV4Runtime runtime;
    return runtime;
}

QCoro::Task<ChatE2EEV4RatchetRelease> ChatE2EEV4Service::acquireRatchetMutation(Boundary boundary)
{
    boundary.check();
    const QString lockKey = QString::number(boundary.userId) + QStringLiteral(":physical-device");
    auto& tails = m_runtime.ratchetMutationTails;
    const std::shared_ptr<OneShot<void>> previous = tails.value(lockKey);
    const auto mine = std::make_shared<OneShot<void>>();
    tails.insert(lockKey, mine);
    // Held from here: a failure below gives the place up on the way out.
    ChatE2EEV4RatchetRelease hold([runtime = &m_runtime, lockKey, mine] {
        mine->complete();
        if (runtime->ratchetMutationTails.value(lockKey) == mine) {
            runtime->ratchetMutationTails.remove(lockKey);
        }
    });
    if (previous) {
        try {
            co_await previous->wait();
        } catch (...) {
            // Whatever the holder before ended with, the turn is ours.
        }
    }
    boundary.check();
    co_return hold;
}

} // namespace vesk
