// A received group message body, whatever it holds: its header is rebuilt
// and bound to the expected group, sender, message and type, its
// distribution (and any "distribution" beside it) is checked against the
// header, and it opens on the fixed session or a new one, or fails with one
// of the receiver's or the engine's codes, a format error or the pairwise
// cipher's refusal. The device's key set and the session never change, and
// a new session's key set is handed back, not kept.
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_group_message_opening.h"
#include "core/crypto/chat_group_sender_key.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "fuzz/e2ee_fuzz_check.h"
#include "fuzz/e2ee_fuzz_device.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk;

const QSet<QString>& receiverCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("group_e2ee_v5_binding_mismatch"),       QStringLiteral("invalid_group_sender_signature"),
        QStringLiteral("group_message_not_routed_to_this_device"), QStringLiteral("ratchet_session_not_found"),
        QStringLiteral("group_distribution_sender_mismatch"),  QStringLiteral("own_account_identity_mismatch"),
        QStringLiteral("group_sender_signing_key_mismatch")};
    return codes;
}

const QSet<QString>& engineCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("invalid_group_message_header"), QStringLiteral("group_distribution_binding_mismatch"),
        QStringLiteral("invalid_group_chain_key"), QStringLiteral("invalid_group_ciphertext"),
        QStringLiteral("group_message_authentication_failed")};
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SeededRandom random(29);
    static FakeClock clock(Instant::fromMicros(1717243200123456 + 86400000000LL));
    static const ChatDeviceKeyMaterial own = fuzz::device();
    static const QByteArray ownStored = writeJson(own.toJson());
    static const std::optional<ChatDoubleRatchetState> held = fuzz::session();
    static const QByteArray heldStored = writeJson(held->toJson());
    static const std::optional<QString> signingRecord =
        QStringLiteral("zzLeW_FDtondOpl-VUznGIJwT_iUW3EGzQYIXGedN5E");
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const JsonObject body = parsed->toObject();
    const JsonObject bundle = body.value(u"e2ee_bundle").isObject() ? body.value(u"e2ee_bundle").toObject() : JsonObject();
    try {
        const JsonObject header = chat_group_message::header(bundle);
        if (body.value(u"distribution").isObject()) {
            try {
                const SecureBytes key = ChatGroupSenderKey::validateDistribution(body.value(u"distribution").toObject(), header);
                fuzz::require(key.size() == 32, "group message", "a chain key that is not 32 bytes");
            } catch (const ChatGroupSenderKeyException& error) {
                fuzz::require(engineCodes().contains(error.code()), "group message", "a code the engine does not give");
            }
        }
        chat_group_message::requireBinding(header, QStringLiteral("fuzz-group"), 41, QStringLiteral("fuzz-message"),
                                           QStringLiteral("text"));
        static_cast<void>(chat_group_message::signatureOf(bundle));
        const ChatGroupMessageRoute route = chat_group_message::route(bundle, 42, own.deviceId());
        const bool known = route.envelope.sessionId == held->sessionId();
        ChatGroupMessageOpened opened = chat_group_message::open(
            route, bundle, header, body.value(u"ciphertext").toString(), body.value(u"iv").toString(),
            known ? held : std::nullopt, signingRecord, own, 42, 41, random, clock);
        fuzz::require(known != opened.accepted.has_value(), "group message", "a held session was opened again");
        if (opened.accepted) {
            opened.accepted->material.destroy();
        }
    } catch (const ChatE2EEV4Exception& error) {
        fuzz::require(receiverCodes().contains(error.code()), "group message", "a code the receiver does not give");
    } catch (const ChatGroupSenderKeyException& error) {
        fuzz::require(engineCodes().contains(error.code()), "group message", "a code the engine does not give");
    } catch (const FormatError&) {
    } catch (const StateError&) {
    } catch (const AeadAuthenticationError&) {
    }
    fuzz::require(writeJson(own.toJson()) == ownStored, "group message", "the device's key set changed");
    fuzz::require(writeJson(held->toJson()) == heldStored, "group message", "the held session changed");
    return 0;
}
