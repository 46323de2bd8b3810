#include "core/api/storage/in_memory_stores.h"

#include "core/util/errors.h"

namespace vesk {

SecureStore::~SecureStore() = default;
PreferencesStore::~PreferencesStore() = default;

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    if (failReads) {
        throw StateError(QStringLiteral("Secure store is unavailable"));
    }
    const auto found = values.constFind(key);
    if (found == values.constEnd()) {
        co_return std::nullopt;
    }
    co_return *found;
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    if (failWrites) {
        throw StateError(QStringLiteral("Secure store is unavailable"));
    }
    values.insert(key, value);
    co_return;
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    if (failWrites) {
        throw StateError(QStringLiteral("Secure store is unavailable"));
    }
    values.remove(key);
    co_return;
}

std::optional<QString> InMemoryPreferencesStore::getString(const QString& key) const
{
    const auto found = values.constFind(key);
    if (found == values.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

bool InMemoryPreferencesStore::setString(const QString& key, const QString& value)
{
    values.insert(key, value);
    return true;
}

bool InMemoryPreferencesStore::remove(const QString& key)
{
    values.remove(key);
    return true;
}

} // namespace vesk
