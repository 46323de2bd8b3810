// The account identity record: the Ed25519 key pair every device of the
// account shares. Plain code, no waits: the fuzz target reads records here.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/secret_scratch.h"

namespace vesk {
namespace {

using crypto_detail::b64OfSecret;
using crypto_detail::WipedOnExit;

} // namespace

JsonObject ChatE2EEV4Service::accountIdentityJson(const Ed25519KeyPair& identity)
{
    return JsonObject{
        {QStringLiteral("private_key"), b64OfSecret(identity.seed())},
        {QStringLiteral("public_key"), b64(identity.publicKey())},
    };
}

Ed25519KeyPair ChatE2EEV4Service::accountIdentityFromJson(const JsonObject& record)
{
    QByteArray privateKey = e2ee::b64decode(record.value(u"private_key"));
    const WipedOnExit wiped{privateKey};
    const QByteArray publicKey = e2ee::b64decode(record.value(u"public_key"));
    if (privateKey.size() != Ed25519KeyPair::kSeedSize || publicKey.size() != Ed25519PublicKey::kKeySize) {
        throw ChatE2EEV4Exception(QStringLiteral("invalid_local_account_identity"));
    }
    return Ed25519KeyPair::fromSeed(privateKey);
}

} // namespace vesk
