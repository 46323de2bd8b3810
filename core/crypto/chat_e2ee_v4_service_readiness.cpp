// Device readiness: the account identity, this computer's key set and its
// registration with the service, established and confirmed per run.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_readiness_runs.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/storage/secure_store.h"
#include "core/util/clock.h"

#include <QStringList>

#include <algorithm>
#include <exception>

namespace vesk {
namespace {

const QString kDevicesMe = QStringLiteral("/messages/e2ee/v4/devices/me/");

[[noreturn]] void readinessFailure(const char* code)
{
    throw ChatE2EEV4Exception(QString::fromLatin1(code));
}

bool isRegistered(const JsonObject& status)
{
    const JsonValue& registered = status.value(u"registered");
    return registered.isBool() && registered.toBool();
}

QString statusDeviceId(const JsonObject& status)
{
    return fieldText(e2ee::map(status.value(u"device")).value(u"id"));
}

// Whole seconds since the epoch, as an integer or a text of decimal digits.
std::optional<qint64> expirySeconds(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (!value.isString()) {
        return std::nullopt;
    }
    const QString text = value.toString().trimmed();
    const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    const auto isAsciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit)) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(seconds) : std::nullopt;
}

// What a run holds of private keys, destroyed however it ends.
struct HeldKeys {
    std::optional<ChatDeviceKeyMaterial> keySet;
    std::optional<Ed25519KeyPair> identity;
    ~HeldKeys()
    {
        if (keySet) {
            keySet->destroy();
        }
        if (identity) {
            identity->destroy();
        }
    }
};

struct HeldSecret {
    std::optional<ChatRecoverySecret> secret;
    ~HeldSecret()
    {
        if (secret) {
            secret->destroy();
        }
    }
};

} // namespace

int ChatE2EEV4Service::pendingReadinessRuns() const
{
    return int(m_readinessRuns->byKey.size());
}

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::ensureReady(std::function<bool()> isCurrent, QString sessionId,
                                                                  qint64 userId)
{
    const Boundary boundary{userId, sessionId, std::move(isCurrent)};
    const QString runKey = QString::number(userId) + u':' + sessionId;
    auto& runs = m_readinessRuns->byKey;
    std::shared_ptr<SharedTask<ChatE2EEV4ReadyResult>> run = runs.value(runKey);
    if (!run) {
        run = std::make_shared<SharedTask<ChatE2EEV4ReadyResult>>();
        runs.insert(runKey, run);
    }
    // `run` stays held here: a body that ends at once removes its entry
    // while SharedTask::run is still on the stack.
    auto factory = [this, boundary, runKey, raw = static_cast<const void*>(run.get())] {
        return readinessRunThenForget(boundary, runKey, raw);
    };
    QCoro::Task<ChatE2EEV4ReadyResult> shared = run->run(std::move(factory));
    ChatE2EEV4ReadyResult result = co_await std::move(shared);
    // A call that joined another's run answers only for its own account.
    boundary.check();
    co_return result;
}

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::readinessRunThenForget(Boundary boundary, QString runKey,
                                                                             const void* run)
{
    struct Forget {
        QHash<QString, std::shared_ptr<SharedTask<ChatE2EEV4ReadyResult>>>& runs;
        const QString& key;
        const void* run;
        ~Forget()
        {
            const auto it = runs.constFind(key);
            if (it != runs.cend() && it->get() == run) {
                runs.erase(it);
            }
        }
    } forget{m_readinessRuns->byKey, runKey, run};
    // A rotation must not undo a pre-key another writer just consumed, nor
    // the other way round.
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    ChatE2EEV4ReadyResult result = co_await readinessRun(std::move(boundary));
    co_return result;
}

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::readinessRun(Boundary boundary)
{
    boundary.check();
    JsonObject status = co_await m_transport->getJson(kDevicesMe, boundary);
    boundary.check();
    co_await restoreCommittedResetStage(boundary, status);
    boundary.check();
    const JsonObject account = e2ee::map(status.value(u"account"));

    HeldKeys held;
    std::exception_ptr deviceError;
    try {
        held.keySet = co_await readDevice(boundary);
    } catch (...) {
        deviceError = std::current_exception();
    }
    if (deviceError) {
        if (!account.isEmpty()) {
            std::rethrow_exception(deviceError);
        }
        co_await clearUnregisteredBootstrapIdentity(boundary);
    }
    boundary.check();

    if (isRegistered(status) && held.keySet) {
        if (statusDeviceId(status) != held.keySet->deviceId()) {
            readinessFailure("local_device_binding_mismatch");
        }
        const Instant horizon = m_clock.now().plusMicros(kFreshnessHorizonSeconds * 1'000'000);
        const JsonObject preKey = e2ee::map(e2ee::map(status.value(u"device")).value(u"signed_prekey"));
        const std::optional<qint64> serviceExpiry = expirySeconds(preKey.value(u"expires_at"));
        const bool serviceFresh = serviceExpiry && Instant::fromSeconds(*serviceExpiry) > horizon;
        const bool localFresh = held.keySet->signedPreKeyExpiresAt() > horizon;
        if (serviceFresh && localFresh) {
            std::optional<QString> pending = co_await m_secureStore->read(recoveryPendingKey(boundary));
            boundary.check();
            co_return ChatE2EEV4ReadyResult{
                .ready = true,
                .recoveryRequired = false,
                .deviceId = held.keySet->deviceId(),
                .recoveryCode = pending && !pending->isEmpty() ? pending : std::nullopt,
            };
        }
        ChatDeviceKeyMaterial rotated = held.keySet->rotateSignedPreKey(m_random, m_clock);
        held.keySet->destroy();
        held.keySet = std::move(rotated);
        co_await writeDevice(boundary, *held.keySet);
        boundary.check();
    }

    std::exception_ptr identityError;
    try {
        held.identity = co_await readAccountIdentity(boundary.userId);
    } catch (...) {
        identityError = std::current_exception();
    }
    if (identityError) {
        if (!account.isEmpty()) {
            std::rethrow_exception(identityError);
        }
        co_await m_secureStore->remove(accountKey(boundary.userId));
    }
    boundary.check();

    if (held.keySet) {
        const QString serviceKey = fieldText(account.value(u"account_identity_public_key"));
        const QString keySetKey = b64(held.keySet->accountIdentity().publicKey());
        const bool serviceAgrees = account.isEmpty() || serviceKey == keySetKey;
        if (serviceAgrees && (!held.identity || b64(held.identity->publicKey()) != keySetKey)) {
            if (held.identity) {
                held.identity->destroy();
            }
            held.identity = held.keySet->accountIdentity().copy();
            co_await writeAccountIdentity(boundary.userId, *held.identity);
            boundary.check();
        }
    }
    if (!account.isEmpty() && !held.identity) {
        // Known elsewhere, unknown here: only the recovery flow can help.
        co_return ChatE2EEV4ReadyResult{.ready = false, .recoveryRequired = true, .deviceId = {}, .recoveryCode = {}};
    }
    if (!held.identity) {
        held.identity = Ed25519KeyPair::generate(m_random);
    }
    if (!held.keySet) {
        held.keySet = ChatDeviceKeyMaterial::generate(*held.identity, m_random, m_clock);
    }
    ChatE2EEV4ReadyResult result = co_await registerDevice(boundary, account, *held.identity, *held.keySet);
    co_return result;
}

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::registerDevice(Boundary boundary, JsonObject account,
                                                                     Ed25519KeyPair& identity,
                                                                     ChatDeviceKeyMaterial& keySet)
{
    const QString identityKey = b64(identity.publicKey());
    HeldSecret held;
    JsonObject recovery;
    if (account.isEmpty()) {
        ChatRecoveryCreateResult created = co_await m_recovery->createEnvelope(identity, boundary.userId);
        held.secret = std::move(created.secret);
        recovery = created.envelope.toJson();
    } else if (fieldText(account.value(u"account_identity_public_key")) != identityKey) {
        readinessFailure("account_identity_verification_required");
    }
    boundary.check();
    co_await writeAccountIdentity(boundary.userId, identity);
    co_await writeDevice(boundary, keySet);
    std::optional<QString> code;
    if (held.secret) {
        code = held.secret->formatted();
        co_await m_secureStore->write(recoveryPendingKey(boundary), *code);
    }
    co_await verifyBootstrapPersistence(boundary, identityKey, keySet.deviceId(), code);
    boundary.check();
    const JsonObject body = keySet.registrationBody(recovery, boundary.userId);
    co_await m_transport->postJson(kDevicesMe, body, boundary);
    boundary.check();
    const JsonObject confirmed = co_await m_transport->getJson(kDevicesMe, boundary);
    boundary.check();
    if (!isRegistered(confirmed) || statusDeviceId(confirmed) != keySet.deviceId()) {
        readinessFailure("device_registration_not_confirmed");
    }
    co_return ChatE2EEV4ReadyResult{
        .ready = true, .recoveryRequired = false, .deviceId = keySet.deviceId(), .recoveryCode = code};
}

