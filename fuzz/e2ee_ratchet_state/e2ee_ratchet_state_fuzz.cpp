// A stored ratchet state comes back from the store, where anything may
// have damaged it: it reads or fails with the state's errors, and what
// reads and validates writes back to the same form and can be used.
#include "core/crypto/chat_double_ratchet.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    static SeededRandom random(11);
    static FakeClock clock(Instant::fromMicros(1717243200123456));
    static const ChatDoubleRatchet ratchet(random, clock);
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const ChatDoubleRatchetState state = ChatDoubleRatchetState::fromJson(parsed->toObject());
        const QByteArray stored = writeJson(state.toJson());
        fuzz::require(writeJson(ChatDoubleRatchetState::fromJson(state.toJson()).toJson()) == stored, "ratchet state",
                      "a stored form that does not read back to itself");
        ChatDoubleRatchet::validateState(state);
        if (state.hasSendingChain()) {
            const ChatRatchetEncryptResult sent = ratchet.encrypt("aad", "text", state);
            fuzz::require(sent.state.sendingMessageNumber() == state.sendingMessageNumber() + 1, "ratchet state",
                          "a message not counted");
        }
        fuzz::require(writeJson(state.toJson()) == stored, "ratchet state", "using a state changed it");
    } catch (const FormatError&) {
    } catch (const StateError&) {
    }
    return 0;
}
