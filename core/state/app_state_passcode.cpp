#include "core/state/app_state.h"

#include "core/storage/secure_store.h"

namespace vesk {

QCoro::Task<void> AppState::loadPasscodeConfiguration()
{
    QPointer<AppState> self(this);
    std::shared_ptr<SecureStore> store = m_services.secureStore;
    std::optional<QString> hash;
    bool failed = false;
    try {
        hash = co_await store->read(QStringLiteral("vesk_app_passcode_hash"));
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        // Locked rather than open when the device cannot tell.
        m_passcode.enabled = true;
        m_passcode.storageUnavailable = true;
        m_securityMessage = QStringLiteral("Защищённое хранилище недоступно. Повторите попытку.");
        co_return;
    }
    m_passcode.enabled = hash && !hash->trimmed().isEmpty();
    m_passcode.storageUnavailable = false;
}

} // namespace vesk
