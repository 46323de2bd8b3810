#include "core/crypto/chat_crypto_service.h"

#include "core/util/async/one_shot.h"
#include "core/util/clock.h"
#include "core/util/files/private_temporary_root.h"

#include "core/storage/storage_io_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vesk {

namespace {

constexpr qint64 kPlaintextMicrosPerSecond = 1'000'000;

// $XDG_RUNTIME_DIR is a per-user tmpfs of mode 0700: the right home for
// plaintext that must not outlive the session. Anything less private falls
// back to the application's own temporary folder.
std::optional<QString> privateRuntimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !runtime.startsWith('/')) {
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(runtime.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()
        || (info.st_mode & 077) != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(runtime);
}

} // namespace

ChatPlaintextStore::FolderProvider ChatCryptoService::defaultTemporaryDirectory()
{
    return []() -> QCoro::Task<QString> {
        if (const auto runtime = privateRuntimeFolder()) {
            co_return *runtime;
        }
        QString reason;
        if (const auto root = privateTemporaryRoot(&reason)) {
            co_return *root;
        }
        throw StorageIoError(QStringLiteral("No private temporary folder: ") + reason, QString());
    };
}

QCoro::Task<std::optional<QString>> ChatCryptoService::createTemporaryPlaintextFile(QString extension,
                                                                                   qint64 generation, QString prefix)
{
    if (const std::shared_ptr<OneShot<void>> cleanup = m_plaintextCleanup) {
        co_await cleanup->wait();
    }
    if (generation != m_generation) {
        co_return std::nullopt;
    }
    QCoro::Task<QString> allocating = m_plaintextStore.allocate(std::move(extension), std::move(prefix));
    QString path = co_await std::move(allocating);
    if (generation != m_generation) {
        co_return std::nullopt;
    }
    co_return path;
}

QCoro::Task<bool> ChatCryptoService::trackTemporaryPlaintext(QString file, qint64 generation, qint64 lifetimeSeconds)
{
    const std::optional<QString> owned = m_plaintextStore.canonicalOwnedFile(file);
    if (!owned || generation != m_generation) {
        m_plaintextStore.deleteOwnedFile(file);
        co_return false;
    }
    const qint64 seconds = std::max<qint64>(lifetimeSeconds, 0);
    // The path key is the canonical path itself: Linux paths are case-sensitive.
    m_plaintextExpiries.insert(*owned, Instant::fromMicros(m_clock.now().micros() + seconds * kPlaintextMicrosPerSecond));
    scheduleTemporaryPlaintextReaper();
    co_return true;
}

std::optional<QString> ChatCryptoService::canonicalTemporaryPlaintext(const QString& file) const
{
    const std::optional<QString> owned = m_plaintextStore.canonicalOwnedFile(file);
    if (!owned) {
        return std::nullopt;
    }
    const auto found = m_plaintextExpiries.constFind(*owned);
    if (found == m_plaintextExpiries.constEnd() || !(found.value() > m_clock.now())) {
        return std::nullopt;
    }
    return owned;
}

QCoro::Task<void> ChatCryptoService::discardTemporaryPlaintext(QString file)
{
    m_plaintextExpiries.remove(file);
    m_plaintextStore.deleteOwnedFile(file);
    scheduleTemporaryPlaintextReaper();
    co_return;
}

void ChatCryptoService::scheduleTemporaryPlaintextReaper()
{
    m_plaintextReaper.cancel();
    m_plaintextReaper = TimerHandle();
    if (m_plaintextExpiries.isEmpty()) {
        return;
    }
    const Instant earliest = *std::min_element(m_plaintextExpiries.cbegin(), m_plaintextExpiries.cend());
    const qint64 delay = std::max<qint64>(earliest.micros() - m_clock.now().micros(), 0);
    m_plaintextReaper = m_timers.schedule(delay, [this] { reapTemporaryPlaintext(); });
}

void ChatCryptoService::reapTemporaryPlaintext()
{
    m_plaintextReaper = TimerHandle();
    const Instant now = m_clock.now();
    QStringList due;
    for (auto it = m_plaintextExpiries.cbegin(); it != m_plaintextExpiries.cend(); ++it) {
        if (!(it.value() > now)) {
            due.append(it.key());
        }
    }
    for (const QString& file : due) {
        m_plaintextExpiries.remove(file);
        m_plaintextStore.deleteOwnedFile(file);
    }
    scheduleTemporaryPlaintextReaper();
}

QCoro::Task<void> ChatCryptoService::clearTemporaryPlaintextFiles(bool releaseOwner)
{
    ++m_generation;
    m_plaintextReaper.cancel();
    m_plaintextReaper = TimerHandle();
    QStringList files = m_plaintextExpiries.keys();
    m_plaintextExpiries.clear();
    std::shared_ptr<OneShot<void>> previous = m_plaintextCleanup;
    auto done = std::make_shared<OneShot<void>>();
    m_plaintextCleanup = done;
    return runClearing(std::move(previous), std::move(files), releaseOwner, std::move(done));
}

QCoro::Task<void> ChatCryptoService::runClearing(std::shared_ptr<OneShot<void>> previous, QStringList files,
                                                 bool releaseOwner, std::shared_ptr<OneShot<void>> done)
{
    // Later creations wait for `done`, which never fails; this task's own
    // caller sees the failure.
    try {
        if (previous) {
            co_await previous->wait();
        }
        for (const QString& file : files) {
            m_plaintextStore.deleteOwnedFile(file);
        }
        co_await m_plaintextStore.clearOwned();
        if (releaseOwner) {
            co_await m_plaintextStore.close();
        }
        co_await m_plaintextStore.reapOrphans();
    } catch (...) {
        done->complete();
        throw;
    }
    done->complete();
}

} // namespace vesk
