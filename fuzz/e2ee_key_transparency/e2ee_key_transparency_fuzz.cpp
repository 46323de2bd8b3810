// A proof response and the stored checkpoint it is checked against, with
// what the caller expects of the peer: every input ends in a verified
// checkpoint or a key transparency code, never another failure, and a
// verified checkpoint never belongs to a smaller tree than the stored one.
#include "core/crypto/chat_key_transparency.h"
#include "core/json/json_parser.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    // The test release key of tests/core/crypto/keys, which signed the corpus.
    static const ChatKeyTransparencyVerifier verifier(QStringLiteral("3I6MoZki6fM6wJuiFA2oDw8npBeJmyy3o8o_h9Cz_Sk"));
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const JsonObject& input = parsed->toObject();
    std::optional<ChatKeyTransparencyCheckpoint> stored;
    if (input.value(u"stored").isObject()) {
        stored = ChatKeyTransparencyCheckpoint::fromJson(input.value(u"stored").toObject());
    }
    try {
        const ChatKeyTransparencyCheckpoint verified =
            verifier.verify(input.value(u"fingerprint").toString(), input.value(u"public_key").toString(),
                            input.value(u"user_id").toInt(), stored, input.value(u"response").toObject());
        fuzz::require(!stored || verified.treeSize >= stored->treeSize, "key transparency",
                      "a verified checkpoint of a smaller tree");
        const ChatKeyTransparencyCheckpoint again = ChatKeyTransparencyCheckpoint::fromJson(verified.toJson());
        fuzz::require(again.toJson() == verified.toJson(), "key transparency",
                      "a verified checkpoint that does not read back");
    } catch (const ChatKeyTransparencyException& error) {
        fuzz::require(error.code().contains(QStringLiteral("key_transparency")), "key transparency",
                      "a failure without its code");
    }
    return 0;
}
