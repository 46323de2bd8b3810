#include "tests/core/crypto/key_transparency_support.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/canonical_json.h"
#include "core/crypto/chat_key_transparency.h"
#include "core/crypto/primitives/ed25519.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <QFile>

#include <stdexcept>

namespace vesk::test {

const JsonObject& referenceTransparencyLog()
{
    static const JsonObject log = askCryptoReference(
        JsonObject{{QStringLiteral("op"), QStringLiteral("transparency_log")}, {QStringLiteral("size"), 64}});
    return log;
}

Ed25519KeyPair testReleaseKeyPair()
{
    QFile file(qEnvironmentVariable("VESK_SOURCE_DIR") + QStringLiteral("/tests/core/crypto/keys/kt_release_seed.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the test release seed");
    return Ed25519KeyPair::fromSeed(QByteArray::fromHex(file.readAll().trimmed()));
}

QString testReleaseKey()
{
    return b64(testReleaseKeyPair().publicKey());
}

JsonObject signedAsIs(const JsonObject& checkpoint, const Ed25519KeyPair& signer)
{
    ChatKeyTransparencyCheckpoint record = ChatKeyTransparencyCheckpoint::fromJson(checkpoint);
    record.signingPublicKey = b64(signer.publicKey());
    record.signature = b64(signer.sign(canonicalJsonUtf8(JsonValue(record.signedPayload()))));
    return record.toJson();
}

JsonObject resignedCheckpoint(const JsonObject& checkpoint, const Ed25519KeyPair& signer)
{
    JsonObject keyed = checkpoint;
    keyed.insert(QStringLiteral("signing_key_id"), ChatKeyTransparencyVerifier::publicKeyId(b64(signer.publicKey())));
    return signedAsIs(keyed, signer);
}

JsonObject referenceCheckpoint(qint64 size)
{
    return referenceTransparencyLog().value(u"trees").toArray().at(size - 1).toObject().value(u"checkpoint").toObject();
}

JsonObject referenceResponse(qint64 size, qint64 index, qint64 fromSize)
{
    const JsonObject& log = referenceTransparencyLog();
    const JsonObject tree = log.value(u"trees").toArray().at(size - 1).toObject();
    JsonObject response{
        {QStringLiteral("leaf"), log.value(u"leaves").toArray().at(index)},
        {QStringLiteral("leaf_index"), index},
        {QStringLiteral("leaf_hash"), log.value(u"leaf_hashes").toArray().at(index)},
        {QStringLiteral("checkpoint"), tree.value(u"checkpoint")},
        {QStringLiteral("inclusion_proof"), tree.value(u"inclusion").toArray().at(index)},
    };
    if (fromSize > 0 && fromSize < size) {
        response.insert(QStringLiteral("from_checkpoint"), referenceCheckpoint(fromSize));
        response.insert(QStringLiteral("consistency_proof"), tree.value(u"consistency").toArray().at(fromSize - 1));
    }
    return response;
}

} // namespace vesk::test
