#pragma once

#include "core/crypto/chat_e2ee_v4_boundary.h"
#include "core/crypto/chat_e2ee_v4_direct_message.h"
#include "core/crypto/chat_e2ee_v4_group_message.h"
#include "core/crypto/chat_e2ee_v4_ratchet_release.h"
#include "core/crypto/chat_e2ee_v4_ready_result.h"
#include "core/crypto/chat_key_transparency_release_key.h"
#include "core/json/json_value.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class ChatDeviceKeyMaterial;
class ChatDoubleRatchetState;
class ChatGroupSenderKeyState;
class GroupRoster;
struct GroupRosterMember;
class ChatE2EEV4StoreBatch;
struct ChatE2EEV4Runtime;
class Clock;
class ChatRecoveryService;
class Ed25519KeyPair;
class RandomSource;
class SecureStore;
class TolvaneChatE2EEV4Transport;

// The one object through which the state reaches the v4 direct and v5 group
// encryption: the transport, the secure store and the engines, for one
// account and session at a time (a Boundary, checked after every wait).
// It keeps no key material between operations: each reads what it needs
// from the secure store and wipes the private bytes it read, on success and
// failure alike. Event loop only.
class ChatE2EEV4Service {
public:
    using Boundary = ChatE2EEV4Boundary;

    static constexpr QLatin1StringView kKeyPrefix{"vesk_chat_e2ee_v4"};

    // `random` must outlive the service (the process's secure source), and
    // so must `clock` (it dates signed pre-keys and judges their freshness).
    // `releaseKey` signs the key transparency checkpoints: the build's own
    // unless a test passes another (a blank one included). `runtime` holds
    // the ratchet mutation queues (the process's when none; it must outlive
    // the service).
    ChatE2EEV4Service(std::shared_ptr<TolvaneChatE2EEV4Transport> transport, std::shared_ptr<SecureStore> secureStore,
                      RandomSource& random, const Clock& clock,
                      QString releaseKey = keyTransparencyReleaseKey(), ChatE2EEV4Runtime* runtime = nullptr);
    ~ChatE2EEV4Service();
    ChatE2EEV4Service(const ChatE2EEV4Service&) = delete;
    ChatE2EEV4Service& operator=(const ChatE2EEV4Service&) = delete;

    [[nodiscard]] TolvaneChatE2EEV4Transport& transport() const noexcept { return *m_transport; }
    [[nodiscard]] SecureStore& secureStore() const noexcept { return *m_secureStore; }
    [[nodiscard]] ChatRecoveryService& recovery() const noexcept { return *m_recovery; }

    // ---- the secure-store key scheme ----
    // The first 32 characters of the lower-case hex SHA-256 of the text's UTF-8.
    [[nodiscard]] static QString shortHash(QStringView text);
    // uid ":" h32(session id): entries under it belong to one sign-in session.
    [[nodiscard]] static QString scope(const Boundary& boundary);
    [[nodiscard]] static QString deviceKey(const Boundary& boundary);
    [[nodiscard]] static QString stableDeviceKey(qint64 userId);
    // What every session-scoped device key of the user starts with.
    [[nodiscard]] static QString sessionDevicesPrefix(qint64 userId);
    [[nodiscard]] static QString accountKey(qint64 userId);
    [[nodiscard]] static QString recoveryPendingKey(const Boundary& boundary);
    [[nodiscard]] static QString transparencyCheckpointKey(const Boundary& boundary);
    [[nodiscard]] static QString peerKey(qint64 userId, qint64 peerUserId);
    [[nodiscard]] static QString verifiedPeerKey(qint64 userId, qint64 peerUserId);
    [[nodiscard]] static QString remoteSigningKeyKey(const Boundary& boundary, QStringView remoteDeviceId);
    [[nodiscard]] static QString ratchetIndexKey(qint64 userId);
    [[nodiscard]] static QString ratchetSessionKey(qint64 userId, QStringView sessionId);
    [[nodiscard]] static QString ratchetRejectedKey(qint64 userId, QStringView sessionId);
    [[nodiscard]] static QString localPlaintextKey(qint64 userId, QStringView clientMessageId);
    // {conversation_id, sender_user_id} of the cached text of a message: a
    // cached text serves only the conversation and sender it came from.
    [[nodiscard]] static QString localOriginKey(qint64 userId, QStringView clientMessageId);
    // The initial message of a session this device opened, sent again with
    // every message until the peer has answered on it.
    [[nodiscard]] static QString ratchetInitialKey(qint64 userId, QStringView sessionId);
    [[nodiscard]] static QString pendingBundleKey(qint64 userId, QStringView clientMessageId);
    [[nodiscard]] static QString groupSenderKey(qint64 userId, QStringView groupId);
    [[nodiscard]] static QString identityResetStageKey(qint64 userId);
    // The older per-session copies (":ratchet:", ":local:", ":group-sender:")
    // are read as fallbacks under uid ":" and anything.
    [[nodiscard]] static QString legacyCopiesPrefix(QLatin1StringView kind, qint64 userId);

