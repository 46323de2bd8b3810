#pragma once

#include "core/state/auth/facet_lifetime.h"
#include "core/state/security/passcode_kdf.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class Clock;
class RandomSource;
class SecureStore;
class StateHost;

// The 6-digit app passcode of this device: its salt and PBKDF2 hash in the
// secure store, verification in constant time, the failure counter and the
// growing blocks (kept in the secure store, so they survive a restart),
// setting, removing, and the sign-out that also forgets it. Messages go to
// the state's security message.
class AppStatePasscode {
public:
    AppStatePasscode(StateHost& host, std::shared_ptr<SecureStore> store, const Clock& clock,
                     RandomSource& random, PasscodeKdf kdf = PasscodeKdf());
    AppStatePasscode(const AppStatePasscode&) = delete;
    AppStatePasscode& operator=(const AppStatePasscode&) = delete;

    static constexpr int kMaxBlockExponent = 8;

    // Enabled when a hash is stored; a failed read counts as enabled and
    // unavailable, so the app stays locked. Does not notify.
    [[nodiscard]] QCoro::Task<void> loadPasscodeConfiguration();
    // The stored failure counter into the state (0 when missing or not a number).
    [[nodiscard]] QCoro::Task<void> loadPasscodeFailures();
    // Locks when a passcode is set and a user is signed in.
    void lockApp();
    [[nodiscard]] QCoro::Task<bool> unlockApp(QString entry);
    [[nodiscard]] QCoro::Task<void> retryAppPasscodeStorage();
    [[nodiscard]] QCoro::Task<bool> setAppPasscode(QString entry);
    [[nodiscard]] QCoro::Task<bool> disableAppPasscode(QString entry);
    [[nodiscard]] QCoro::Task<bool> verifyAppPasscode(QString entry);
    [[nodiscard]] QCoro::Task<QString> passcodeHash(QString passcode, QString saltBase64) const;
    // Base64 of 16 bytes of the random source.
    [[nodiscard]] QString newPasscodeSalt();
    // Counter to zero, both failure entries deleted (failures ignored).
    [[nodiscard]] QCoro::Task<void> clearPasscodeFailures();
    // "Не помню код": signs out and forgets this device's passcode, so the
    // next sign-in is not locked behind a code nobody knows. An ordinary
    // sign-out keeps the passcode.
    [[nodiscard]] QCoro::Task<void> logoutForgettingPasscode();
    // Deletes the forgotten passcode when an earlier deletion failed; true
    // when none is left to delete. A failure keeps it forgotten for this run
    // (never locking behind it) and says so on the sign-in screen.
    [[nodiscard]] QCoro::Task<bool> retryForgottenPasscodeDeletion();

    // Exactly six decimal digits (ASCII), after trimming.
    [[nodiscard]] static bool isPasscodeFormat(QStringView entry);
    // 2^k seconds for the n-th failure, k = n limited to 1..8.
    [[nodiscard]] static qint64 blockSecondsFor(qint64 failures);

private:
    [[nodiscard]] QCoro::Task<bool> deleteForgottenPasscode();
    [[nodiscard]] QCoro::Task<std::optional<QString>> readSecure(QString key);
    [[nodiscard]] QCoro::Task<bool> removeSecure(QString key);

    StateHost& m_host;
    std::shared_ptr<SecureStore> m_store;
    const Clock& m_clock;
    RandomSource& m_random;
    PasscodeKdf m_kdf;
    FacetLifetime m_lifetime;
};

} // namespace vesk
