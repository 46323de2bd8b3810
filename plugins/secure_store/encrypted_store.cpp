#include "plugins/secure_store/encrypted_store.h"

#include "plugins/secure_store/key_keeper.h"
#include "plugins/secure_store/row_cipher.h"
#include "plugins/secure_store/store_database.h"
#include "plugins/secure_store/stored_text.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace vesk::secure_store {
namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "vesk.secure_store", QtInfoMsg)

constexpr const char* kMetaFormat = "format";
constexpr const char* kMetaStoreId = "store_id";
constexpr const char* kMetaCheck = "check";
constexpr QByteArrayView kFormat = "1";
// A known text sealed under the master key tells a wrong key from a
// damaged row.
constexpr QByteArrayView kCheckText = "vesk secure store key check";
constexpr QByteArrayView kCheckData = "vesk-secure-store-check";

SecureStoreFailure failure(SecureStoreFailureKind kind, QString message)
{
    return SecureStoreFailure{kind, std::move(message)};
}

QByteArray packRow(const SealedRow& row)
{
    return row.nonce + row.sealed;
}

SealedRow unpackRow(const QByteArray& packed)
{
    return SealedRow{packed.left(RowCipher::kNonceSize), packed.mid(RowCipher::kNonceSize)};
}

qint64 nowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

bool verifies(RowCipher& cipher, const QByteArray& check)
{
    const std::optional<SecureBytes> opened = cipher.open(unpackRow(check), kCheckData);
    return opened && opened->view() == kCheckText;
}

} // namespace

EncryptedStore::EncryptedStore(QString filePath, std::unique_ptr<KeyKeeper> keeper)
    : m_filePath(std::move(filePath)), m_keeper(std::move(keeper))
{
}

EncryptedStore::~EncryptedStore() = default;

SecureStoreFailure EncryptedStore::storageFailure(const char* what) const
{
    const QString detail = m_database ? m_database->lastError() : QString();
    return failure(SecureStoreFailureKind::Storage,
                   QStringLiteral("%1: %2").arg(QLatin1StringView(what), detail));
}

std::optional<SecureStoreFailure> EncryptedStore::ensureOpen(quint64 ticket)
{
    if (m_cipher) {
        return std::nullopt;
    }
    if (ticket <= m_failedThrough) {
        return m_lastFailure;
    }
    std::optional<SecureStoreFailure> failed = openNow();
    if (failed) {
        m_failedThrough = m_issued.load();
        m_lastFailure = *failed;
        m_cipher.reset();
        m_storeId.clear();
        qCWarning(lcSecureStore).noquote() << "The secure store cannot be opened:" << failed->message;
    }
    return failed;
}

std::optional<SecureStoreFailure> EncryptedStore::openDatabase()
{
    if (m_database) {
        return std::nullopt;
    }
    QString error;
    m_database = StoreDatabase::open(m_filePath, &error);
    if (!m_database) {
        return failure(SecureStoreFailureKind::Storage, QStringLiteral("Cannot open the secure store: ") + error);
    }
    return std::nullopt;
}

std::optional<SecureStoreFailure> EncryptedStore::openNow()
{
    if (std::optional<SecureStoreFailure> failed = openDatabase()) {
        return failed;
    }
    QByteArray storeId;
    const StoreDatabase::Lookup found = m_database->meta(kMetaStoreId, &storeId);
    if (found == StoreDatabase::Lookup::Failed) {
        return storageFailure("Cannot read the secure store");
    }
    if (found == StoreDatabase::Lookup::Missing) {
        return createKeyAndMeta();
    }
    QByteArray check;
    if (m_database->meta(kMetaCheck, &check) != StoreDatabase::Lookup::Found) {
        return failure(SecureStoreFailureKind::Corrupted, QStringLiteral("The secure store lacks its key check"));
    }
    KeyLookup lookup = m_keeper->lookup(QString::fromLatin1(storeId));
    switch (lookup.status) {
    case KeyLookup::Status::Unavailable:
        return failure(SecureStoreFailureKind::Unavailable, lookup.message);
    case KeyLookup::Status::Absent: {
        // The keeper answered and no longer holds the key: the rows can never
        // be opened again. An empty store is simply re-keyed; one with rows is
        // kept aside untouched and a new one starts.
        const std::optional<qint64> rows = m_database->rowCount();
        if (!rows) {
            return storageFailure("Cannot read the secure store");
        }
        if (*rows > 0) {
            if (std::optional<SecureStoreFailure> failed = setAside()) {
                return failed;
            }
        }
        return createKeyAndMeta();
    }
    case KeyLookup::Status::Found:
        break;
    }
    auto cipher = std::make_unique<RowCipher>(lookup.key);
    if (!cipher->isValid() || !verifies(*cipher, check)) {
        return failure(SecureStoreFailureKind::Corrupted,
                       QStringLiteral("The key in the Secret Service does not open the secure store"));
    }
    m_cipher = std::move(cipher);
    m_storeId = QString::fromLatin1(storeId);
    return std::nullopt;
}

