#include "core/storage/in_memory_secure_store.h"

namespace vesk {

bool InMemorySecureStore::fails(SecureStoreOperation operation, const QString& key) const
{
    const bool reading = operation == SecureStoreOperation::Read || operation == SecureStoreOperation::ReadAll
        || operation == SecureStoreOperation::ReadAllWithPrefix;
    return (reading && failReads) || (!reading && failWrites) || (failWhen && failWhen(operation, key));
}

QCoro::Task<void> InMemorySecureStore::enter(SecureStoreOperation operation, QString key)
{
    calls.append(Call{operation, key});
    if (gate) {
        // A copy: the test may reset the member while this waits.
        const std::shared_ptr<OneShot<void>> held = gate;
        co_await held->wait();
    }
    if (fails(operation, key)) {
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

QCoro::Task<void> InMemorySecureStore::writeAll(QMap<QString, QString> entries)
{
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        calls.append(Call{SecureStoreOperation::WriteAll, it.key()});
    }
    if (gate) {
        const std::shared_ptr<OneShot<void>> held = gate;
        co_await held->wait();
    }
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        if (fails(SecureStoreOperation::WriteAll, it.key())) {
            throw SecureStoreError(failureKind, QStringLiteral("Secure store is unavailable"));
        }
    }
    if (!dropWrites) {
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            values.insert(it.key(), it.value());
        }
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

QCoro::Task<QMap<QString, QString>> InMemorySecureStore::readAllWithPrefix(QString prefix)
{
    co_await enter(SecureStoreOperation::ReadAllWithPrefix, prefix);
    QMap<QString, QString> entries;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (it.key().startsWith(prefix)) {
            entries.insert(it.key(), it.value());
        }
    }
    co_return entries;
}

} // namespace vesk
