#pragma once

#include "core/storage/preferences_store.h"

#include <QHash>

namespace vesk {

// For logic tests: preferences in memory whose writes can be made to fail.
class InMemoryPreferencesStore final : public PreferencesStore {
public:
    [[nodiscard]] std::optional<PreferenceValue> value(const QString& key) const override;
    [[nodiscard]] QStringList keys() const override;
    bool setValue(const QString& key, PreferenceValue value) override;
    bool remove(const QString& key) override;
    [[nodiscard]] bool startedFromDamagedFile() const override { return damagedAtOpen; }

    QHash<QString, PreferenceValue> values;
    // Behaves as a store whose damaged file was set aside when it opened.
    bool damagedAtOpen = false;
    // Writes and removals answer false and change nothing.
    bool failWrites = false;
};

} // namespace vesk
