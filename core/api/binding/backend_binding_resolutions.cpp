#include "core/api/binding/backend_binding_resolutions.h"

namespace vesk {

QCoro::Task<VerifiedBackendBinding> BackendBindingResolutions::join(const QString& key, Start start)
{
    // Ended resolutions leave no record behind.
    m_pending.removeIf([](const auto& entry) { return !entry.value()->isRunning(); });
    std::shared_ptr<SharedTask<VerifiedBackendBinding>>& slot = m_pending[key];
    if (!slot) {
        slot = std::make_shared<SharedTask<VerifiedBackendBinding>>();
    }
    // Keeps the shared body's record alive for as long as this caller waits.
    std::shared_ptr<SharedTask<VerifiedBackendBinding>> task = slot;
    return task->run(std::move(start));
}

bool BackendBindingResolutions::isPending(const QString& key) const
{
    const auto found = m_pending.constFind(key);
    return found != m_pending.constEnd() && found.value()->isRunning();
}

} // namespace vesk
