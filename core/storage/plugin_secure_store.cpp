#include "core/storage/plugin_secure_store.h"

#include "core/storage/secure_store_error.h"
#include "engine/secure_store_component.h"

namespace vesk {
namespace {

SecureStoreError::Kind kindOf(SecureStoreFailureKind kind)
{
    switch (kind) {
    case SecureStoreFailureKind::Unavailable:
        return SecureStoreError::Kind::Unavailable;
    case SecureStoreFailureKind::Corrupted:
        return SecureStoreError::Kind::Corrupted;
    case SecureStoreFailureKind::Storage:
        return SecureStoreError::Kind::Storage;
    }
    return SecureStoreError::Kind::Unavailable;
}

template<typename T>
T valueOrThrow(SecureStoreResult<T> result)
{
    if (const SecureStoreFailure* failure = std::get_if<SecureStoreFailure>(&result)) {
        throw SecureStoreError(kindOf(failure->kind), failure->message);
    }
    return std::get<T>(std::move(result));
}

} // namespace

PluginSecureStore::PluginSecureStore(SecureStoreComponent* component) : m_component(component) {}

SecureStoreComponent& PluginSecureStore::component() const
{
    if (!m_component || !m_component->isAvailable()) {
        throw SecureStoreError(SecureStoreError::Kind::Unavailable, QStringLiteral("No secure store on this system"));
    }
    return *m_component;
}

QCoro::Task<std::optional<QString>> PluginSecureStore::read(QString key)
{
    SecureStoreComponent& store = component();
    // Awaited into a local: GCC 12 mishandles a co_await result passed on
    // as a temporary.
    SecureStoreResult<std::optional<QString>> result = co_await store.read(std::move(key));
    co_return valueOrThrow(std::move(result));
}

QCoro::Task<void> PluginSecureStore::write(QString key, QString value)
{
    SecureStoreComponent& store = component();
    SecureStoreResult<SecureStoreDone> result = co_await store.write(std::move(key), std::move(value));
    valueOrThrow(std::move(result));
}

QCoro::Task<void> PluginSecureStore::writeAll(QMap<QString, QString> entries)
{
    SecureStoreComponent& store = component();
    SecureStoreResult<SecureStoreDone> result = co_await store.writeAll(std::move(entries));
    valueOrThrow(std::move(result));
}

QCoro::Task<void> PluginSecureStore::remove(QString key)
{
    SecureStoreComponent& store = component();
    SecureStoreResult<SecureStoreDone> result = co_await store.remove(std::move(key));
    valueOrThrow(std::move(result));
}

QCoro::Task<QMap<QString, QString>> PluginSecureStore::readAll()
{
    SecureStoreComponent& store = component();
    SecureStoreResult<SecureStoreEntries> result = co_await store.readAll();
    co_return valueOrThrow(std::move(result));
}

QCoro::Task<QMap<QString, QString>> PluginSecureStore::readAllWithPrefix(QString prefix)
{
    SecureStoreComponent& store = component();
    SecureStoreResult<SecureStoreEntries> result = co_await store.readAllWithPrefix(std::move(prefix));
    co_return valueOrThrow(std::move(result));
}

} // namespace vesk
