#pragma once

#include "engine/secure_store_component.h"

#include <QLatin1StringView>

#include <memory>

class QThreadPool;

namespace vesk::secure_store {
class EncryptedStore;
class KeyKeeper;
} // namespace vesk::secure_store

namespace vesk {

// The secure-store component of this platform: an encrypted SQLite file in
// the application data folder whose master key the Secret Service keeps.
// All work runs on one worker thread, in call order; the event loop never
// waits for the file or the bus. Releasing the component (the program
// quits) cancels the key keeper's calls and waits at most kQuitWaitMs for
// the call still running.
class LinuxSecureStoreComponent final : public SecureStoreComponent {
public:
    static constexpr QLatin1StringView kFileName{"vesk_secure_store.sqlite3"};
    static constexpr int kQuitWaitMs = 1000;

    LinuxSecureStoreComponent(QString registrarKey, QString filePath, std::unique_ptr<secure_store::KeyKeeper> keeper);
    ~LinuxSecureStoreComponent() override;

    // The file in the application data folder of this program.
    [[nodiscard]] static QString defaultFilePath();

    [[nodiscard]] bool isAvailable() const override;

    [[nodiscard]] QCoro::Task<SecureStoreResult<std::optional<QString>>> read(QString key) override;
    [[nodiscard]] QCoro::Task<SecureStoreResult<SecureStoreDone>> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<SecureStoreResult<SecureStoreDone>> writeAll(SecureStoreEntries entries) override;
    [[nodiscard]] QCoro::Task<SecureStoreResult<SecureStoreDone>> remove(QString key) override;
    [[nodiscard]] QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAll() override;
    [[nodiscard]] QCoro::Task<SecureStoreResult<SecureStoreEntries>> readAllWithPrefix(QString prefix) override;

private:
    std::shared_ptr<secure_store::EncryptedStore> m_store;
    std::unique_ptr<QThreadPool> m_worker;
};

// The registered component: the default file, the session's Secret Service.
[[nodiscard]] std::unique_ptr<PluginComponent> createLinuxSecureStore(const QString& registrarKey);

} // namespace vesk
