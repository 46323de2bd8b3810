// A stored account identity record: every input ends in a key pair or the
// record's error, and a pair read writes a record that reads back to it.
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/primitives/ed25519.h"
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
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const Ed25519KeyPair identity = ChatE2EEV4Service::accountIdentityFromJson(parsed->toObject());
        const Ed25519KeyPair again =
            ChatE2EEV4Service::accountIdentityFromJson(ChatE2EEV4Service::accountIdentityJson(identity));
        if (again.publicKey() != identity.publicKey() || again.seed().view() != identity.seed().view()) {
            std::fprintf(stderr, "account identity fuzz: a record that does not read back to its pair\n");
            std::abort();
        }
    } catch (const FormatError&) {
    } catch (const ChatE2EEV4Exception&) {
    }
    return 0;
}