    // ---- the device record ----
    // The session's record, else the account-wide copy, else the first record
    // of another session of the same user; whichever serves is then held by
    // both the session's and the account-wide entry (written only where they
    // differ). None when there is none. A record that does not read fails
    // the read and nothing is deleted.
    [[nodiscard]] QCoro::Task<std::optional<ChatDeviceKeyMaterial>> readDevice(Boundary boundary);
    [[nodiscard]] QCoro::Task<void> writeDevice(Boundary boundary, const ChatDeviceKeyMaterial& material);
    // Throws "e2ee_v4_device_not_ready" when there is none.
    [[nodiscard]] QCoro::Task<ChatDeviceKeyMaterial> requireDevice(Boundary boundary);
    [[nodiscard]] QCoro::Task<QString> requireDeviceId(Boundary boundary);

    // ---- the account identity, shared by every session of the user ----
    [[nodiscard]] QCoro::Task<std::optional<Ed25519KeyPair>> readAccountIdentity(qint64 userId);
    // Fails with the key pair's destroyed error for a wiped pair.
    [[nodiscard]] QCoro::Task<void> writeAccountIdentity(qint64 userId, const Ed25519KeyPair& identity);
    // {private_key, public_key}, base64url without padding.
    [[nodiscard]] static JsonObject accountIdentityJson(const Ed25519KeyPair& identity);
    // Throws "invalid_local_account_identity" unless both keys are 32 bytes
    // (FormatError "invalid base64url" for text that is not strict).
    [[nodiscard]] static Ed25519KeyPair accountIdentityFromJson(const JsonObject& record);

    // ---- cloud drafts (the caller checks the account around each call) ----
    // {version 1, nonce, ciphertext, mac}, sealed under a key of the account
    // identity for this conversation. "draft_encryption_key_unavailable"
    // without an identity.
    [[nodiscard]] QCoro::Task<JsonObject> encryptCloudDraft(JsonObject draft, QString conversationId, qint64 userId);
    // The draft; a `version` that is not a number is ArgumentError before
    // any key is read, one whose integer part is not 1 is
    // "unsupported_draft_encryption".
    [[nodiscard]] QCoro::Task<JsonObject> decryptCloudDraft(JsonObject sealed, QString conversationId, qint64 userId);

    // ---- device readiness, recovery and identity reset ----
    // How far ahead of now a signed pre-key must still be valid to be kept.
    static constexpr qint64 kFreshnessHorizonSeconds = 43200;

