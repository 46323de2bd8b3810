#include "tests/plugins/secure_store/fake_key_keeper.h"

namespace vesk::secure_store::test {

KeyLookup FakeKeyKeeper::lookup(const QString& storeId)
{
    const std::lock_guard lock(mutex);
    ++lookups;
    KeyLookup result;
    if (unavailable) {
        result.status = KeyLookup::Status::Unavailable;
        result.message = QStringLiteral("no keeper");
        return result;
    }
    const auto found = keys.constFind(storeId);
    if (found == keys.constEnd()) {
        result.status = KeyLookup::Status::Absent;
        return result;
    }
    result.status = KeyLookup::Status::Found;
    result.key = SecureBytes(*found);
    return result;
}

QString FakeKeyKeeper::store(const QString& storeId, const SecureBytes& key)
{
    const std::lock_guard lock(mutex);
    ++stores;
    if (unavailable || refuseStores) {
        return QStringLiteral("no keeper");
    }
    keys.insert(storeId, key.view().toByteArray());
    return {};
}

} // namespace vesk::secure_store::test
