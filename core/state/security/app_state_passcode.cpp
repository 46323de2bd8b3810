#include "core/state/security/app_state_passcode.h"

#include "core/state/security/constant_time_equals.h"
#include "core/state/security/passcode_keys.h"
#include "core/state/host/state_host.h"
#include "core/storage/secure_store.h"
#include "core/util/clock.h"
#include "core/util/instant.h"
#include "core/util/random_source.h"

#include <QMap>

#include <algorithm>

namespace vesk {
namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;

const QString kStoreUnavailable = QStringLiteral("Защищённое хранилище недоступно. Повторите попытку.");

} // namespace

AppStatePasscode::AppStatePasscode(StateHost& host, std::shared_ptr<SecureStore> store, const Clock& clock,
                                   RandomSource& random, PasscodeKdf kdf)
    : m_host(host), m_store(std::move(store)), m_clock(clock), m_random(random), m_kdf(kdf)
{
}

bool AppStatePasscode::isPasscodeFormat(QStringView entry)
{
    const QStringView trimmed = entry.trimmed();
    return trimmed.size() == 6 && std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
               return c >= u'0' && c <= u'9';
           });
}

qint64 AppStatePasscode::blockSecondsFor(qint64 failures)
{
    const qint64 exponent = std::clamp<qint64>(failures, 1, kMaxBlockExponent);
    return qint64(1) << exponent;
}

QCoro::Task<std::optional<QString>> AppStatePasscode::readSecure(QString key)
{
    std::shared_ptr<SecureStore> store = m_store;
    try {
        QCoro::Task<std::optional<QString>> read = store->read(std::move(key));
        std::optional<QString> value = co_await std::move(read);
        co_return value;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> AppStatePasscode::removeSecure(QString key)
{
    std::shared_ptr<SecureStore> store = m_store;
    try {
        QCoro::Task<void> removal = store->remove(std::move(key));
        co_await std::move(removal);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> AppStatePasscode::loadPasscodeConfiguration()
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    if (m_host.passcode().forgottenDeletionPending) {
        // Still there: it stays forgotten rather than locking.
        QCoro::Task<bool> retry = retryForgottenPasscodeDeletion();
        const bool deleted = co_await std::move(retry);
        if (!watch.alive() || !deleted) {
            co_return;
        }
    }
    std::shared_ptr<SecureStore> store = m_store;
    std::optional<QString> hash;
    bool failed = false;
    try {
        QCoro::Task<std::optional<QString>> read = store->read(passcode_keys::kHash.toString());
        hash = co_await std::move(read);
    } catch (...) {
        failed = true;
    }
    if (!watch.alive()) {
        co_return;
    }
    AppPasscodeStatus& passcode = m_host.passcode();
    if (failed) {
        // Locked rather than open when the device cannot tell.
        passcode.enabled = true;
        passcode.storageUnavailable = true;
        m_host.setSecurityMessage(kStoreUnavailable);
        co_return;
    }
    passcode.enabled = hash && !hash->trimmed().isEmpty();
    passcode.storageUnavailable = false;
}

QCoro::Task<void> AppStatePasscode::loadPasscodeFailures()
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<std::optional<QString>> read = readSecure(passcode_keys::kFailures.toString());
    const std::optional<QString> stored = co_await std::move(read);
    if (!watch.alive()) {
        co_return;
    }
    bool ok = false;
    const qint64 failures = stored ? stored->trimmed().toLongLong(&ok) : 0;
    m_host.passcode().failures = ok && failures > 0 ? failures : 0;
}

void AppStatePasscode::lockApp()
{
    if (m_host.passcode().enabled && m_host.isAuthenticated()) {
        m_host.passcode().locked = true;
        m_host.emit();
    }
}

QCoro::Task<void> AppStatePasscode::retryAppPasscodeStorage()
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<void> load = loadPasscodeConfiguration();
    co_await std::move(load);
    if (!watch.alive()) {
        co_return;
    }
    AppPasscodeStatus& passcode = m_host.passcode();
    passcode.locked = passcode.enabled && m_host.isAuthenticated();
    if (!passcode.storageUnavailable) {
        m_host.setSecurityMessage(QString());
    }
    m_host.emit();
}

QCoro::Task<bool> AppStatePasscode::unlockApp(QString entry)
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    if (m_host.passcode().storageUnavailable) {
        QCoro::Task<void> retry = retryAppPasscodeStorage();
        co_await std::move(retry);
        if (!watch.alive() || m_host.passcode().storageUnavailable) {
            co_return false;
        }
    }
    if (!m_host.passcode().enabled) {
        m_host.passcode().locked = false;
        m_host.emit();
        co_return true;
    }

    QCoro::Task<std::optional<QString>> readBlock = readSecure(passcode_keys::kBlockedUntil.toString());
    const std::optional<QString> blockedUntil = co_await std::move(readBlock);
    if (!watch.alive()) {
        co_return false;
    }
    const Instant now = m_clock.now();
    if (const std::optional<Instant> until = blockedUntil ? Instant::parseIso8601(blockedUntil->trimmed()) : std::nullopt;
        until && *until > now) {
        const qint64 remaining = (until->micros() - now.micros()) / kMicrosPerSecond + 1;
        m_host.setSecurityMessage(QStringLiteral("Слишком много попыток. Повторите через %1 сек.").arg(remaining));
        m_host.emit();
        co_return false;
    }

    QCoro::Task<bool> verify = verifyAppPasscode(std::move(entry));
    const bool matches = co_await std::move(verify);
    if (!watch.alive()) {
        co_return false;
    }
    if (matches) {
        m_host.passcode().locked = false;
        QCoro::Task<void> clear = clearPasscodeFailures();
        co_await std::move(clear);
        if (!watch.alive()) {
            co_return true;
        }
        m_host.setSecurityMessage(QString());
        m_host.emit();
        co_return true;
    }

    const qint64 failures = ++m_host.passcode().failures;
    const qint64 block = blockSecondsFor(failures);
    const Instant blockEnd = m_clock.now().plusMicros(block * kMicrosPerSecond);
    std::shared_ptr<SecureStore> store = m_store;
    try {
        // A failed write still reports the wrong entry; the block is then only shown.
        QCoro::Task<void> writeCount = store->write(passcode_keys::kFailures.toString(), QString::number(failures));
        co_await std::move(writeCount);
        QCoro::Task<void> writeBlock = store->write(passcode_keys::kBlockedUntil.toString(), blockEnd.toIso8601Utc());
        co_await std::move(writeBlock);
    } catch (...) {
    }
    if (!watch.alive()) {
        co_return false;
    }
    m_host.setSecurityMessage(QStringLiteral("Неверный PIN. Повторите через %1 сек.").arg(block));
    m_host.emit();
    co_return false;
}

