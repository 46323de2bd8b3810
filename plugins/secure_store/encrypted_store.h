#pragma once

#include "engine/secure_store_component.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace vesk::secure_store {

class KeyKeeper;
class RowCipher;
class StoreDatabase;
struct SealedRow;

// The secure store's work, done on one worker thread at a time: rows sealed
// with AES-256-GCM under a master key that only the key keeper holds (the
// associated data is the entry's key), in an SQLite file. Opened at the
// first call and again after a failed opening. Nothing is ever stored in
// the clear and nothing falls back to a weaker form.
//
// Each call carries a ticket taken when it was made (issueTicket, from any
// thread): calls made before an opening failed share that failure instead
// of asking the key keeper again one by one.
class EncryptedStore {
public:
    // Suffix (then the UTC time in microseconds) of a store set aside
    // because the key keeper no longer holds its key.
    static constexpr const char* kUnreadableSuffix = ".unreadable-";

    EncryptedStore(QString filePath, std::unique_ptr<KeyKeeper> keeper);
    ~EncryptedStore();
    EncryptedStore(const EncryptedStore&) = delete;
    EncryptedStore& operator=(const EncryptedStore&) = delete;

    [[nodiscard]] quint64 issueTicket() noexcept { return ++m_issued; }

    [[nodiscard]] SecureStoreResult<std::optional<QString>> read(const QString& key, quint64 ticket);
    [[nodiscard]] SecureStoreResult<SecureStoreDone> write(const QString& key, const QString& value, quint64 ticket);
    // Every row sealed first, then all written in one database transaction.
    [[nodiscard]] SecureStoreResult<SecureStoreDone> writeAll(const SecureStoreEntries& entries, quint64 ticket);
    [[nodiscard]] SecureStoreResult<SecureStoreDone> remove(const QString& key, quint64 ticket);
    [[nodiscard]] SecureStoreResult<SecureStoreEntries> readAll(quint64 ticket);
    // readAll's entries whose key starts with `prefix`; only their rows are
    // read and opened.
    [[nodiscard]] SecureStoreResult<SecureStoreEntries> readAllWithPrefix(const QString& prefix, quint64 ticket);

    // Rows opened by the listing calls so far, for tests and diagnostics.
    [[nodiscard]] quint64 rowsOpenedByListing() const noexcept { return m_rowsOpenedByListing; }

    // The program quits: the key keeper's calls end at once. Any thread.
    void cancelKeeperCalls();

    [[nodiscard]] const QString& filePath() const noexcept { return m_filePath; }
    // The store identifier the key keeper knows the key by; empty until open.
    [[nodiscard]] const QString& storeId() const noexcept { return m_storeId; }

private:
    [[nodiscard]] std::optional<SecureStoreFailure> ensureOpen(quint64 ticket);
    [[nodiscard]] std::optional<SecureStoreFailure> openNow();
    [[nodiscard]] std::optional<SecureStoreFailure> openDatabase();
    [[nodiscard]] std::optional<SecureStoreFailure> createKeyAndMeta();
    [[nodiscard]] std::optional<SecureStoreFailure> setAside();
    [[nodiscard]] SecureStoreFailure storageFailure(const char* what) const;
    // Opens every row `scan` hands over into `entries`; a row that does not
    // authenticate (or `keep` refuses) counts as damaged, not as missing.
    using RowScan = std::function<bool(const std::function<bool(QByteArrayView, const SealedRow&)>&)>;
    [[nodiscard]] SecureStoreResult<SecureStoreEntries> listRows(const RowScan& scan,
                                                                 const std::function<bool(const QString&)>& keep);

    QString m_filePath;
    std::unique_ptr<KeyKeeper> m_keeper;
    std::atomic<quint64> m_issued{0};
    quint64 m_failedThrough = 0;
    SecureStoreFailure m_lastFailure;
    std::unique_ptr<StoreDatabase> m_database;
    std::unique_ptr<RowCipher> m_cipher;
    QString m_storeId;
    std::atomic<quint64> m_rowsOpenedByListing{0};
};

} // namespace vesk::secure_store
