// A device listing, whatever it holds: every record reads without throwing,
// and the listing keeps exactly the non-empty objects, in order.
#include "core/crypto/chat_e2ee_v4_direct_message.h"
#include "core/json/json_parser.h"
#include "fuzz/e2ee_fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const std::optional<JsonValue> parsed =
        tryParseJson(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!parsed) {
        return 0;
    }
    const QList<ChatE2EEV4DeviceInfo> listed = ChatE2EEV4DeviceInfo::listFromJson(*parsed);
    qsizetype expected = 0;
    if (parsed->isArray()) {
        for (const JsonValue& element : parsed->toArray()) {
            if (element.isObject() && !element.toObject().isEmpty()) {
                const ChatE2EEV4DeviceInfo record = ChatE2EEV4DeviceInfo::fromJson(element.toObject());
                fuzz::require(expected < listed.size() && listed[expected].id == record.id, "device list",
                              "the listing lost or reordered a device");
                const JsonValue& current = element.toObject().value(u"is_current");
                fuzz::require(record.isCurrent == (current.isBool() && current.toBool()), "device list",
                              "is_current read as true from something other than true");
                ++expected;
            }
        }
    } else if (parsed->isObject()) {
        static_cast<void>(ChatE2EEV4DeviceInfo::fromJson(parsed->toObject()));
    }
    fuzz::require(listed.size() == expected, "device list", "the listing kept something that is no device");
    return 0;
}
