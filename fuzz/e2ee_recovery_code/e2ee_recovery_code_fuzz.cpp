// A recovery code as the user types it: every text ends in a secret or a
// FormatError, and a secret's own code parses back to it.
#include "core/crypto/chat_recovery_service.h"
#include "core/util/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const QString typed = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const ChatRecoverySecret secret = ChatRecoveryService::parseSecret(typed);
        const SecureBytes bytes = secret.bytes();
        const QString code = secret.formatted();
        if (code.size() != 65 || ChatRecoveryService::parseSecret(code).bytes().view() != bytes.view()) {
            std::fprintf(stderr, "recovery code fuzz: a code that does not parse back to its secret\n");
            std::abort();
        }
    } catch (const FormatError&) {
    }
    return 0;
}