    // Makes this computer ready for encrypted chat under the account: the
    // account identity known, a device key set stored and registered with a
    // signed pre-key valid beyond the horizon, the registration read back.
    // Calls for one user and session share one run while it is pending.
    // A run takes no lock of its own and calls nothing that does, so a
    // caller may hold a per-account lock around all of it.
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> ensureReady(std::function<bool()> isCurrent, QString sessionId,
                                                                 qint64 userId);
    // Deletes the account identity and every device record of the user (the
    // pending code, checkpoints, pins and ratchet entries stay); stops with
    // "stale_auth_context" after the deletion during which the account changed.
    [[nodiscard]] QCoro::Task<void> clearUnregisteredBootstrapIdentity(Boundary boundary);
    // "e2ee_secure_storage_persistence_failed" unless the stored identity,
    // device record and (when given) pending recovery code read back as these.
    [[nodiscard]] QCoro::Task<void> verifyBootstrapPersistence(Boundary boundary, QString accountPublicKey,
                                                               QString deviceId, std::optional<QString> recoveryCode);
    // Opens the account's recovery envelope with the typed code, stores the
    // identity, drops this computer's device records and registers a new
    // device under it.
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> recoverDevice(std::function<bool()> isCurrent, QString typedCode,
                                                                   QString sessionId, qint64 userId);
    // Replaces a lost account identity: new identity, device and recovery
    // code, staged in the store before the service is asked, so a torn reset
    // is finished or discarded by the next readiness run.
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> resetLostIdentity(std::function<bool()> isCurrent,
                                                                       QString sessionId, qint64 userId);
    // Forgets the pending recovery code of this session; only deletes.
    [[nodiscard]] QCoro::Task<void> confirmRecoveryCodeSaved(QString sessionId, qint64 userId);
    // Runs still pending (for tests of the run map).
    [[nodiscard]] int pendingReadinessRuns() const;

    // ---- key transparency and peer pins ----
    // Checks the peer's account identity key against the key log: the
    // proofs since this account's stored checkpoint, which is replaced by
    // the verified one (never by a smaller tree). Fails with
    // "key_transparency_release_key_not_configured" before anything is
    // read when the build has no release key; with a
    // ChatKeyTransparencyException when a check fails, storing nothing.
    [[nodiscard]] QCoro::Task<void> verifyKeyTransparency(QString expectedFingerprint, QString expectedPublicKey,
                                                          Boundary boundary, qint64 peerUserId);
    // Pins the peer's account identity key; a changed key replaces the pin
    // and drops the peer's verification mark. Never fails on a change.
    [[nodiscard]] QCoro::Task<void> pinAccountIdentity(QString publicKey, qint64 peerUserId, qint64 userId);

    // ---- the account's ratchet mutation lock ----
    // Waits its turn in the account's first-in first-out queue (shared by
    // every service of the runtime) and answers the hold. Not re-entrant:
    // a holder must not ask again. Fails with "stale_auth_context" before
    // queueing, or after the wait (giving up its place) when the account
    // changed meanwhile. Every writer of ratchet sessions, pending bundles
    // and the device record holds it: the readiness run, recovery and
    // reset (their local steps), the direct messages and the device list.
    [[nodiscard]] QCoro::Task<ChatE2EEV4RatchetRelease> acquireRatchetMutation(Boundary boundary);

    // ---- ratchet sessions and the local plaintext (the caller holds the lock) ----
    // The stable entry, else the latest-used older copy of that session
    // (copied to the stable entry, the older one stays). A stable entry
    // that does not parse fails; older ones that do not are passed over.
    [[nodiscard]] QCoro::Task<std::optional<ChatDoubleRatchetState>> readRatchet(Boundary boundary,
                                                                                 QString sessionId);
    // The state under its stable key, and the index naming it for its peer.
    [[nodiscard]] QCoro::Task<void> writeRatchet(Boundary boundary, ChatDoubleRatchetState state);
    // The session to send on towards a device: the one the index names
    // unless rejected, else the latest-used unrejected one found (which the
    // index then names), else none.
    [[nodiscard]] QCoro::Task<std::optional<ChatDoubleRatchetState>> findRatchetForRemote(Boundary boundary,
                                                                                          QString remoteDeviceId);
    // Drops the index entry of the device and the session it named.
    [[nodiscard]] QCoro::Task<void> forgetRatchetForRemote(Boundary boundary, QString remoteDeviceId);
    [[nodiscard]] QCoro::Task<std::optional<QString>> readLocalPlaintext(Boundary boundary, QString clientMessageId);
    // None for a blank identifier (nothing is read); takes no lock.
    [[nodiscard]] QCoro::Task<std::optional<QString>> readCachedPlaintext(QString clientMessageId,
                                                                          std::function<bool()> isCurrent,
                                                                          QString sessionId, qint64 userId);

