#pragma once

#include <QString>

#include <optional>

namespace vesk {

// Provisional preferences interface (exact string keys, text values): the
// state core owns the real file-backed store and replaces this.
class PreferencesStore {
public:
    virtual ~PreferencesStore();

    [[nodiscard]] virtual std::optional<QString> getString(const QString& key) const = 0;
    // Whether the value was saved.
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
};

} // namespace vesk
