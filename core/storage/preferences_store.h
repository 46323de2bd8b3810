#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace vesk {

// The value types a preference can hold.
using PreferenceValue = std::variant<QString, bool, qint64, double, QStringList>;

// Key-value preferences with exact string keys (they hold ":", "/" and JSON
// text). Reads come from memory; every write and removal answers whether it
// was saved, and a write that was not saved leaves the previous value.
class PreferencesStore {
public:
    PreferencesStore() = default;
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;
    virtual ~PreferencesStore();

    // None when the key is absent or holds a value of no preference type.
    [[nodiscard]] virtual std::optional<PreferenceValue> value(const QString& key) const = 0;
    // Every stored key, in no particular order.
    [[nodiscard]] virtual QStringList keys() const = 0;
    // A non-finite double has no stored form and is refused (false).
    virtual bool setValue(const QString& key, PreferenceValue value) = 0;
    // True also when the key was absent.
    virtual bool remove(const QString& key) = 0;
    // The file behind the store was damaged and set aside when it opened, so
    // it started empty: without the flags that kept a stored session out.
    [[nodiscard]] virtual bool startedFromDamagedFile() const { return false; }

    // Typed reads: none when absent or stored with another type. An
    // integer also reads as a double.
    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    [[nodiscard]] std::optional<bool> getBool(const QString& key) const;
    [[nodiscard]] std::optional<qint64> getInt(const QString& key) const;
    [[nodiscard]] std::optional<double> getDouble(const QString& key) const;
    [[nodiscard]] std::optional<QStringList> getStringList(const QString& key) const;
    [[nodiscard]] bool contains(const QString& key) const;

    bool setString(const QString& key, QString value);
    bool setBool(const QString& key, bool value);
    bool setInt(const QString& key, qint64 value);
    bool setDouble(const QString& key, double value);
    bool setStringList(const QString& key, QStringList value);
};

} // namespace vesk