QCoro::Task<bool> AppStatePasscode::verifyAppPasscode(QString entry)
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<std::optional<QString>> readSalt = readSecure(passcode_keys::kSalt.toString());
    const QString salt = (co_await std::move(readSalt)).value_or(QString()).trimmed();
    if (!watch.alive()) {
        co_return false;
    }
    QCoro::Task<std::optional<QString>> readHash = readSecure(passcode_keys::kHash.toString());
    const QString stored = (co_await std::move(readHash)).value_or(QString()).trimmed();
    if (!watch.alive() || salt.isEmpty() || stored.isEmpty()) {
        co_return false;
    }
    QString derived;
    try {
        QCoro::Task<QString> hash = m_kdf.passcodeHash(std::move(entry), salt);
        derived = co_await std::move(hash);
    } catch (...) {
        // A damaged salt or a failed derivation never matches.
        co_return false;
    }
    co_return constantTimeEquals(derived, stored);
}

QCoro::Task<QString> AppStatePasscode::passcodeHash(QString passcode, QString saltBase64) const
{
    return m_kdf.passcodeHash(std::move(passcode), std::move(saltBase64));
}

QString AppStatePasscode::newPasscodeSalt()
{
    SecretBytes salt(static_cast<std::size_t>(PasscodeKdf::kSaltBytes));
    m_random.fillBytes(reinterpret_cast<char*>(salt.data()), qsizetype(salt.size()));
    return salt.toBase64();
}

QCoro::Task<void> AppStatePasscode::clearPasscodeFailures()
{
    m_host.passcode().failures = 0;
    QCoro::Task<bool> removeCount = removeSecure(passcode_keys::kFailures.toString());
    co_await std::move(removeCount);
    QCoro::Task<bool> removeBlock = removeSecure(passcode_keys::kBlockedUntil.toString());
    co_await std::move(removeBlock);
}

