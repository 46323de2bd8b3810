#pragma once

#include "plugins/secure_store/key_keeper.h"

#include <QHash>
#include <QByteArray>

#include <mutex>

namespace vesk::secure_store::test {

// A key keeper in memory that can be made unavailable or forgetful.
class FakeKeyKeeper final : public KeyKeeper {
public:
    [[nodiscard]] KeyLookup lookup(const QString& storeId) override;
    [[nodiscard]] QString store(const QString& storeId, const SecureBytes& key) override;

    // All members below are guarded by `mutex`.
    std::mutex mutex;
    QHash<QString, QByteArray> keys;
    bool unavailable = false;
    bool refuseStores = false;
    int lookups = 0;
    int stores = 0;
};

} // namespace vesk::secure_store::test
