#pragma once

#include "core/api/storage/preferences_store.h"
#include "core/api/storage/secure_store.h"

#include <QHash>

namespace vesk {

// For logic tests: a secure store in memory whose reads or writes can be
// made to fail.
class InMemorySecureStore final : public SecureStore {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
};

class InMemoryPreferencesStore final : public PreferencesStore {
public:
    [[nodiscard]] std::optional<QString> getString(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;

    QHash<QString, QString> values;
};

} // namespace vesk
