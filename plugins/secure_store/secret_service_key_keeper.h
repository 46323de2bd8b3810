#pragma once

#include "plugins/secure_store/cancel_after.h"
#include "plugins/secure_store/key_keeper.h"

#include <chrono>

namespace vesk::secure_store {

struct SecretServiceOptions {
    // Connecting, searching, loading a secret.
    std::chrono::milliseconds callTimeout{10'000};
    // Unlocking or writing into a locked collection may wait for the user
    // at a password prompt.
    std::chrono::milliseconds unlockTimeout{120'000};
};

// Keeps master keys in the Secret Service (GNOME Keyring, KWallet, …) of
// the session bus, under a schema of our own with the store's identifier
// as the one attribute, in the default collection. Every call is bounded
// by the options' limits.
class SecretServiceKeyKeeper final : public KeyKeeper {
public:
    static constexpr const char* kSchemaName = "org.vesk.SecureStore.MasterKey";
    static constexpr const char* kStoreAttribute = "store";

    explicit SecretServiceKeyKeeper(SecretServiceOptions options = {});

    [[nodiscard]] KeyLookup lookup(const QString& storeId) override;
    [[nodiscard]] QString store(const QString& storeId, const SecureBytes& key) override;
    void cancelCalls() override { m_quit.cancelAll(); }

private:
    SecretServiceOptions m_options;
    CallCancellations m_quit;
};

} // namespace vesk::secure_store
