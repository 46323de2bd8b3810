// Device recovery with the recovery code, and the staged reset of a lost
// account identity with the readiness run's way of finishing a torn one.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_reset_stage.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_recovery_envelope.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/storage/secure_store.h"
#include "core/util/clock.h"

#include <exception>

namespace vesk {
namespace {

using crypto_detail::WipedTextOnExit;
using crypto_detail::wipeText;

const QString kStatusOfThisDevice = QStringLiteral("/messages/e2ee/v4/devices/me/");
const QString kRecovery = QStringLiteral("/messages/e2ee/v4/recovery/");
const QString kReset = QStringLiteral("/messages/e2ee/v4/recovery/reset/");

[[noreturn]] void persistenceFailed()
{
    throw ChatE2EEV4Exception(QStringLiteral("e2ee_secure_storage_persistence_failed"));
}

// Everything one reset made, destroyed however the reset ends.
struct ResetKeys {
    Ed25519KeyPair identity;
    ChatDeviceKeyMaterial device;
    ChatRecoverySecret secret;
    ~ResetKeys()
    {
        secret.destroy();
        device.destroy();
        identity.destroy();
    }
};

struct StageOnExit {
    std::optional<ChatE2EEV4ResetStage> stage;
    ~StageOnExit()
    {
        if (stage) {
            stage->wipe();
        }
    }
};

} // namespace

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::recoverDevice(std::function<bool()> isCurrent, QString typedCode,
                                                                    QString sessionId, qint64 userId)
{
    const WipedTextOnExit typedWiped{typedCode};
    const Boundary boundary{userId, sessionId, isCurrent};
    const JsonObject answer = co_await m_transport->getJson(kRecovery, boundary);
    boundary.check();
    ChatRecoverySecret secret = ChatRecoveryService::parseSecret(typedCode);
    std::optional<Ed25519KeyPair> identity;
    try {
        const QString publicKey = fieldText(answer.value(u"account_identity_public_key"));
        ChatRecoveryEnvelope envelope = ChatRecoveryEnvelope::fromJson(e2ee::map(answer.value(u"recovery")));
        identity = co_await m_recovery->openEnvelope(publicKey, std::move(envelope), secret, userId);
    } catch (...) {
        secret.destroy();
        throw;
    }
    secret.destroy();
    struct IdentityOnExit {
        Ed25519KeyPair& pair;
        ~IdentityOnExit() { pair.destroy(); }
    } identityWiped{*identity};
    boundary.check();
    // The local steps hold the device record's lock; the readiness run
    // below takes it again itself.
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    co_await writeAccountIdentity(userId, *identity);
    // Every device record of the user goes, the other sessions' too: the
    // read falls back to those, and a key set made under the old identity
    // must not come back under the restored one.
    const QStringList keys = co_await deviceRecordKeys(boundary);
    for (const QString& key : keys) {
        co_await m_secureStore->remove(key);
    }
    identity->destroy();
    hold();
    ChatE2EEV4ReadyResult result = co_await ensureReady(std::move(isCurrent), std::move(sessionId), userId);
    co_return result;
}

QCoro::Task<ChatE2EEV4ReadyResult> ChatE2EEV4Service::resetLostIdentity(std::function<bool()> isCurrent,
                                                                        QString sessionId, qint64 userId)
{
    const Boundary boundary{userId, std::move(sessionId), std::move(isCurrent)};
    ChatE2EEV4RatchetRelease hold = co_await acquireRatchetMutation(boundary);
    Ed25519KeyPair newIdentity = Ed25519KeyPair::generate(m_random);
    ChatDeviceKeyMaterial newDevice = ChatDeviceKeyMaterial::generate(newIdentity, m_random, m_clock);
    ResetKeys keys{std::move(newIdentity), std::move(newDevice), {}};
    ChatRecoveryCreateResult created = co_await m_recovery->createEnvelope(keys.identity, userId);
    keys.secret = std::move(created.secret);
    const QString accountPublicKey = b64(keys.identity.publicKey());
    const QString deviceId = keys.device.deviceId();
    QString code = keys.secret.formatted();
    const WipedTextOnExit codeWiped{code};
    const QString stageKey = identityResetStageKey(userId);

    // Until the request is sent, any failure takes the stage with it.
    JsonObject body;
    std::exception_ptr beforeSend;
    try {
        boundary.check();
        QString stageText = ChatE2EEV4ResetStage::text(userId, keys.identity, keys.device, code);
        const WipedTextOnExit stageWiped{stageText};
        co_await writeAndVerifyResetStage(boundary, stageText);
        boundary.check();
        body = keys.device.registrationBody(created.envelope.toJson(), userId);
        body.insert(QStringLiteral("confirmation"), QStringLiteral("RESET_E2EE_V4"));
        body.insert(QStringLiteral("acknowledge_history_loss"), true);
    } catch (...) {
        beforeSend = std::current_exception();
    }
    if (beforeSend) {
        try {
            co_await m_secureStore->remove(stageKey);
        } catch (...) {
            // The first error is the one to report; a stage left behind
            // never reached the service and goes with the next run.
        }
        std::rethrow_exception(beforeSend);
    }

    std::exception_ptr postError;
    try {
        co_await m_transport->postJson(kReset, body, boundary);
    } catch (...) {
        postError = std::current_exception();
    }
    if (postError) {
        // Was it applied anyway? Only a status that was read can say no.
        std::optional<bool> applied;
        try {
            const JsonObject status = co_await m_transport->getJson(kStatusOfThisDevice, boundary);
            boundary.check();
            applied = ChatE2EEV4ResetStage::statusMatches(status, accountPublicKey, deviceId);
        } catch (...) {
        }
        if (applied && !*applied) {
            try {
                co_await m_secureStore->remove(stageKey);
            } catch (...) {
                // A stage left behind is discarded by the next readiness run.
            }
        }
        if (!applied || !*applied) {
            std::rethrow_exception(postError);
        }
    }
    // From here the service holds the new identity: a failure keeps the
    // stage, and the next readiness run completes the commit from it.
    boundary.check();
    co_await commitIdentity(boundary, keys.identity, keys.device, code);
    boundary.check();
    ChatE2EEV4ReadyResult result{.ready = true, .recoveryRequired = false, .deviceId = deviceId, .recoveryCode = code};
    co_await m_secureStore->remove(stageKey);
    co_return result;
}

QCoro::Task<void> ChatE2EEV4Service::confirmRecoveryCodeSaved(QString sessionId, qint64 userId)
{
    const Boundary boundary{userId, std::move(sessionId), {}};
    co_await m_secureStore->remove(recoveryPendingKey(boundary));
}

QCoro::Task<void> ChatE2EEV4Service::writeAndVerifyResetStage(Boundary boundary, QString stageText)
{
    const WipedTextOnExit wiped{stageText};
    const QString key = identityResetStageKey(boundary.userId);
    boundary.check();
    co_await m_secureStore->write(key, stageText);
    boundary.check();
    std::optional<QString> readBack = co_await m_secureStore->read(key);
    const bool identical = readBack == stageText;
    if (readBack) {
        wipeText(*readBack);
    }
    if (!identical) {
        persistenceFailed();
    }
}

QCoro::Task<void> ChatE2EEV4Service::commitIdentity(Boundary boundary, const Ed25519KeyPair& identity,
                                                    const ChatDeviceKeyMaterial& keySet, QString recoveryCode)
{
    const WipedTextOnExit wiped{recoveryCode};
    boundary.check();
    co_await writeAccountIdentity(boundary.userId, identity);
    co_await writeDevice(boundary, keySet);
    co_await m_secureStore->write(recoveryPendingKey(boundary), recoveryCode);
    co_await verifyBootstrapPersistence(boundary, b64(identity.publicKey()), keySet.deviceId(), recoveryCode);
    boundary.check();
}

QCoro::Task<void> ChatE2EEV4Service::restoreCommittedResetStage(Boundary boundary, JsonObject status)
{
    const QString key = identityResetStageKey(boundary.userId);
    std::optional<QString> text = co_await m_secureStore->read(key);
    boundary.check();
    if (!text || text->isEmpty()) {
        co_return;
    }
    const WipedTextOnExit wiped{*text};
    StageOnExit held;
    std::exception_ptr unusable;
    try {
        held.stage = ChatE2EEV4ResetStage::read(*text, boundary.userId, status);
    } catch (...) {
        unusable = std::current_exception();
    }
    if (unusable) {
        // Nothing in such a stage can ever be committed: kept, it would fail
        // every later run the same way. It fails this run and goes.
        try {
            co_await m_secureStore->remove(key);
        } catch (...) {
            // Tried again by the next run.
        }
        std::rethrow_exception(unusable);
    }
    if (!held.stage) {
        // The reset never reached the service; the device keeps its state.
        co_await m_secureStore->remove(key);
        co_return;
    }
    co_await commitIdentity(boundary, held.stage->account, held.stage->device, held.stage->recoveryCode);
    co_await m_secureStore->remove(key);
}

} // namespace vesk