std::optional<SecureStoreFailure> EncryptedStore::createKeyAndMeta()
{
    const SecureBytes key = SecureBytes::random(RowCipher::kKeySize);
    const SecureBytes idBytes = SecureBytes::random(16);
    if (key.isEmpty() || idBytes.isEmpty()) {
        return failure(SecureStoreFailureKind::Storage, QStringLiteral("The secure random source failed"));
    }
    const QByteArray storeId = idBytes.view().toByteArray().toHex();
    auto cipher = std::make_unique<RowCipher>(key);
    const std::optional<SealedRow> check = cipher->seal(kCheckText, kCheckData);
    if (!check) {
        return failure(SecureStoreFailureKind::Storage, QStringLiteral("The cipher failed"));
    }
    // The key is kept first: metadata naming a key that was never kept
    // would look like a lost key at the next start.
    if (const QString refused = m_keeper->store(QString::fromLatin1(storeId), key); !refused.isEmpty()) {
        return failure(SecureStoreFailureKind::Unavailable, refused);
    }
    if (!m_database->begin()) {
        return storageFailure("Cannot write the secure store");
    }
    if (!m_database->setMeta(kMetaFormat, kFormat) || !m_database->setMeta(kMetaStoreId, storeId)
        || !m_database->setMeta(kMetaCheck, packRow(*check)) || !m_database->commit()) {
        const SecureStoreFailure failed = storageFailure("Cannot write the secure store");
        m_database->rollback();
        return failed;
    }
    m_cipher = std::move(cipher);
    m_storeId = QString::fromLatin1(storeId);
    return std::nullopt;
}

std::optional<SecureStoreFailure> EncryptedStore::setAside()
{
    m_database.reset();
    const QString aside = m_filePath + QLatin1StringView(kUnreadableSuffix) + QString::number(nowMicros());
    if (!QFile::rename(m_filePath, aside)) {
        return failure(SecureStoreFailureKind::Storage, QStringLiteral("Cannot set the unreadable secure store aside"));
    }
    for (const QLatin1StringView companion : {QLatin1StringView("-wal"), QLatin1StringView("-shm")}) {
        if (QFile::exists(m_filePath + companion)) {
            (void)QFile::rename(m_filePath + companion, aside + companion);
        }
    }
    qCWarning(lcSecureStore).noquote() << "The Secret Service no longer holds the secure store's key; the store was set aside as"
                                       << aside;
    return openDatabase();
}

SecureStoreResult<std::optional<QString>> EncryptedStore::read(const QString& key, quint64 ticket)
{
    using Result = SecureStoreResult<std::optional<QString>>;
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return Result(std::move(*failed));
    }
    const QByteArray storedKey = encodeStoredText(key);
    SealedRow row;
    switch (m_database->row(storedKey, &row)) {
    case StoreDatabase::Lookup::Failed:
        return Result(storageFailure("Cannot read the secure store"));
    case StoreDatabase::Lookup::Missing:
        return Result(std::optional<QString>());
    case StoreDatabase::Lookup::Found:
        break;
    }
    const std::optional<SecureBytes> plaintext = m_cipher->open(row, storedKey);
    std::optional<QString> value = plaintext ? decodeStoredText(plaintext->view()) : std::nullopt;
    if (!value) {
        return Result(failure(SecureStoreFailureKind::Corrupted, QStringLiteral("A secure store entry does not authenticate")));
    }
    return Result(std::move(value));
}

SecureStoreResult<SecureStoreDone> EncryptedStore::write(const QString& key, const QString& value, quint64 ticket)
{
    using Result = SecureStoreResult<SecureStoreDone>;
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return Result(std::move(*failed));
    }
    const QByteArray storedKey = encodeStoredText(key);
    const SecureBytes plaintext = encodeSecretText(value);
    const std::optional<SealedRow> row = m_cipher->seal(plaintext.view(), storedKey);
    if (!row) {
        return Result(failure(SecureStoreFailureKind::Storage, QStringLiteral("The cipher failed")));
    }
    if (!m_database->putRow(storedKey, *row)) {
        return Result(storageFailure("Cannot write the secure store"));
    }
    return Result(SecureStoreDone());
}

