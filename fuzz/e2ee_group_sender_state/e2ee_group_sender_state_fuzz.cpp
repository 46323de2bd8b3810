// A stored group chain comes back from the store, where anything may have
// damaged it: it reads or fails with one of the engine's codes, and what
// reads writes back to the same form and encrypts without changing.
#include "core/crypto/chat_group_sender_key.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    static SeededRandom random(23);
    static FakeClock clock(Instant::fromMicros(1717243200123456));
    static const ChatGroupSenderKey engine(random, clock);
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const ChatGroupSenderKeyState state = ChatGroupSenderKeyState::fromJson(parsed->toObject());
        const QByteArray stored = writeJson(state.toJson());
        fuzz::require(writeJson(ChatGroupSenderKeyState::fromJson(state.toJson()).toJson()) == stored,
                      "group sender state", "a stored form that does not read back to itself");
        // The sender encrypts only with a chain it does not have to rotate.
        if (engine.mustRotate(state, state.rosterHash())) {
            return 0;
        }
        const ChatGroupSenderEncryption sent =
            engine.encrypt(QStringLiteral("fuzz-message"), QStringLiteral("text"), "text", 41, state);
        fuzz::require(sent.nextState.iteration() == state.iteration() + 1, "group sender state",
                      "a message not counted");
        fuzz::require(ChatGroupSenderKey::decrypt(sent.ciphertext, sent.distributionChainKey, sent.header, sent.iv)
                              .view() == QByteArrayView("text"),
                      "group sender state", "a message that does not open under its own chain key");
        fuzz::require(writeJson(state.toJson()) == stored, "group sender state", "encrypting changed the state");
    } catch (const ChatGroupSenderKeyException& error) {
        fuzz::require(error.code() == u"invalid_group_sender_state" || error.code() == u"invalid_group_message"
                          || error.code() == u"invalid_group_message_header"
                          || error.code() == u"invalid_group_chain_key",
                      "group sender state", "a code the stored form does not give");
    }
    return 0;
}
