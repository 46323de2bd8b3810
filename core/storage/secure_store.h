#pragma once

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The application's secure key-value store of texts. A missing key reads as
// none; a store that cannot be used throws SecureStoreError, so callers can
// tell "missing" from "failure" and fail closed.
class SecureStore {
public:
    SecureStore() = default;
    SecureStore(const SecureStore&) = delete;
    SecureStore& operator=(const SecureStore&) = delete;
    virtual ~SecureStore();

    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Writes every entry in one transaction: after a failure none of them
    // changed, so values that only work together never mix old and new.
    [[nodiscard]] virtual QCoro::Task<void> writeAll(QMap<QString, QString> entries) = 0;
    // Removing a missing key succeeds.
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
    // Every entry, by key.
    [[nodiscard]] virtual QCoro::Task<QMap<QString, QString>> readAll() = 0;
    // readAll's entries whose key starts with `prefix`, without opening the
    // others: scans of one family of keys stay cheap beside thousands of
    // unrelated entries.
    [[nodiscard]] virtual QCoro::Task<QMap<QString, QString>> readAllWithPrefix(QString prefix) = 0;
};

} // namespace vesk
