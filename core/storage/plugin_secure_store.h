#pragma once

#include "core/storage/secure_store.h"

namespace vesk {

class SecureStoreComponent;

// The application's secure store over the program's secure-store component
// (found in the plugin registry). Failures the component answers become
// SecureStoreError; with no component every call fails as unavailable.
// The component must outlive this object and its pending calls.
class PluginSecureStore final : public SecureStore {
public:
    explicit PluginSecureStore(SecureStoreComponent* component);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> writeAll(QMap<QString, QString> entries) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> readAll() override;
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> readAllWithPrefix(QString prefix) override;

private:
    [[nodiscard]] SecureStoreComponent& component() const;

    SecureStoreComponent* m_component;
};

} // namespace vesk
