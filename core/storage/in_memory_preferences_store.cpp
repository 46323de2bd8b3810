#include "core/storage/in_memory_preferences_store.h"

#include <cmath>

namespace vesk {

std::optional<PreferenceValue> InMemoryPreferencesStore::value(const QString& key) const
{
    const auto found = values.constFind(key);
    if (found == values.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

QStringList InMemoryPreferencesStore::keys() const
{
    return values.keys();
}

bool InMemoryPreferencesStore::setValue(const QString& key, PreferenceValue value)
{
    // Refused like the file store refuses it, so logic tests see the same.
    if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number)) {
        return false;
    }
    if (failWrites) {
        return false;
    }
    values.insert(key, std::move(value));
    return true;
}

bool InMemoryPreferencesStore::remove(const QString& key)
{
    if (failWrites) {
        return false;
    }
    values.remove(key);
    return true;
}

} // namespace vesk