    // ---- direct messages ----
    // The body to post for a direct message: the v4 bundle with one
    // envelope per device of the recipient and of the own account, signed
    // by this device. The same client message id answers the same body
    // until it is accepted or discarded. Nothing is stored unless the whole
    // body was built: sessions, index, signing records, pending body and
    // local plaintext land in one write.
    [[nodiscard]] QCoro::Task<JsonObject> encryptedDirectBody(ChatE2EEV4DirectBodyRequest request);
    // The service took the message: its pending body goes. No lock, no check.
    [[nodiscard]] QCoro::Task<void> markMessageAccepted(QString clientMessageId, QString sessionId, qint64 userId);
    // The pending body goes and the sessions it opened are never sent on
    // again, so the next body opens new ones to those devices.
    [[nodiscard]] QCoro::Task<void> discardPendingMessage(QString clientMessageId, QString sessionId, qint64 userId,
                                                          std::function<bool()> isCurrent = {});
    // The plaintext of a received direct message; none only for an own
    // message sent from this very device whose text is not cached. The
    // bundle's signature must verify under the sending device's key before
    // anything is decrypted. Nothing is stored unless it decrypted.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptDirectMessage(ChatE2EEV4ReceivedDirectMessage message);
    // The UTF-8 canonical JSON every envelope of a message is bound to.
    [[nodiscard]] static QByteArray messageAad(const QString& clientMessageId, const QString& messageType,
                                               qint64 recipientUserId, qint64 senderUserId,
                                               const QString& conversationId);

    // ---- group messages ----
    // The body to post for a group message: encrypted once under this
    // device's chain for the group, its chain key delivered to every device
    // of the verified roster (claimed again and checked against it), signed
    // by this device. The same client message id answers the same body.
    // Nothing is stored unless the whole body was built.
    [[nodiscard]] QCoro::Task<JsonObject> encryptedGroupBody(ChatE2EEV4GroupBodyRequest request);
    // The plaintext of a received group message; none only for an own
    // message sent from this very device whose text is not cached. The
    // signature counts only under the signing key the sender's account
    // vouched for. Nothing is stored unless the message decrypted.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptGroupMessage(ChatE2EEV4ReceivedGroupMessage message);
    // The conversation a group's cached texts belong to.
    [[nodiscard]] static QString groupConversationId(const QString& groupId);

    // ---- the own account's devices ----
    // The devices the service lists, once this device and the account
    // identity are the ones it knows.
    [[nodiscard]] QCoro::Task<QList<ChatE2EEV4DeviceInfo>> ownDevices(std::function<bool()> isCurrent,
                                                                      QString sessionId, qint64 userId);
    // Revokes another device of the account with a statement signed by the
    // account identity, then forgets the session held with it.
    [[nodiscard]] QCoro::Task<void> revokeOwnDevice(std::function<bool()> isCurrent, QString sessionId,
                                                    QString deviceId, qint64 userId);

private:
    struct ReadinessRuns;
    struct ClaimedDevices {
        QString accountKey;
        QList<JsonObject> devices;
    };

