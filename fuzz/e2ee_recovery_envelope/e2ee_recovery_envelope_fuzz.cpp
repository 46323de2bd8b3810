// A recovery envelope comes from the service, where anything may have changed
// it: every input ends in an opened identity or a FormatError, never a crash.
// The form read writes back to itself, and what opens is the fixed account.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "recovery envelope fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    // The reference's corpus: tests/core/crypto/reference/corpus.py.
    static const Ed25519KeyPair identity = Ed25519KeyPair::fromSeed(sha256("vesk fuzz identity"));
    static const QString publicKey = b64(identity.publicKey());
    static const ChatRecoverySecret secret(SecureBytes(sha256("vesk fuzz recovery")));
    constexpr qint64 kUser = 42;
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const ChatRecoveryEnvelope envelope = ChatRecoveryEnvelope::fromJson(parsed->toObject());
    QByteArray written;
    try {
        written = writeJson(envelope.toJson());
    } catch (const ArgumentError&) {
        // A number past the double range reads as infinity, which JSON
        // cannot carry: such an envelope must never be taken.
        bool refused = false;
        try {
            envelope.validate();
        } catch (const FormatError&) {
            refused = true;
        }
        check(refused, "an envelope that cannot be written passes validation");
        return 0;
    }
    check(writeJson(ChatRecoveryEnvelope::fromJson(envelope.toJson()).toJson()) == written,
          "an envelope that does not read back to itself");
    try {
        envelope.validate();
    } catch (const FormatError&) {
    }
    try {
        const Ed25519KeyPair opened = ChatRecoveryService::openEnvelopeNow(publicKey, envelope, secret, kUser);
        check(opened.publicKey() == identity.publicKey(), "an envelope that opens to another identity");
        check(opened.seed().view() == identity.seed().view(), "an envelope that opens to another seed");
    } catch (const FormatError&) {
    }
    return 0;
}
