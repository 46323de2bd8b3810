#pragma once

#include "core/storage/secure_store.h"
#include "core/storage/secure_store_error.h"
#include "core/util/async/one_shot.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

namespace vesk {

enum class SecureStoreOperation : std::uint8_t { Read, Write, Remove, ReadAll, WriteAll, ReadAllWithPrefix };

// For logic tests: a secure store in memory with failure injection.
class InMemorySecureStore final : public SecureStore {
public:
    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    // One call per key, all checked against the injected failures before
    // any value changes.
    [[nodiscard]] QCoro::Task<void> writeAll(QMap<QString, QString> entries) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> readAll() override;
    [[nodiscard]] QCoro::Task<QMap<QString, QString>> readAllWithPrefix(QString prefix) override;

    struct Call {
        SecureStoreOperation operation;
        QString key; // empty for ReadAll; the prefix for ReadAllWithPrefix
    };

    QHash<QString, QString> values;
    // Reads and read-all fail.
    bool failReads = false;
    // Writes and removals fail.
    bool failWrites = false;
    // Fails every operation it answers true for (a removal of one key, say).
    std::function<bool(SecureStoreOperation, const QString& key)> failWhen;
    // The kind of the injected failures.
    SecureStoreError::Kind failureKind = SecureStoreError::Kind::Unavailable;
    // Writes succeed and keep nothing: a store that loses what it accepted.
    bool dropWrites = false;
    // When set, every operation waits for it before it runs, so a test can
    // act while calls are pending.
    std::shared_ptr<OneShot<void>> gate;
    // Every call, in the order made.
    QList<Call> calls;

private:
    [[nodiscard]] QCoro::Task<void> enter(SecureStoreOperation operation, QString key);
    [[nodiscard]] bool fails(SecureStoreOperation operation, const QString& key) const;
};

} // namespace vesk
