// A device bundle comes from the service: it verifies or fails with one of
// the bundle's errors, whether or not a fresh pre-key is required, and a
// bundle that verifies with a fresh pre-key verifies without that demand.
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/json/json_parser.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    static FakeClock clock(Instant::fromMicros(1717243200123456 + 86400000000LL));
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed || !parsed->isObject()) {
        return 0;
    }
    const JsonObject& device = parsed->toObject();
    const QString accountKey = device.value(u"account_identity_public_key").toString();
    bool freshPassed = false;
    try {
        static_cast<void>(ChatRemoteDeviceBundle::verified(accountKey, device, 42, clock, true));
        freshPassed = true;
    } catch (const FormatError&) {
    }
    try {
        static_cast<void>(ChatRemoteDeviceBundle::verified(accountKey, device, 42, clock, false));
    } catch (const FormatError&) {
        if (freshPassed) {
            std::fprintf(stderr, "remote bundle fuzz: refused only when an expired pre-key is allowed\n");
            std::abort();
        }
    }
    return 0;
}
