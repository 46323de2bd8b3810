#include "core/crypto/chat_e2ee_v4_direct_message.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"

namespace vesk {

ChatE2EEV4DeviceInfo ChatE2EEV4DeviceInfo::fromJson(const JsonObject& json)
{
    const JsonValue& current = json.value(u"is_current");
    return ChatE2EEV4DeviceInfo{
        .id = fieldText(json.value(u"id")),
        .deviceLabel = fieldText(json.value(u"device_label")),
        .platform = fieldText(json.value(u"platform")),
        .isCurrent = current.isBool() && current.toBool(),
        .lastSeenAt = e2ee::date(json.value(u"last_seen_at")),
        .revokedAt = e2ee::date(json.value(u"revoked_at")),
    };
}

QList<ChatE2EEV4DeviceInfo> ChatE2EEV4DeviceInfo::listFromJson(const JsonValue& devices)
{
    QList<ChatE2EEV4DeviceInfo> list;
    if (!devices.isArray()) {
        return list;
    }
    for (const JsonValue& device : devices.toArray()) {
        if (device.isObject() && !device.toObject().isEmpty()) {
            list.append(fromJson(device.toObject()));
        }
    }
    return list;
}

} // namespace vesk
