#pragma once

#include "core/json/json_value.h"
#include "core/storage/preferences_store.h"

#include <QLatin1StringView>

#include <memory>

namespace vesk {

class Clock;

// Preferences in one JSON object file, loaded once and rewritten atomically
// (and synced) on every change. Each preference is a member named by
// kKeyPrefix followed by its key; members without the prefix belong to
// nobody here and are kept as they are. Event-loop thread only.
class JsonFilePreferencesStore final : public PreferencesStore {
public:
    static constexpr QLatin1StringView kFileName{"vesk_preferences.json"};
    static constexpr QLatin1StringView kKeyPrefix{"vesk."};
    // Suffix (then the UTC time in microseconds) of a file set aside.
    static constexpr QLatin1StringView kCorruptSuffix{".corrupt-"};

    // The application data folder of this program.
    [[nodiscard]] static QString defaultFolder();
    [[nodiscard]] static QString filePathIn(const QString& folder);

    // Loads `filePath`. A missing file gives an empty store. A file that is
    // not a JSON object (damaged) is renamed to its path + kCorruptSuffix +
    // the time and the store starts empty, so nothing is overwritten
    // unread. Throws StorageIoError when the file exists but cannot be read
    // or set aside.
    [[nodiscard]] static std::shared_ptr<JsonFilePreferencesStore> open(const QString& filePath, const Clock& clock);
    [[nodiscard]] static std::shared_ptr<JsonFilePreferencesStore> open(const QString& filePath);

    [[nodiscard]] std::optional<PreferenceValue> value(const QString& key) const override;
    [[nodiscard]] QStringList keys() const override;
    bool setValue(const QString& key, PreferenceValue value) override;
    bool remove(const QString& key) override;
    [[nodiscard]] bool startedFromDamagedFile() const override { return !m_setAsidePath.isEmpty(); }

    [[nodiscard]] const QString& filePath() const noexcept { return m_filePath; }
    // Where a damaged file was set aside at load; empty when none was.
    [[nodiscard]] const QString& setAsidePath() const noexcept { return m_setAsidePath; }

private:
    JsonFilePreferencesStore(QString filePath, JsonObject members, QString setAsidePath);

    bool save(const JsonObject& members);

    QString m_filePath;
    JsonObject m_members;
    QString m_setAsidePath;
};

} // namespace vesk