QCoro::Task<QStringList> ChatE2EEV4Service::deviceRecordKeys(Boundary boundary)
{
    QMap<QString, QString> sessions = co_await m_secureStore->readAllWithPrefix(sessionDevicesPrefix(boundary.userId));
    // Only the keys are wanted; the records hold private keys.
    for (QString& record : sessions) {
        crypto_detail::wipeText(record);
    }
    QStringList keys{deviceKey(boundary), stableDeviceKey(boundary.userId)};
    for (auto it = sessions.cbegin(); it != sessions.cend(); ++it) {
        if (!keys.contains(it.key())) {
            keys.append(it.key());
        }
    }
    co_return keys;
}

QCoro::Task<void> ChatE2EEV4Service::clearUnregisteredBootstrapIdentity(Boundary boundary)
{
    boundary.check();
    QStringList keys = co_await deviceRecordKeys(boundary);
    boundary.check();
    keys.prepend(accountKey(boundary.userId));
    for (const QString& key : std::as_const(keys)) {
        co_await m_secureStore->remove(key);
        boundary.check();
    }
}

QCoro::Task<void> ChatE2EEV4Service::verifyBootstrapPersistence(Boundary boundary, QString accountPublicKey,
                                                                QString deviceId, std::optional<QString> recoveryCode)
{
    boundary.check();
    HeldKeys read;
    read.identity = co_await readAccountIdentity(boundary.userId);
    boundary.check();
    read.keySet = co_await readDevice(boundary);
    boundary.check();
    std::optional<QString> storedCode;
    if (recoveryCode) {
        storedCode = co_await m_secureStore->read(recoveryPendingKey(boundary));
        boundary.check();
    }
    const bool kept = read.identity && b64(read.identity->publicKey()) == accountPublicKey && read.keySet
        && read.keySet->deviceId() == deviceId && (!recoveryCode || storedCode == recoveryCode);
    if (storedCode) {
        crypto_detail::wipeText(*storedCode);
    }
    if (!kept) {
        readinessFailure("e2ee_secure_storage_persistence_failed");
    }
}

} // namespace vesk
