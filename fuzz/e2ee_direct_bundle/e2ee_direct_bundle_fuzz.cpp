// A received direct message bundle, whatever it holds: it opens on the fixed
// session or a new one, or fails with one of the receiver's codes, a format
// error or the cipher's refusal; the device's key set and the session are
// never changed, and a new session's key set is handed back, not kept.
#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_direct_message_opening.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/sha256.h"
#include "fuzz/e2ee_fuzz_check.h"
#include "fuzz/e2ee_fuzz_device.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

using namespace vesk;
using fuzz::device;
using fuzz::session;

const QSet<QString>& receiverCodes()
{
    static const QSet<QString> codes{
        QStringLiteral("unsupported_e2ee_message"), QStringLiteral("message_not_routed_to_this_device"),
        QStringLiteral("ratchet_session_not_found"), QStringLiteral("invalid_e2ee_sender_signature")};
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SeededRandom random(17);
    static FakeClock clock(Instant::fromMicros(1717243200123456 + 86400000000LL));
    static const ChatDeviceKeyMaterial own = device();
    static const QByteArray ownStored = writeJson(own.toJson());
    static const std::optional<ChatDoubleRatchetState> held = session();
    static const QByteArray heldStored = writeJson(held->toJson());
    static const std::optional<QString> signingRecord =
        QStringLiteral("zzLeW_FDtondOpl-VUznGIJwT_iUW3EGzQYIXGedN5E");
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const JsonObject bundle = parsed->toObject();
    const ChatDirectMessageRow row{
        .clientMessageId = QStringLiteral("fuzz-message"),
        .messageType = QStringLiteral("text"),
        .recipientUserId = 42,
        .senderUserId = 41,
        .threadId = QStringLiteral("fuzz-thread"),
        .ownMessage = false,
        .ownUserId = 42,
    };
    try {
        chat_direct_message::requireSupported(bundle);
        const ChatDirectMessageRoute route = chat_direct_message::route(bundle, own.deviceId(), false);
        const bool known = route.envelope.sessionId == held->sessionId();
        ChatDirectMessageOpened opened =
            chat_direct_message::open(route, bundle, known ? held : std::nullopt, signingRecord, own, row, random, clock);
        fuzz::require(known != opened.accepted.has_value(), "direct bundle", "a held session was opened again");
        if (opened.accepted) {
            opened.accepted->material.destroy();
        }
    } catch (const ChatE2EEV4Exception& error) {
        fuzz::require(receiverCodes().contains(error.code()), "direct bundle", "a code the receiver does not give");
    } catch (const FormatError&) {
    } catch (const StateError&) {
    } catch (const AeadAuthenticationError&) {
    }
    fuzz::require(writeJson(own.toJson()) == ownStored, "direct bundle", "the device's key set changed");
    fuzz::require(writeJson(held->toJson()) == heldStored, "direct bundle", "the held session changed");
    return 0;
}
