#pragma once

#include "core/crypto/chat_plaintext_store.h"
#include "core/json/json_value.h"
#include "core/util/async/timer_source.h"
#include "core/util/instant.h"
#include "core/util/secure_bytes.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class Clock;
class P256KeyPair;
class P256PublicKey;
class RandomSource;
class SecureStore;
template <typename T>
class OneShot;

// An attachment encrypted into the chunked file format. Move-only: the key
// has one owner, who calls destroyKey once it is stored, wrapped or sent,
// and on its failure paths.
struct ChatEncryptedFileV4Payload {
    QString encryptedFile;
    QString nonceText;
    SecureBytes fileKey;
    JsonObject fileBinding;

    void destroyKey() noexcept { fileKey.wipe(); }
};

// What every ChatCryptoService of one process shares: the identity loads in
// progress (so two first uses of a scope create one identity) and the tail
// of each peer pin's queue (so two checks of one pin never interleave).
struct ChatCryptoRuntime {
    QHash<QString, std::shared_ptr<OneShot<QString>>> identityInitializers;
    QHash<QString, std::shared_ptr<OneShot<void>>> peerPinTails;

    // The one of this process, for the services the application makes.
    [[nodiscard]] static ChatCryptoRuntime& process();
};

// The chat encryption object of the older P-256 message scheme and the
// keeper of decrypted temporary files.
//
// Legacy identity: one P-256 key per scope in the secure store, read again
// on every use; public keys are accepted only in their canonical form and
// on the curve. Peer pins: the first acceptable key of an owner's peer is
// pinned, and only that key is accepted afterwards.
//
// Temporary plaintext: files live in the service's own ChatPlaintextStore
// folder; each tracked file expires (one reaper timer aims at the earliest
// expiry) and every clear advances a generation, so work begun before a
// clear can neither create nor keep a file.
class ChatCryptoService {
public:
    struct Dependencies {
        SecureStore& secureStore;
        const Clock& clock;
        TimerSource& timers;
        RandomSource& random;
        ChatCryptoRuntime& runtime;
        // The folder under which the plaintext container lives.
        ChatPlaintextStore::FolderProvider temporaryDirectory;
        qint64 processId;
    };

    static constexpr qint64 kDefaultLifetimeSeconds = 600;

    explicit ChatCryptoService(Dependencies dependencies);
    ~ChatCryptoService();
    ChatCryptoService(const ChatCryptoService&) = delete;
    ChatCryptoService& operator=(const ChatCryptoService&) = delete;

    // The folder the application keeps private: $XDG_RUNTIME_DIR when it is
    // a private folder of this user, else a 0700 folder in the cache.
    [[nodiscard]] static ChatPlaintextStore::FolderProvider defaultTemporaryDirectory();

    // --- Legacy identity and pins ---

    // The scope's key pair, created and stored on first use. Throws
    // StateError "chat identity was not persisted" when the store loses it.
    [[nodiscard]] QCoro::Task<P256KeyPair> ensureIdentity(QString scope);
    [[nodiscard]] QCoro::Task<JsonObject> ensurePublicKeyJwk(QString scope);
    [[nodiscard]] QCoro::Task<QString> ensurePublicFingerprint(QString scope);
    // True when the peer key is acceptable under this owner's pins.
    [[nodiscard]] QCoro::Task<bool> verifyAndPinPeerKey(JsonObject peerKey, QStringList legacyScopes, QString peerId,
                                                        QString ownerScope);
    // False for a missing, malformed or wrong signature over the bundle.
    [[nodiscard]] bool verifySignedPayload(const JsonObject& senderKey, const JsonObject& bundle,
                                           const QString& ciphertext, const QString& iv) const;

    // Throws FormatError with the refusal's message.
    [[nodiscard]] static JsonObject normalizePublicJwk(const JsonObject& jwk);
    [[nodiscard]] static QString publicFingerprint(const JsonObject& jwk);
    [[nodiscard]] static P256PublicKey publicFromJwk(const JsonObject& jwk);
    // The fingerprint of a peer key reference, or empty.
    [[nodiscard]] static QString keyFingerprint(const JsonObject& reference);
    [[nodiscard]] static JsonObject extractPublicJwk(const JsonObject& reference);
    [[nodiscard]] static JsonObject asMap(const JsonValue& value);
    // Either base64 alphabet, padding optional; throws FormatError.
    [[nodiscard]] static QByteArray b64decode(QStringView text);

