#pragma once


#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class RandomSource;
template <typename T>
class OneShot;

// The one place on disk where decrypted chat data may lie. Each store owns
// a private owner folder ("owner-<32 hex>") inside the user's container
// folder "vesk-chat-plaintext-v1" under the provided folder, proves that it
// is alive with an open-file-description lock on byte 0 of its lease.lock
// (released by the system when the process ends), hands out fresh random
// file names, accepts and deletes only regular files that really lie in its
// folder under the two plaintext name patterns, and sweeps the owner
// folders of processes that are gone, one page of up to 256 per call.
//
// The container and every owner folder must be the user's own with no group
// or other permission bits; a container that is a link, foreign or open to
// others fails every call with StorageIoError "Unsafe chat plaintext
// container". Paths use "/" and compare exactly.
class ChatPlaintextStore {
public:
    using FolderProvider = std::function<QCoro::Task<QString>()>;

    static constexpr int kSweepPageSize = 256;


    // `processId` is the id written into the marker; folders whose marker
    // names it are never swept (every store of this process).
    ChatPlaintextStore(FolderProvider folderProvider, RandomSource& random, qint64 processId);
    ~ChatPlaintextStore();
    ChatPlaintextStore(const ChatPlaintextStore&) = delete;
    ChatPlaintextStore& operator=(const ChatPlaintextStore&) = delete;

    // A new path in the owner folder (the file is not created). Throws
    // ArgumentError "Invalid plaintext allocation type" for a prefix other
    // than "vesk-chat-clear" and "vesk-dm-plain" or an extension outside
    // [a-zA-Z0-9]{0,16}; StateError "chat_plaintext_owner_closed" once
    // closed; StorageIoError when the folder cannot be made.
    [[nodiscard]] QCoro::Task<QString> allocate(QString extension, QString prefix);

    // The file's resolved path when it is a plaintext file of this store;
    // without `forDeletion`, only while the store is open. Never throws.
    [[nodiscard]] std::optional<QString> canonicalOwnedFile(const QString& file, bool forDeletion = false) const;
    // Deletes the file when the store accepts it for deletion. Never throws.
    void deleteOwnedFile(const QString& file) const;
    // Deletes every plaintext file of the owner folder. Never throws.
    [[nodiscard]] QCoro::Task<void> clearOwned();
    // Clears the folder, releases the lease and removes the emptied folder;
    // the store allocates nothing afterwards.
    [[nodiscard]] QCoro::Task<void> close();
    // Sweeps one page of owner folders whose lease no living process holds.
    [[nodiscard]] QCoro::Task<void> reapOrphans();

    [[nodiscard]] std::optional<QString> ownerFolder() const { return m_ownerFolder; }
    [[nodiscard]] QString sweepCursor() const { return m_sweepCursor; }
    [[nodiscard]] bool isClosed() const { return m_closed; }

private:
    [[nodiscard]] QCoro::Task<QString> open();
    [[nodiscard]] QCoro::Task<QString> createOwner();
    [[nodiscard]] QCoro::Task<QString> container();
    [[nodiscard]] QString nonce();
    [[nodiscard]] QStringList sweepPage(const QString& container);
    void saveSweepCursor(const QString& container, const QString& name);
    void releaseLease() noexcept;

    FolderProvider m_folderProvider;
    RandomSource& m_random;
    qint64 m_processId;
    std::shared_ptr<OneShot<QString>> m_ownerFuture;
    std::optional<QString> m_ownerFolder;
    int m_leaseHandle = -1;
    bool m_closed = false;
    QString m_sweepCursor;
};

} // namespace vesk
