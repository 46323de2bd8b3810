#include "core/crypto/chat_key_transparency.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/util/number_text.h"
#include "core/util/sha256.h"


namespace vesk {

namespace {

constexpr qsizetype kHashSize = 32;

[[noreturn]] void fail(const char* code)
{
    throw ChatKeyTransparencyException(QString::fromLatin1(code));
}

// The strict form: trimmed, unpadded base64url of exactly `length` bytes.
QByteArray decode(QStringView text, qsizetype length)
{
    std::optional<QByteArray> bytes = b64decodeStrictExact(text, length);
    if (!bytes)
        fail("invalid_key_transparency_base64");
    return *std::move(bytes);
}

// An integer, or a decimal text read as one; -1 otherwise.
qint64 toInt(const JsonValue& value)
{
    if (value.isInt())
        return value.toInt();
    if (!value.isString())
        return -1;
    const QString text = value.toString();
    const QStringView digits = text.startsWith(u'-') ? QStringView(text).mid(1) : QStringView(text);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
        return -1;
    return parseIntegerText(text).value_or(-1);
}

JsonObject toMap(const JsonValue& value)
{
    return value.isObject() ? value.toObject() : JsonObject();
}

QStringList toStrings(const JsonValue& value)
{
    QStringList out;
    if (!value.isArray())
        return out;
    const JsonArray& list = value.toArray();
    out.reserve(list.size());
    for (const JsonValue& element : list)
        out.append(fieldText(element));
    return out;
}

QByteArray nodeHash(const QByteArray& left, const QByteArray& right)
{
    QByteArray data;
    data.reserve(1 + 2 * kHashSize);
    data.append('\x01').append(left).append(right);
    return sha256(data);
}

bool isPowerOfTwo(qint64 n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

} // namespace

ChatKeyTransparencyException::ChatKeyTransparencyException(QString code, QString expectedKeyId, QString actualKeyId)
    : VeskError(std::move(code)), m_expectedKeyId(std::move(expectedKeyId)), m_actualKeyId(std::move(actualKeyId))
{
}

QString ChatKeyTransparencyException::toString() const
{
    return QStringLiteral("ChatKeyTransparencyException: ") + code();
}

ChatKeyTransparencyCheckpoint ChatKeyTransparencyCheckpoint::fromJson(const JsonObject& json)
{
    const JsonValue& version = json.value(u"version");
    return ChatKeyTransparencyCheckpoint{
        .version = version.isInt() ? version.toInt() : -1,
        .context = fieldText(json.value(u"context")),
        .treeSize = toInt(json.value(u"tree_size")),
        .rootHash = fieldText(json.value(u"root_hash")),
        .previousRootHash = fieldText(json.value(u"previous_root_hash")),
        .signingPublicKey = fieldText(json.value(u"signing_public_key")),
        .signingKeyId = fieldText(json.value(u"signing_key_id")),
        .issuedAt = toInt(json.value(u"issued_at")),
        .signature = fieldText(json.value(u"signature")),
    };
}

JsonObject ChatKeyTransparencyCheckpoint::signedPayload() const
{
    return JsonObject{{QStringLiteral("version"), version},
                      {QStringLiteral("context"), context},
                      {QStringLiteral("tree_size"), treeSize},
                      {QStringLiteral("root_hash"), rootHash},
                      {QStringLiteral("previous_root_hash"), previousRootHash},
                      {QStringLiteral("signing_key_id"), signingKeyId},
                      {QStringLiteral("issued_at"), issuedAt}};
}

JsonObject ChatKeyTransparencyCheckpoint::toJson() const
{
    JsonObject json = signedPayload();
    json.insert(QStringLiteral("signing_public_key"), signingPublicKey);
    json.insert(QStringLiteral("signature"), signature);
    return json;
}

ChatKeyTransparencyVerifier::ChatKeyTransparencyVerifier(QString releaseKey) : m_releaseKey(std::move(releaseKey)) {}

QString ChatKeyTransparencyVerifier::publicKeyId(QStringView publicKey)
{
    const std::optional<QByteArray> raw = b64decodeStrictExact(publicKey, Ed25519PublicKey::kKeySize);
    if (!raw)
        return QStringLiteral("invalid");
    return b64(sha256(*raw)).left(22);
}

QString ChatKeyTransparencyVerifier::hashLeaf(const JsonObject& leaf)
{
    QByteArray data("\x00", 1);
    data.append(canonicalJsonUtf8(JsonValue(leaf)));
    return b64(sha256(data));
}

bool ChatKeyTransparencyVerifier::verifyInclusion(const QByteArray& rootHash, const QByteArray& leafHash, qint64 index,
                                                  const QStringList& path, qint64 treeSize)
{
    qint64 fn = index;
    qint64 sn = treeSize - 1;
    QByteArray r = leafHash;
    for (const QString& element : path) {
        const QByteArray p = decode(element, kHashSize);
        if (sn == 0)
            return false;
        if ((fn & 1) != 0 || fn == sn) {
            r = nodeHash(p, r);
            while ((fn & 1) == 0 && fn != 0) {
                fn >>= 1;
                sn >>= 1;
            }
        } else {
            r = nodeHash(r, p);
        }
        fn >>= 1;
        sn >>= 1;
    }
    return sn == 0 && r == rootHash;
}

bool ChatKeyTransparencyVerifier::verifyConsistency(const QByteArray& newRoot, qint64 newSize,
                                                    const QByteArray& oldRoot, qint64 oldSize, const QStringList& path)
{
    if (oldSize < 1 || newSize < oldSize)
        return false;
    if (oldSize == newSize)
        return path.isEmpty() && oldRoot == newRoot;
    qint64 fn = oldSize - 1;
    qint64 sn = newSize - 1;
    while ((fn & 1) != 0) {
        fn >>= 1;
        sn >>= 1;
    }
    qsizetype next = 0;
    QByteArray fr;
    if (isPowerOfTwo(oldSize)) {
        fr = oldRoot;
    } else {
        if (path.isEmpty())
            return false;
        fr = decode(path.first(), kHashSize);
        next = 1;
    }
    QByteArray sr = fr;
    for (; next < path.size(); ++next) {
        const QByteArray c = decode(path.at(next), kHashSize);
        if (sn == 0)
            return false;
        if ((fn & 1) != 0 || fn == sn) {
            fr = nodeHash(c, fr);
            sr = nodeHash(c, sr);
            while ((fn & 1) == 0 && fn != 0) {
                fn >>= 1;
                sn >>= 1;
            }
        } else {
            sr = nodeHash(sr, c);
        }
        fn >>= 1;
        sn >>= 1;
    }
    return fr == oldRoot && sr == newRoot && sn == 0;
}

ChatKeyTransparencyCheckpoint ChatKeyTransparencyVerifier::verifiedCheckpoint(const JsonObject& json)
{
    ChatKeyTransparencyCheckpoint checkpoint = ChatKeyTransparencyCheckpoint::fromJson(json);
    const QByteArray signingKey = decode(checkpoint.signingPublicKey, Ed25519PublicKey::kKeySize);
    const QByteArray signature = decode(checkpoint.signature, Ed25519PublicKey::kSignatureSize);
    if (checkpoint.version != 1 || checkpoint.context != ChatKeyTransparencyCheckpoint::kContext ||
        checkpoint.treeSize < 1 || checkpoint.signingKeyId != publicKeyId(checkpoint.signingPublicKey))
        fail("invalid_key_transparency_checkpoint");
    (void)decode(checkpoint.rootHash, kHashSize);
    if (checkpoint.treeSize == 1) {
        if (!checkpoint.previousRootHash.isEmpty())
            fail("invalid_key_transparency_checkpoint");
    } else {
        (void)decode(checkpoint.previousRootHash, kHashSize);
    }
    bool signed_ = false;
    try {
        const QByteArray payload = canonicalJsonUtf8(JsonValue(checkpoint.signedPayload()));
        signed_ = Ed25519PublicKey::fromRaw(signingKey).verify(payload, signature);
    } catch (const VeskError&) {
        // A key that is not a curve point signs nothing.
        signed_ = false;
    }
    if (!signed_)
        fail("invalid_key_transparency_checkpoint_signature");
    return checkpoint;
}

ChatKeyTransparencyCheckpoint ChatKeyTransparencyVerifier::verify(
    const QString& expectedFingerprint, const QString& expectedPublicKey, qint64 userId,
    const std::optional<ChatKeyTransparencyCheckpoint>& stored, const JsonObject& response) const
{
    const JsonObject leaf = toMap(response.value(u"leaf"));
    const qint64 leafIndex = toInt(response.value(u"leaf_index"));
    const QString leafHash = fieldText(response.value(u"leaf_hash"));

    if (toInt(leaf.value(u"version")) != 1 || fieldText(leaf.value(u"context")) != kLeafContext ||
        toInt(leaf.value(u"leaf_index")) != leafIndex || toInt(leaf.value(u"user_id")) != userId ||
        fieldText(leaf.value(u"account_identity_public_key")) != expectedPublicKey ||
        fieldText(leaf.value(u"account_identity_fingerprint")) != expectedFingerprint)
        fail("key_transparency_leaf_mismatch");

    QString computedHash;
    try {
        computedHash = hashLeaf(leaf);
    } catch (const VeskError&) {
        // A value without a canonical form cannot be the hashed one.
    }
    if (computedHash.isEmpty() || leafHash != computedHash)
        fail("key_transparency_leaf_hash_mismatch");

    const ChatKeyTransparencyCheckpoint checkpoint = verifiedCheckpoint(toMap(response.value(u"checkpoint")));

    if (!m_releaseKey.trimmed().isEmpty() && checkpoint.signingPublicKey != m_releaseKey)
        throw ChatKeyTransparencyException(QStringLiteral("key_transparency_signing_key_mismatch"),
                                           publicKeyId(m_releaseKey), publicKeyId(checkpoint.signingPublicKey));

    const bool keyChanged = stored && stored->signingPublicKey != checkpoint.signingPublicKey;
    if (keyChanged && m_releaseKey.trimmed().isEmpty())
        fail("key_transparency_signing_key_changed");

    if (leafIndex < 0 || leafIndex >= checkpoint.treeSize)
        fail("invalid_key_transparency_leaf_index");

    if (!verifyInclusion(decode(checkpoint.rootHash, kHashSize), decode(leafHash, kHashSize), leafIndex,
                         toStrings(response.value(u"inclusion_proof")), checkpoint.treeSize))
        fail("key_transparency_inclusion_failed");

    if (stored) {
        if (checkpoint.treeSize < stored->treeSize)
            fail("key_transparency_rollback_detected");
        if (checkpoint.treeSize == stored->treeSize) {
            if (checkpoint.rootHash != stored->rootHash)
                fail("key_transparency_equivocation_detected");
        } else {
            const ChatKeyTransparencyCheckpoint from =
                verifiedCheckpoint(toMap(response.value(u"from_checkpoint")));
            const QString& expectedSigner = keyChanged ? checkpoint.signingPublicKey : stored->signingPublicKey;
            if (from.treeSize != stored->treeSize || from.rootHash != stored->rootHash ||
                from.signingPublicKey != expectedSigner)
                fail("key_transparency_checkpoint_mismatch");
            if (!verifyConsistency(decode(checkpoint.rootHash, kHashSize), checkpoint.treeSize,
                                   decode(stored->rootHash, kHashSize), stored->treeSize,
                                   toStrings(response.value(u"consistency_proof"))))
                fail("key_transparency_consistency_failed");
        }
    }
    return checkpoint;
}

} // namespace vesk