SecureStoreResult<SecureStoreDone> EncryptedStore::writeAll(const SecureStoreEntries& entries, quint64 ticket)
{
    using Result = SecureStoreResult<SecureStoreDone>;
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return Result(std::move(*failed));
    }
    std::vector<std::pair<QByteArray, SealedRow>> rows;
    rows.reserve(std::size_t(entries.size()));
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        QByteArray storedKey = encodeStoredText(it.key());
        const SecureBytes plaintext = encodeSecretText(it.value());
        std::optional<SealedRow> row = m_cipher->seal(plaintext.view(), storedKey);
        if (!row) {
            return Result(failure(SecureStoreFailureKind::Storage, QStringLiteral("The cipher failed")));
        }
        rows.emplace_back(std::move(storedKey), std::move(*row));
    }
    if (!m_database->begin()) {
        return Result(storageFailure("Cannot write the secure store"));
    }
    for (const auto& [storedKey, row] : rows) {
        if (!m_database->putRow(storedKey, row)) {
            const SecureStoreFailure failed = storageFailure("Cannot write the secure store");
            m_database->rollback();
            return Result(failed);
        }
    }
    if (!m_database->commit()) {
        const SecureStoreFailure failed = storageFailure("Cannot write the secure store");
        m_database->rollback();
        return Result(failed);
    }
    return Result(SecureStoreDone());
}

SecureStoreResult<SecureStoreDone> EncryptedStore::remove(const QString& key, quint64 ticket)
{
    using Result = SecureStoreResult<SecureStoreDone>;
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return Result(std::move(*failed));
    }
    if (!m_database->removeRow(encodeStoredText(key))) {
        return Result(storageFailure("Cannot write the secure store"));
    }
    return Result(SecureStoreDone());
}

SecureStoreResult<SecureStoreEntries> EncryptedStore::listRows(const RowScan& scan,
                                                                const std::function<bool(const QString&)>& keep)
{
    using Result = SecureStoreResult<SecureStoreEntries>;
    SecureStoreEntries entries;
    qsizetype damaged = 0;
    const bool read = scan([&](QByteArrayView storedKey, const SealedRow& row) {
        ++m_rowsOpenedByListing;
        const std::optional<SecureBytes> plaintext = m_cipher->open(row, storedKey);
        std::optional<QString> key = decodeStoredText(storedKey);
        std::optional<QString> value = plaintext ? decodeStoredText(plaintext->view()) : std::nullopt;
        if (key && value && keep(*key)) {
            entries.insert(std::move(*key), std::move(*value));
        } else if (!key || !value) {
            ++damaged;
        }
        return true;
    });
    if (!read) {
        return Result(storageFailure("Cannot read the secure store"));
    }
    // A partial answer would look like missing entries to a caller.
    if (damaged > 0) {
        return Result(failure(SecureStoreFailureKind::Corrupted,
                              QStringLiteral("%1 secure store entries do not authenticate").arg(damaged)));
    }
    return Result(std::move(entries));
}

SecureStoreResult<SecureStoreEntries> EncryptedStore::readAll(quint64 ticket)
{
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return SecureStoreResult<SecureStoreEntries>(std::move(*failed));
    }
    return listRows([this](const auto& visit) { return m_database->forEachRow(visit); },
                    [](const QString&) { return true; });
}

SecureStoreResult<SecureStoreEntries> EncryptedStore::readAllWithPrefix(const QString& prefix, quint64 ticket)
{
    if (std::optional<SecureStoreFailure> failed = ensureOpen(ticket)) {
        return SecureStoreResult<SecureStoreEntries>(std::move(*failed));
    }
    const QList<QByteArray> storedPrefixes = storedTextPrefixes(prefix);
    const auto scan = [&](const auto& visit) {
        return std::all_of(storedPrefixes.begin(), storedPrefixes.end(), [&](const QByteArray& storedPrefix) {
            return m_database->forEachRowWithPrefix(storedPrefix, visit);
        });
    };
    return listRows(scan, [&prefix](const QString& key) { return key.startsWith(prefix); });
}

void EncryptedStore::cancelKeeperCalls()
{
    m_keeper->cancelCalls();
}

} // namespace vesk::secure_store
