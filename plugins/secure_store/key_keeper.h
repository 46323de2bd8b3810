#pragma once

#include "core/util/secure_bytes.h"

#include <QString>

#include <cstdint>

namespace vesk::secure_store {

struct KeyLookup {
    enum class Status : std::uint8_t {
        Found,
        // The keeper answered and holds no key for the store.
        Absent,
        // The keeper cannot be reached, stays locked or did not answer in time.
        Unavailable,
    };

    Status status = Status::Unavailable;
    SecureBytes key;
    // Why it is unavailable; never holds key material.
    QString message;
};

// Keeps the master key of each store, named by the store's identifier.
// Calls block: worker threads only.
class KeyKeeper {
public:
    KeyKeeper() = default;
    KeyKeeper(const KeyKeeper&) = delete;
    KeyKeeper& operator=(const KeyKeeper&) = delete;
    virtual ~KeyKeeper();

    [[nodiscard]] virtual KeyLookup lookup(const QString& storeId) = 0;
    // An empty text when the key is kept; otherwise why not.
    [[nodiscard]] virtual QString store(const QString& storeId, const SecureBytes& key) = 0;
    // The program quits: the calls running now and every later one end at
    // once (unavailable) instead of waiting for a prompt. Any thread.
    virtual void cancelCalls() {}
};

} // namespace vesk::secure_store
