#include "plugins/secure_store/linux_secure_store_component.h"

#include "plugins/secure_store/encrypted_store.h"
#include "plugins/secure_store/secret_service_key_keeper.h"

#include <QCoro/QCoroFuture>
#include <QStandardPaths>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace vesk {
namespace {

using secure_store::EncryptedStore;

// Runs `job` on the worker with the call's ticket. Kept out of the
// coroutines: GCC 12 mishandles lambda temporaries inside co_await.
template<typename T, typename Job>
QFuture<SecureStoreResult<T>> submit(QThreadPool* worker, const std::shared_ptr<EncryptedStore>& store, Job job)
{
    const quint64 ticket = store->issueTicket();
    return QtConcurrent::run(worker, [store, ticket, job = std::move(job)]() -> SecureStoreResult<T> {
        try {
            return job(*store, ticket);
        } catch (...) {
            // An exception would reach the caller wrapped by QFuture, as a
            // type the other side of the program cannot catch.
            return SecureStoreResult<T>(
                SecureStoreFailure{SecureStoreFailureKind::Storage, QStringLiteral("Unexpected secure store failure")});
        }
    });
}

template<typename T>
QCoro::Task<SecureStoreResult<T>> awaitResult(QFuture<SecureStoreResult<T>> future)
{
    SecureStoreResult<T> result = co_await future;
    co_return result;
}

} // namespace

LinuxSecureStoreComponent::LinuxSecureStoreComponent(QString registrarKey, QString filePath,
                                                     std::unique_ptr<secure_store::KeyKeeper> keeper)
    : SecureStoreComponent(std::move(registrarKey)),
      m_store(std::make_shared<EncryptedStore>(std::move(filePath), std::move(keeper))),
      m_worker(std::make_unique<QThreadPool>())
{
    // One thread: calls run one after another, in the order they were made.
    m_worker->setMaxThreadCount(1);
}

LinuxSecureStoreComponent::~LinuxSecureStoreComponent()
{
    // A keyring call may wait for a password prompt for minutes.
    m_store->cancelKeeperCalls();
    if (!m_worker->waitForDone(kQuitWaitMs)) {
        // Still stuck: the call ends with the process. Its job holds its own
        // reference to the store, so nothing it touches goes away under it.
        (void)m_worker.release();
    }
}

QString LinuxSecureStoreComponent::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/') + kFileName;
}

bool LinuxSecureStoreComponent::isAvailable() const
{
    return true;
}

QCoro::Task<SecureStoreResult<std::optional<QString>>> LinuxSecureStoreComponent::read(QString key)
{
    return awaitResult(submit<std::optional<QString>>(
        m_worker.get(), m_store,
        [key = std::move(key)](EncryptedStore& store, quint64 ticket) { return store.read(key, ticket); }));
}

QCoro::Task<SecureStoreResult<SecureStoreDone>> LinuxSecureStoreComponent::write(QString key, QString value)
{
    return awaitResult(submit<SecureStoreDone>(
        m_worker.get(), m_store, [key = std::move(key), value = std::move(value)](EncryptedStore& store, quint64 ticket) {
            return store.write(key, value, ticket);
        }));
}

QCoro::Task<SecureStoreResult<SecureStoreDone>> LinuxSecureStoreComponent::writeAll(SecureStoreEntries entries)
{
    return awaitResult(submit<SecureStoreDone>(
        m_worker.get(), m_store,
        [entries = std::move(entries)](EncryptedStore& store, quint64 ticket) { return store.writeAll(entries, ticket); }));
}

QCoro::Task<SecureStoreResult<SecureStoreDone>> LinuxSecureStoreComponent::remove(QString key)
{
    return awaitResult(submit<SecureStoreDone>(
        m_worker.get(), m_store,
        [key = std::move(key)](EncryptedStore& store, quint64 ticket) { return store.remove(key, ticket); }));
}

QCoro::Task<SecureStoreResult<SecureStoreEntries>> LinuxSecureStoreComponent::readAll()
{
    return awaitResult(submit<SecureStoreEntries>(
        m_worker.get(), m_store, [](EncryptedStore& store, quint64 ticket) { return store.readAll(ticket); }));
}

QCoro::Task<SecureStoreResult<SecureStoreEntries>> LinuxSecureStoreComponent::readAllWithPrefix(QString prefix)
{
    return awaitResult(submit<SecureStoreEntries>(
        m_worker.get(), m_store, [prefix = std::move(prefix)](EncryptedStore& store, quint64 ticket) {
            return store.readAllWithPrefix(prefix, ticket);
        }));
}

std::unique_ptr<PluginComponent> createLinuxSecureStore(const QString& registrarKey)
{
    return std::make_unique<LinuxSecureStoreComponent>(registrarKey, LinuxSecureStoreComponent::defaultFilePath(),
                                                       std::make_unique<secure_store::SecretServiceKeyKeeper>());
}

} // namespace vesk
