#pragma once

#include "core/crypto/chat_e2ee_v4_boundary.h"
#include "core/json/json_value.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class ChatDeviceKeyMaterial;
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

    // `random` must outlive the service (the process's secure source).
    ChatE2EEV4Service(std::shared_ptr<TolvaneChatE2EEV4Transport> transport, std::shared_ptr<SecureStore> secureStore,
                      RandomSource& random);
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

private:
    std::shared_ptr<TolvaneChatE2EEV4Transport> m_transport;
    std::shared_ptr<SecureStore> m_secureStore;
    RandomSource& m_random;
    std::unique_ptr<ChatRecoveryService> m_recovery;
};

} // namespace vesk
