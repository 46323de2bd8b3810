// A ratchet envelope arrives from another device: whatever it holds ends in
// a plaintext or one of the ratchet's errors (or the cipher's), and the
// state it was opened against never changes.
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/crypto/primitives/x25519.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    // The reference's corpus: tests/core/crypto/reference/pairwise_corpus.py.
    static SeededRandom random(7);
    static FakeClock clock(Instant::fromMicros(1717243200123456));
    static const ChatDoubleRatchet ratchet(random, clock);
    static const ChatDoubleRatchetState responder = ratchet.initializeResponder(
        QStringLiteral("fuzz-responder"), X25519KeyPair::fromPrivateKey(sha256("vesk fuzz ratchet prekey")),
        QStringLiteral("fuzz-initiator"), QStringLiteral("fuzz-session"), SecureBytes(sha256("vesk fuzz ratchet secret")));
    static const QByteArray stored = writeJson(responder.toJson());

    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const ChatRatchetEnvelope envelope = ChatRatchetEnvelope::fromJson(parsed->toObject());
        envelope.validate();
        fuzz::require(ChatRatchetEnvelope::fromJson(envelope.toJson()).toJson() == envelope.toJson(), "ratchet envelope",
                      "an envelope that does not read back to itself");
        const ChatRatchetDecryptResult opened = ratchet.decrypt("vesk fuzz aad", envelope, responder);
        ChatDoubleRatchet::validateState(opened.state);
        fuzz::require(opened.plaintext.size() == envelope.ciphertext.size(), "ratchet envelope",
                      "a plaintext of another length");
    } catch (const FormatError&) {
    } catch (const StateError&) {
    } catch (const AeadAuthenticationError&) {
    }
    fuzz::require(writeJson(responder.toJson()) == stored, "ratchet envelope", "the fixed state changed");
    return 0;
}
