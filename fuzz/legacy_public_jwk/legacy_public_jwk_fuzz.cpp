// A peer's public key arrives as JSON: it is normalised or refused with a
// format error, never a crash; an accepted key's fingerprint is 64 hex
// digits, equal for the key and its normalised form, and it makes a key.
#include "core/crypto/chat_legacy_public_jwk.h"
#include "core/crypto/primitives/p256.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed) {
        return 0;
    }
    const JsonObject reference = legacy_jwk::asMap(*parsed);
    const QString fingerprint = legacy_jwk::keyFingerprint(reference);
    const JsonObject jwk = legacy_jwk::extractPublicJwk(reference);
    try {
        const JsonObject normal = legacy_jwk::normalizePublicJwk(jwk);
        const QString own = legacy_jwk::publicFingerprint(jwk);
        if (own.size() != 64 || legacy_jwk::publicFingerprint(normal) != own
            || (!fingerprint.isEmpty() && fingerprint != own)) {
            std::fprintf(stderr, "jwk fuzz: fingerprints disagree\n");
            std::abort();
        }
        static_cast<void>(legacy_jwk::publicFromJwk(jwk));
    } catch (const FormatError&) {
        if (!fingerprint.isEmpty()) {
            std::fprintf(stderr, "jwk fuzz: a refused key has a fingerprint\n");
            std::abort();
        }
    }
    return 0;
}