QCoro::Task<bool> AppStatePasscode::setAppPasscode(QString entry)
{
    if (!isPasscodeFormat(entry)) {
        m_host.setSecurityMessage(QStringLiteral("PIN должен состоять из 6 цифр."));
        m_host.emit();
        co_return false;
    }
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const QString salt = newPasscodeSalt();
    std::optional<QString> hash;
    try {
        QCoro::Task<QString> derive = m_kdf.passcodeHash(std::move(entry), salt);
        hash = co_await std::move(derive);
    } catch (...) {
    }
    if (!watch.alive()) {
        co_return false;
    }
    bool stored = false;
    if (hash) {
        std::shared_ptr<SecureStore> store = m_store;
        try {
            // Salt and hash only work together: one transaction, so a failed
            // write leaves the previous passcode working.
            const QMap<QString, QString> entries{{passcode_keys::kSalt.toString(), salt},
                                                 {passcode_keys::kHash.toString(), *hash}};
            QCoro::Task<void> write = store->writeAll(entries);
            co_await std::move(write);
            stored = true;
        } catch (...) {
        }
        if (!watch.alive()) {
            co_return false;
        }
    }
    if (!stored) {
        m_host.setSecurityMessage(QStringLiteral("Не удалось сохранить PIN в защищённом хранилище."));
        m_host.emit();
        co_return false;
    }
    QCoro::Task<void> clear = clearPasscodeFailures();
    co_await std::move(clear);
    if (!watch.alive()) {
        co_return true;
    }
    AppPasscodeStatus& passcode = m_host.passcode();
    passcode.enabled = true;
    passcode.storageUnavailable = false;
    passcode.locked = false;
    passcode.failures = 0;
    // The new code replaced the forgotten one.
    passcode.forgottenDeletionPending = false;
    m_host.setSecurityMessage(QStringLiteral("PIN для открытия приложения включен."));
    m_host.emit();
    co_return true;
}

QCoro::Task<bool> AppStatePasscode::disableAppPasscode(QString entry)
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<bool> verify = verifyAppPasscode(std::move(entry));
    const bool matches = co_await std::move(verify);
    if (!watch.alive()) {
        co_return false;
    }
    if (!matches) {
        m_host.setSecurityMessage(QStringLiteral("PIN не совпадает."));
        m_host.emit();
        co_return false;
    }
    // The hash goes first: without it there is no passcode, whatever else
    // a failing store leaves behind.
    QCoro::Task<bool> removeHash = removeSecure(passcode_keys::kHash.toString());
    const bool removed = co_await std::move(removeHash);
    if (!watch.alive()) {
        co_return false;
    }
    if (!removed) {
        m_host.setSecurityMessage(QStringLiteral("Не удалось удалить PIN из защищённого хранилища."));
        m_host.emit();
        co_return false;
    }
    QCoro::Task<bool> removeSalt = removeSecure(passcode_keys::kSalt.toString());
    co_await std::move(removeSalt);
    QCoro::Task<void> clear = clearPasscodeFailures();
    co_await std::move(clear);
    if (!watch.alive()) {
        co_return true;
    }
    AppPasscodeStatus& passcode = m_host.passcode();
    passcode.enabled = false;
    passcode.locked = false;
    passcode.failures = 0;
    m_host.setSecurityMessage(QStringLiteral("PIN для открытия приложения отключен."));
    m_host.emit();
    co_return true;
}

QCoro::Task<void> AppStatePasscode::logoutForgettingPasscode()
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    // Signed out first: a crash in between must never leave the session
    // open without its passcode.
    std::exception_ptr logoutFailure;
    try {
        QCoro::Task<void> logout = m_host.logout();
        co_await std::move(logout);
    } catch (...) {
        logoutFailure = std::current_exception();
    }
    if (!watch.alive()) {
        co_return;
    }
    QCoro::Task<bool> deletion = deleteForgottenPasscode();
    co_await std::move(deletion);
    if (!watch.alive()) {
        co_return;
    }
    m_host.passcode().locked = false;
    m_host.emit();
    if (logoutFailure) {
        std::rethrow_exception(logoutFailure);
    }
}

QCoro::Task<bool> AppStatePasscode::retryForgottenPasscodeDeletion()
{
    if (!m_host.passcode().forgottenDeletionPending) {
        co_return true;
    }
    QCoro::Task<bool> deletion = deleteForgottenPasscode();
    const bool deleted = co_await std::move(deletion);
    co_return deleted;
}

QCoro::Task<bool> AppStatePasscode::deleteForgottenPasscode()
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    QCoro::Task<bool> removeHash = removeSecure(passcode_keys::kHash.toString());
    const bool removed = co_await std::move(removeHash);
    if (!watch.alive()) {
        co_return false;
    }
    AppPasscodeStatus& passcode = m_host.passcode();
    // Forgotten either way: nobody knows the code, so nothing may lock behind it.
    passcode.enabled = false;
    passcode.storageUnavailable = false;
    passcode.forgottenDeletionPending = !removed;
    if (!removed) {
        m_host.setAuthMessage(QStringLiteral("Не удалось удалить PIN из защищённого хранилища."));
        co_return false;
    }
    QCoro::Task<bool> removeSalt = removeSecure(passcode_keys::kSalt.toString());
    co_await std::move(removeSalt);
    QCoro::Task<void> clear = clearPasscodeFailures();
    co_await std::move(clear);
    if (watch.alive()) {
        m_host.setSecurityMessage(QString());
    }
    co_return true;
}

} // namespace vesk