    // --- Chunked attachment files ---

    static constexpr qint64 kMaxChunkSize = 1'048'576;
    static constexpr qint64 kMaxStreamPlaintextSize = 2'147'483'648;
    static constexpr qint64 kFrameOverhead = 20;

    // "VESKE3F1", the first eight bytes of every chunked file.
    [[nodiscard]] static QByteArray fileMagic();
    // 65,536 for "video" and "voice", 262,144 for every other type.
    [[nodiscard]] static qint64 mediaChunkSize(const QString& messageType);

    // Encrypts the source into a new 0600 file of the temporary folder under
    // a fresh key. FormatError "invalid attachment chunk size" (before the
    // source is read), "empty attachment", "attachment changed during
    // encryption"; no output survives a failure.
    [[nodiscard]] QCoro::Task<ChatEncryptedFileV4Payload> encryptFileV4(qint64 chunkSize, QString clientMessageId,
                                                                        QString conversationId, QString messageType,
                                                                        QString sourceFile);
    // A tracked temporary plaintext file, or none when the binding, key or
    // file does not check out. Propagates an undecodable nonce text, a read
    // error of the encrypted file and a refusal of the plaintext store.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptFileV4(
        JsonObject binding, SecureBytes fileKey, QString encryptedFile, QString clientMessageId,
        QString conversationId, QString messageType, QString extension, QString nonceText,
        qint64 plaintextLifetimeSeconds = kDefaultLifetimeSeconds);
    // One whole frame of a video as stored (length field, ciphertext, tag).
    // FormatError "invalid attachment stream binding" / "invalid attachment
    // stream frame"; AeadAuthenticationError for a wrong tag.
    [[nodiscard]] QCoro::Task<SecureBytes> decryptFileV4Frame(JsonObject binding, SecureBytes fileKey,
                                                              QString clientMessageId, QString conversationId,
                                                              QByteArray frame, qint64 chunkIndex, QString nonceText);

    // Exactly n bytes of an open descriptor. FormatError "invalid encrypted
    // attachment length" for n outside 0..1 MiB + 16, "truncated encrypted
    // attachment" at an early end; StorageIoError for a read error.
    [[nodiscard]] static QByteArray readExact(int descriptor, qint64 n);
    [[nodiscard]] static bool bytesEqual(QByteArrayView a, QByteArrayView b) noexcept;
    // An integer as it is, any other value's text parsed as one, else 0.
    [[nodiscard]] static qint64 positiveInt(const JsonValue& value);
    [[nodiscard]] static QByteArray uint32(quint32 value);
    // The prefix and the big-endian index. FormatError "invalid encrypted
    // attachment nonce" for an index outside 0..4,294,967,295.
    [[nodiscard]] static QByteArray chunkNonce(QByteArrayView prefix, qint64 chunkIndex);
    // Trimmed, ASCII letters and digits only; empty when over 16 remain.
    [[nodiscard]] static QString cleanExtension(const QString& extension);

    // Tests change the source between the reads of encryption here; called
    // on the worker after each read with the chunk index.
    void setSourceReadHookForTesting(std::function<void(qint64)> hook) { m_sourceReadHook = std::move(hook); }

    // --- Legacy messages, files and call signals ---

    // The plain text, or none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptText(QString clientMessageId, QString conversationId,
                                                                  QString messageType, QString recipientId,
                                                                  QString senderId, JsonObject expectedSenderKey,
                                                                  JsonObject message, QString ownScope);
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptGroupText(QString clientMessageId, QString groupId,
                                                                       QString messageType, QString senderId,
                                                                       JsonObject expectedSenderKey,
                                                                       JsonObject message, QString ownScope);
    // A tracked temporary plaintext file, or none.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptFile(JsonObject bundle, QString encryptedFile,
                                                                  QString clientMessageId, QString conversationId,
                                                                  QString messageType, QString recipientId,
                                                                  QString senderId, JsonObject expectedSenderKey,
                                                                  QString extensionHint, bool own,
                                                                  QString noncePrefix, QString ownScope);
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptGroupFile(JsonObject bundle, QString encryptedFile,
                                                                       QString clientMessageId, QString groupId,
                                                                       QString messageType, QString senderId,
                                                                       JsonObject expectedSenderKey,
                                                                       QString extensionHint, bool own,
                                                                       QString noncePrefix, QString ownScope);
    // The decrypted signal as a map, or none.
    [[nodiscard]] QCoro::Task<std::optional<JsonObject>> decryptCallSignal(QString callId, JsonObject payload,
                                                                           JsonObject expectedSenderKey,
                                                                           QString signalType, QString ownScope);

    // --- Temporary plaintext files ---

    [[nodiscard]] qint64 temporaryPlaintextGeneration() const { return m_generation; }
    // A path in the owner folder (not created), or none when the generation
    // moved on.
    [[nodiscard]] QCoro::Task<std::optional<QString>> createTemporaryPlaintextFile(
        QString extension, qint64 generation, QString prefix = QStringLiteral("vesk-chat-clear"));
    // True when the written file is now remembered; false (and the file
    // deleted, when it is ours) otherwise.
    [[nodiscard]] QCoro::Task<bool> trackTemporaryPlaintext(QString file, qint64 generation,
                                                            qint64 lifetimeSeconds = kDefaultLifetimeSeconds);
    [[nodiscard]] std::optional<QString> canonicalTemporaryPlaintext(const QString& file) const;
    [[nodiscard]] QCoro::Task<void> discardTemporaryPlaintext(QString file);
    // The clearing starts at once; the task reports its failure.
    [[nodiscard]] QCoro::Task<void> clearTemporaryPlaintextFiles(bool releaseOwner = false);

    [[nodiscard]] ChatPlaintextStore& plaintextStore() { return m_plaintextStore; }
    // Whether the one reaper timer is pending.
    [[nodiscard]] bool hasPendingReaper() const { return m_plaintextReaper.isPending(); }

