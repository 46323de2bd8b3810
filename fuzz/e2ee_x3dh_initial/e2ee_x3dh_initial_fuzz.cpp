// An initial message arrives from another device: it opens a session or
// fails with the X3DH, bundle or ratchet errors, and the responder's key set
// is never changed; only the set handed back loses the one-time key used.
#include "core/crypto/chat_x3dh.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk;

X25519KeyPair x25519(const char* label)
{
    return X25519KeyPair::fromPrivateKey(sha256(label));
}

ChatPreKeys preKeys(std::initializer_list<std::pair<qint64, const char*>> keys)
{
    ChatPreKeys list;
    for (const auto& [id, label] : keys) {
        list.push_back(ChatPreKey{id, x25519(label)});
    }
    return list;
}

// The reference's fixed responder: pairwise_corpus.responder_key_set.
ChatDeviceKeyMaterial responder()
{
    return ChatDeviceKeyMaterial(ChatDeviceKeyMaterial::Fields{
        .deviceId = QStringLiteral("fuzz-responder-device"),
        .registrationId = 7,
        .accountIdentity = Ed25519KeyPair::fromSeed(sha256("vesk fuzz identity")),
        .identity = x25519("vesk fuzz x3dh identity"),
        .signing = Ed25519KeyPair::fromSeed(sha256("vesk fuzz x3dh signing")),
        .signedPreKeyId = 2,
        .signedPreKey = x25519("vesk fuzz x3dh prekey 2"),
        .signedPreKeyCreatedAt = Instant::fromSeconds(1717243200),
        .signedPreKeyExpiresAt = Instant::fromSeconds(1719835200),
        .signedPreKeySignature = SecureBytes(QByteArray(64, '\x01')),
        .oneTimePreKeys = preKeys({{10, "vesk fuzz x3dh one-time 10"}, {11, "vesk fuzz x3dh one-time 11"}}),
        .previousSignedPreKeys = preKeys({{1, "vesk fuzz x3dh prekey 1"}}),
        .retiredOneTimePreKeys = preKeys({{5, "vesk fuzz x3dh one-time 5"}}),
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SeededRandom random(13);
    static FakeClock clock(Instant::fromMicros(1717243200123456 + 86400000000LL));
    static const ChatX3dh x3dh(random, clock);
    static const ChatDeviceKeyMaterial own = responder();
    static const QByteArray stored = writeJson(own.toJson());
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    try {
        const ChatX3dhInitialMessage message = ChatX3dhInitialMessage::fromJson(parsed->toObject());
        const ChatX3dhAcceptance acceptance = x3dh.accept(message, own, 42);
        ChatDoubleRatchet::validateState(acceptance.state);
        const size_t spent = message.targetOneTimePreKeyId ? 1 : 0;
        const size_t left = acceptance.material.oneTimePreKeys().size() + acceptance.material.retiredOneTimePreKeys().size();
        fuzz::require(left + spent == own.oneTimePreKeys().size() + own.retiredOneTimePreKeys().size(), "x3dh initial",
                      "the set handed back did not lose exactly the key used");
    } catch (const FormatError&) {
    } catch (const StateError&) {
    }
    fuzz::require(writeJson(own.toJson()) == stored, "x3dh initial", "the responder's key set changed");
    return 0;
}
