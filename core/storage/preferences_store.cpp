#include "core/storage/preferences_store.h"

namespace vesk {
namespace {

template<typename T>
std::optional<T> typed(const std::optional<PreferenceValue>& stored)
{
    if (stored) {
        if (const T* value = std::get_if<T>(&*stored)) {
            return *value;
        }
    }
    return std::nullopt;
}

} // namespace

PreferencesStore::~PreferencesStore() = default;

std::optional<QString> PreferencesStore::getString(const QString& key) const
{
    return typed<QString>(value(key));
}

std::optional<bool> PreferencesStore::getBool(const QString& key) const
{
    return typed<bool>(value(key));
}

std::optional<qint64> PreferencesStore::getInt(const QString& key) const
{
    return typed<qint64>(value(key));
}

std::optional<double> PreferencesStore::getDouble(const QString& key) const
{
    const std::optional<PreferenceValue> stored = value(key);
    if (const std::optional<qint64> whole = typed<qint64>(stored)) {
        return double(*whole);
    }
    return typed<double>(stored);
}

std::optional<QStringList> PreferencesStore::getStringList(const QString& key) const
{
    return typed<QStringList>(value(key));
}

bool PreferencesStore::contains(const QString& key) const
{
    return value(key).has_value();
}

bool PreferencesStore::setString(const QString& key, QString value)
{
    return setValue(key, PreferenceValue(std::in_place_type<QString>, std::move(value)));
}

bool PreferencesStore::setBool(const QString& key, bool value)
{
    return setValue(key, PreferenceValue(std::in_place_type<bool>, value));
}

bool PreferencesStore::setInt(const QString& key, qint64 value)
{
    return setValue(key, PreferenceValue(std::in_place_type<qint64>, value));
}

bool PreferencesStore::setDouble(const QString& key, double value)
{
    return setValue(key, PreferenceValue(std::in_place_type<double>, value));
}

bool PreferencesStore::setStringList(const QString& key, QStringList value)
{
    return setValue(key, PreferenceValue(std::in_place_type<QStringList>, std::move(value)));
}

} // namespace vesk