    [[nodiscard]] QCoro::Task<ClaimedDevices> claimDevices(Boundary boundary, QString claimContext, qint64 userId);
    [[nodiscard]] QCoro::Task<JsonObject> encryptForDevices(QByteArray associatedData, Boundary boundary,
                                                            ChatE2EEV4StoreBatch& batch, QList<JsonObject> devices,
                                                            const ChatDeviceKeyMaterial& material, QString plaintext,
                                                            QString accountKey, qint64 devicesUserId);
    [[nodiscard]] QCoro::Task<GroupRoster> loadVerifiedGroupRoster(Boundary boundary, QString groupId);
    // The claim of a member against its roster entry, less `leaveOut` (this
    // device for the own account, empty for others).
    static void verifyClaimedGroupMember(const GroupRosterMember& member, const QString& accountKey,
                                         const QList<JsonObject>& devices, const QString& leaveOut);
    // The stable chain state, else the furthest older copy of it (staged
    // under the stable key).
    [[nodiscard]] QCoro::Task<std::optional<ChatGroupSenderKeyState>> readGroupSender(Boundary boundary,
                                                                                     ChatE2EEV4StoreBatch& batch,
                                                                                     QString groupId);
    static void writeGroupSender(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                                 const ChatGroupSenderKeyState& state);
    // The storage steps over a batch, so an operation's writes land together.
    [[nodiscard]] QCoro::Task<std::optional<ChatDoubleRatchetState>> readRatchetIn(Boundary boundary,
                                                                                   ChatE2EEV4StoreBatch& batch,
                                                                                   QString sessionId);
    [[nodiscard]] QCoro::Task<void> stageRatchet(Boundary boundary, ChatE2EEV4StoreBatch& batch,
                                                 const ChatDoubleRatchetState& state);
    [[nodiscard]] QCoro::Task<std::optional<ChatDoubleRatchetState>> findRatchetForRemoteIn(
        Boundary boundary, ChatE2EEV4StoreBatch& batch, QString remoteDeviceId);
    // The cached text and whether its origin is the one given (an entry
    // without an origin serves nobody).
    struct CachedText {
        QString text;
        bool sameOrigin = false;
    };
    [[nodiscard]] QCoro::Task<std::optional<CachedText>> readLocalPlaintextIn(Boundary boundary,
                                                                               ChatE2EEV4StoreBatch& batch,
                                                                               QString clientMessageId,
                                                                               QString conversationId,
                                                                               qint64 senderUserId);
    static void stageLocalPlaintext(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                                    const QString& clientMessageId, const QString& text,
                                    const QString& conversationId, qint64 senderUserId);
    static void stageDevice(const Boundary& boundary, ChatE2EEV4StoreBatch& batch,
                            const ChatDeviceKeyMaterial& material);

    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> readinessRun(Boundary boundary);
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> readinessRunThenForget(Boundary boundary, QString runKey,
                                                                            const void* run);
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> registerDevice(Boundary boundary, JsonObject account,
                                                                    Ed25519KeyPair& identity,
                                                                    ChatDeviceKeyMaterial& keySet);
    [[nodiscard]] QCoro::Task<void> restoreCommittedResetStage(Boundary boundary, JsonObject status);
    [[nodiscard]] QCoro::Task<void> writeAndVerifyResetStage(Boundary boundary, QString stageText);
    // This session's device key, the stable one, then every other session's
    // device key of the user that is in the store.
    [[nodiscard]] QCoro::Task<QStringList> deviceRecordKeys(Boundary boundary);
    // Stores identity, key set and pending code, then reads them back.
    [[nodiscard]] QCoro::Task<void> commitIdentity(Boundary boundary, const Ed25519KeyPair& identity,
                                                   const ChatDeviceKeyMaterial& keySet, QString recoveryCode);

    std::shared_ptr<TolvaneChatE2EEV4Transport> m_transport;
    std::shared_ptr<SecureStore> m_secureStore;
    RandomSource& m_random;
    const Clock& m_clock;
    std::unique_ptr<ChatRecoveryService> m_recovery;
    std::unique_ptr<ReadinessRuns> m_readinessRuns;
    QString m_releaseKey;
    ChatE2EEV4Runtime& m_runtime;
};

} // namespace vesk
