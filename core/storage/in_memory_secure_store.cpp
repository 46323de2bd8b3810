#include "core/storage/in_memory_secure_store.h"

namespace vesk {

QCoro::Task<void> InMemorySecureStore::enter(SecureStoreOperation operation, QString key)
{
    calls.append(Call{operation, key});
    if (gate) {
        // A copy: the test may reset the member while this waits.
        const std::shared_ptr<OneShot<void>> held = gate;
        co_await held->wait();
    }
    const bool reading = operation == SecureStoreOperation::Read || operation == SecureStoreOperation::ReadAll;
    if ((reading && failReads) || (!reading && failWrites) || (failWhen && failWhen(operation, key))) {
        throw SecureStoreError(failureKind, QStringLiteral("Secure store is unavailable"));
    }
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    co_await enter(SecureStoreOperation::Read, key);
    const auto found = values.constFind(key);
    if (found == values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *found;
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    co_await enter(SecureStoreOperation::Write, key);
    if (!dropWrites) {
        values.insert(key, value);
    }
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    co_await enter(SecureStoreOperation::Remove, key);
    values.remove(key);
}

QCoro::Task<QMap<QString, QString>> InMemorySecureStore::readAll()
{
    co_await enter(SecureStoreOperation::ReadAll, QString());
    QMap<QString, QString> entries;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        entries.insert(it.key(), it.value());
    }
    co_return entries;
}

} // namespace vesk
