#include "core/crypto/chat_crypto_service.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_crypto_protocol.h"
#include "core/crypto/chat_legacy_public_jwk.h"
#include "core/crypto/primitives/p256.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/white_space.h"


namespace vesk {

namespace {

const QString kIdentityPrefix = QStringLiteral("vesk_dm_identity_v2:");
const QString kPinPrefix = QStringLiteral("vesk_chat_peer_identity_v2:");
const QString kLegacyPinPrefix = QStringLiteral("vesk_dm_peer_key_v1:");

QString trimmed(const QString& text) { return text.trimmed(); }

QString textOf(const JsonValue& value) { return value.isString() ? value.toString() : QString(); }

// Exactly 32 bytes: the last 32 of a longer value, left-padded when shorter.
QByteArray fixed(const QByteArray& bytes)
{
    if (bytes.size() >= 32) {
        return bytes.right(32);
    }
    return QByteArray(32 - bytes.size(), '\0') + bytes;
}

QString storageKey(const QString& scope)
{
    const QString clean = trimmed(scope);
    return kIdentityPrefix + (clean.isEmpty() ? QStringLiteral("default") : clean);
}

// The key pair of a stored private record, built from d alone; a record
// whose x and y are not d's public point is refused.
P256KeyPair privateFromJwk(const QString& stored)
{
    const JsonValue parsed = parseJson(stored.toUtf8());
    if (!parsed.isObject()) {
        throw FormatError(QStringLiteral("chat identity is not a JSON object"));
    }
    const JsonObject& jwk = parsed.toObject();
    QByteArray scalar = fixed(b64decodeLoose(textOf(jwk.value(u"d"))));
    P256KeyPair pair = P256KeyPair::fromPrivateScalar(scalar);
    scalar.fill('\0');
    const QByteArray x = fixed(b64decodeLoose(textOf(jwk.value(u"x"))));
    const QByteArray y = fixed(b64decodeLoose(textOf(jwk.value(u"y"))));
    if (pair.publicKey().x() != x || pair.publicKey().y() != y) {
        pair.destroy();
        throw FormatError(QStringLiteral("invalid private key material"));
    }
    return pair;
}

QString privateRecord(const P256KeyPair& pair)
{
    const SecureBytes& scalar = pair.privateScalar();
    const QByteArray d(reinterpret_cast<const char*>(scalar.data()), scalar.size());
    const JsonObject jwk{{QStringLiteral("kty"), QStringLiteral("EC")},
                         {QStringLiteral("crv"), QStringLiteral("P-256")},
                         {QStringLiteral("x"), b64(fixed(pair.publicKey().x()))},
                         {QStringLiteral("y"), b64(fixed(pair.publicKey().y()))},
                         {QStringLiteral("d"), b64(fixed(d))},
                         {QStringLiteral("ext"), true},
                         {QStringLiteral("key_ops"), JsonArray{QStringLiteral("deriveBits")}}};
    return writeJsonString(jwk);
}

bool present(const std::optional<QString>& value) { return value && !trimmed(*value).isEmpty(); }

} // namespace

ChatCryptoRuntime& ChatCryptoRuntime::process()
{
    static ChatCryptoRuntime runtime;
    return runtime;
}

ChatCryptoService::ChatCryptoService(Dependencies dependencies)
    : m_secureStore(dependencies.secureStore),
      m_clock(dependencies.clock),
      m_timers(dependencies.timers),
      m_random(dependencies.random),
      m_runtime(dependencies.runtime),
      m_temporaryDirectory(dependencies.temporaryDirectory),
      m_plaintextStore(std::move(dependencies.temporaryDirectory), dependencies.random, dependencies.processId)
{
}

ChatCryptoService::~ChatCryptoService() = default;

QByteArray ChatCryptoService::b64decode(QStringView text) { return legacy_jwk::b64decode(text); }

JsonObject ChatCryptoService::asMap(const JsonValue& value) { return legacy_jwk::asMap(value); }

JsonObject ChatCryptoService::normalizePublicJwk(const JsonObject& jwk) { return legacy_jwk::normalizePublicJwk(jwk); }

QString ChatCryptoService::publicFingerprint(const JsonObject& jwk) { return legacy_jwk::publicFingerprint(jwk); }

P256PublicKey ChatCryptoService::publicFromJwk(const JsonObject& jwk) { return legacy_jwk::publicFromJwk(jwk); }

JsonObject ChatCryptoService::extractPublicJwk(const JsonObject& reference)
{
    return legacy_jwk::extractPublicJwk(reference);
}

QString ChatCryptoService::keyFingerprint(const JsonObject& reference) { return legacy_jwk::keyFingerprint(reference); }

bool ChatCryptoService::verifySignedPayload(const JsonObject& senderKey, const JsonObject& bundle,
                                            const QString& ciphertext, const QString& iv) const
{
    const QString signature = trimmed(textOf(bundle.value(u"sender_signature")));
    if (signature.isEmpty()) {
        return false;
    }
    try {
        const P256PublicKey key = publicFromJwk(extractPublicJwk(senderKey));
        const QByteArray payload = ChatCryptoProtocol::signaturePayload(bundle, ciphertext, iv);
        const QByteArray bytes = b64decodeLoose(signature);
        // A raw r||s or a DER sequence; a 64-byte DER never occurs for P-256.
        return bytes.size() == P256PublicKey::kRawSignatureSize ? key.verifyRaw(payload, bytes)
                                                                 : key.verifyDer(payload, bytes);
    } catch (const VeskError&) {
        return false;
    }
}

QCoro::Task<QString> ChatCryptoService::loadOrCreateIdentity(QString key)
{
    const std::optional<QString> stored = co_await m_secureStore.read(key);
    if (present(stored)) {
        co_return *stored;
    }
    P256KeyPair fresh = P256KeyPair::generate(m_random);
    const QString record = privateRecord(fresh);
    fresh.destroy();
    co_await m_secureStore.write(key, record);
    const std::optional<QString> readBack = co_await m_secureStore.read(key);
    if (!present(readBack)) {
        throw StateError(QStringLiteral("chat identity was not persisted"));
    }
    co_return *readBack;
}

QCoro::Task<P256KeyPair> ChatCryptoService::ensureIdentity(QString scope)
{
    const QString key = storageKey(scope);
    std::shared_ptr<OneShot<QString>> load = m_runtime.identityInitializers.value(key);
    if (!load) {
        load = std::make_shared<OneShot<QString>>();
        m_runtime.identityInitializers.insert(key, load);
        ChatCryptoRuntime& runtime = m_runtime;
        try {
            load->complete(co_await loadOrCreateIdentity(key));
        } catch (...) {
            load->fail(std::current_exception());
        }
        if (runtime.identityInitializers.value(key) == load) {
            runtime.identityInitializers.remove(key);
        }
    }
    const QString record = co_await load->wait();
    co_return privateFromJwk(record);
}

QCoro::Task<JsonObject> ChatCryptoService::ensurePublicKeyJwk(QString scope)
{
    QCoro::Task<P256KeyPair> loading = ensureIdentity(std::move(scope));
    P256KeyPair pair = co_await std::move(loading);
    JsonObject jwk{{QStringLiteral("kty"), QStringLiteral("EC")},
                   {QStringLiteral("crv"), QStringLiteral("P-256")},
                   {QStringLiteral("x"), b64(fixed(pair.publicKey().x()))},
                   {QStringLiteral("y"), b64(fixed(pair.publicKey().y()))},
                   {QStringLiteral("ext"), true},
                   {QStringLiteral("key_ops"), JsonArray{}}};
    pair.destroy();
    co_return jwk;
}

QCoro::Task<QString> ChatCryptoService::ensurePublicFingerprint(QString scope)
{
    QCoro::Task<JsonObject> loading = ensurePublicKeyJwk(std::move(scope));
    const JsonObject jwk = co_await std::move(loading);
    co_return publicFingerprint(jwk);
}

QCoro::Task<bool> ChatCryptoService::checkPin(QString pinKey, QStringList legacyKeys, QString fingerprint)
{
    const QString pinned = trimmed((co_await m_secureStore.read(pinKey)).value_or(QString()));
    if (!pinned.isEmpty() && pinned != fingerprint) {
        co_return false;
    }
    for (const QString& legacyKey : legacyKeys) {
        const QString legacy = trimmed((co_await m_secureStore.read(legacyKey)).value_or(QString()));
        if (!legacy.isEmpty() && legacy != fingerprint) {
            co_return false;
        }
    }
    if (pinned == fingerprint) {
        co_return true;
    }
    co_await m_secureStore.write(pinKey, fingerprint);
    const QString readBack = trimmed((co_await m_secureStore.read(pinKey)).value_or(QString()));
    co_return readBack == fingerprint;
}

QCoro::Task<bool> ChatCryptoService::verifyAndPinPeerKey(JsonObject peerKey, QStringList legacyScopes, QString peerId,
                                                         QString ownerScope)
{
    const QString owner = trimmed(ownerScope);
    const QString peer = trimmed(peerId);
    const QString fingerprint = keyFingerprint(peerKey);
    if (owner.isEmpty() || peer.isEmpty() || fingerprint.isEmpty()) {
        co_return false;
    }
    const QString pinKey = kPinPrefix + owner + u':' + peer;
    QStringList legacyKeys;
    for (const QString& scope : legacyScopes) {
        const QString clean = trimmed(scope);
        const QString legacyKey = kLegacyPinPrefix + owner + u':' + clean;
        if (!clean.isEmpty() && !legacyKeys.contains(legacyKey)) {
            legacyKeys.append(legacyKey);
        }
    }

    // The pin's queue: wait for the holder before, then hold it ourselves.
    ChatCryptoRuntime& runtime = m_runtime;
    const std::shared_ptr<OneShot<void>> previous = runtime.peerPinTails.value(pinKey);
    const auto mine = std::make_shared<OneShot<void>>();
    runtime.peerPinTails.insert(pinKey, mine);
    std::exception_ptr error;
    bool accepted = false;
    try {
        if (previous) {
            co_await previous->wait();
        }
        accepted = co_await checkPin(pinKey, legacyKeys, fingerprint);
    } catch (...) {
        error = std::current_exception();
    }
    mine->complete();
    if (runtime.peerPinTails.value(pinKey) == mine) {
        runtime.peerPinTails.remove(pinKey);
    }
    if (error) {
        std::rethrow_exception(error);
    }
    co_return accepted;
}

} // namespace vesk