private:
    [[nodiscard]] QCoro::Task<QString> loadOrCreateIdentity(QString storageKey);
    [[nodiscard]] QCoro::Task<bool> checkPin(QString pinKey, QStringList legacyKeys, QString fingerprint);
    [[nodiscard]] QCoro::Task<void> runClearing(std::shared_ptr<OneShot<void>> previous, QStringList files,
                                                bool releaseOwner, std::shared_ptr<OneShot<void>> done);
    struct LegacyText {
        QString clientMessageId;
        QString conversationId;
        QString messageType;
        QString recipientId;
        QString senderId;
        JsonObject expectedSenderKey;
        JsonObject message;
        QString ownScope;
        bool group = false;
    };
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptLegacyText(LegacyText item);
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptFileChunked(
        JsonObject bundle, QString encryptedFile, QString clientMessageId, QString conversationId,
        QString messageType, QString recipientId, QString senderId, JsonObject expectedSenderKey,
        QString extensionHint, bool own, QString noncePrefix, QString ownScope, bool group);
    [[nodiscard]] QCoro::Task<SecureBytes> unwrapContentKey(QString scope, JsonObject wrap, QString label);
    // Decrypts a checked chunked file into a new temporary plaintext file.
    [[nodiscard]] QCoro::Task<std::optional<QString>> decryptChunkedInto(
        JsonObject binding, SecureBytes key, QByteArray prefix, QString encryptedFile, QString extension,
        qint64 generation, qint64 lifetimeSeconds);
    void scheduleTemporaryPlaintextReaper();
    void reapTemporaryPlaintext();

    SecureStore& m_secureStore;
    const Clock& m_clock;
    TimerSource& m_timers;
    RandomSource& m_random;
    ChatCryptoRuntime& m_runtime;
    ChatPlaintextStore::FolderProvider m_temporaryDirectory;
    ChatPlaintextStore m_plaintextStore;
    std::function<void(qint64)> m_sourceReadHook;
    QMap<QString, Instant> m_plaintextExpiries;
    TimerHandle m_plaintextReaper;
    qint64 m_generation = 0;
    std::shared_ptr<OneShot<void>> m_plaintextCleanup;
};

} // namespace vesk
