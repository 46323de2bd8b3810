// A sealed cloud draft comes from the service: every input ends in a draft
// or one of the draft's errors, never a crash; what opens seals again and
// opens to the same draft.
#include "core/crypto/chat_cloud_draft.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/json/json_parser.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    // The reference's corpus: tests/core/crypto/reference/corpus.py.
    static const Ed25519KeyPair identity = Ed25519KeyPair::fromSeed(sha256("vesk fuzz identity"));
    constexpr qint64 kUser = 42;
    const QString conversation = QStringLiteral("c-1");
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const JsonObject draft = ChatCloudDraft::open(parsed->toObject(), conversation, kUser, identity);
        SeededRandom random(size);
        const JsonObject again = ChatCloudDraft::open(ChatCloudDraft::seal(draft, conversation, kUser, identity, random),
                                                      conversation, kUser, identity);
        if (!(again == draft)) {
            std::fprintf(stderr, "cloud draft fuzz: a draft that does not seal and open to itself\n");
            std::abort();
        }
    } catch (const VeskError&) {
        // FormatError, ArgumentError, the cipher's authentication error and
        // the service's codes: the draft's own failures.
    }
    return 0;
}
