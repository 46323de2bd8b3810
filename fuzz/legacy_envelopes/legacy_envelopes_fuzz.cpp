// Messages and call signals of the older scheme come from other accounts:
// the readers take any JSON, never crash and answer a value or nothing.
// Input: {"message": ..., "sender_key": ..., "call_id": ..., "signal_type": ...};
// the sender key is part of the input so that signed items reach the
// unwrap and the ciphertext.
#include "core/crypto/chat_crypto_service.h"
#include "core/json/json_parser.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

// The reader's identity, fixed so the corpus can be made for it. A fuzzing
// key only: it protects nothing.
const char kIdentity[] = R"({"kty":"EC","crv":"P-256","x":"L7vV_RBXOSn3jWYFV80mTRqot2dicNfLFggw35sSycc",)"
                         R"("y":"SqaW3H4NdoyqBNaeuyPo-6dDZGnolrjTD1frRBSzdnA",)"
                         R"("d":"LK2CGE8KoDtk7P9iieNi8o--F6x2WRNurt0_vJswSQ8","ext":true,"key_ops":["deriveBits"]})";

struct Reader {
    vesk::InMemorySecureStore store;
    vesk::FakeClock clock{vesk::Instant::fromSeconds(1'800'000'000)};
    vesk::FakeTimerSource timers{clock};
    vesk::SeededRandom random{1};
    vesk::ChatCryptoRuntime runtime;
    vesk::ChatCryptoService service{{store, clock, timers, random, runtime,
                                     []() -> QCoro::Task<QString> { co_return QStringLiteral("/nonexistent"); },
                                     QCoreApplication::applicationPid()}};

    Reader()
    {
        vesk::blockingWait(store.write(QStringLiteral("vesk_dm_identity_v2:u-1"), QString::fromLatin1(kIdentity)));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    static int argc = 1;
    static char name[] = "fuzz_legacy_envelopes";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    static Reader reader;
    const std::optional<JsonValue> parsed
        = tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const JsonObject input = parsed->toObject();
    const JsonObject message = ChatCryptoService::asMap(input.value(u"message"));
    const JsonObject senderKey = ChatCryptoService::asMap(input.value(u"sender_key"));
    const QString own = QStringLiteral("u-1");
    const QString peer = QStringLiteral("u-2");
    (void)blockingWait(reader.service.decryptText(QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("text"),
                                                  own, peer, senderKey, message, own));
    (void)blockingWait(reader.service.decryptText(QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("text"),
                                                  peer, own, senderKey, message, own));
    (void)blockingWait(reader.service.decryptGroupText(QStringLiteral("m-1"), QStringLiteral("g-1"),
                                                       QStringLiteral("text"), peer, senderKey, message, own));
    (void)blockingWait(reader.service.decryptCallSignal(input.value(u"call_id").toString(), message, senderKey,
                                                        input.value(u"signal_type").toString(), own));
    return 0;
}
