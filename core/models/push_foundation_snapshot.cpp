#include "core/models/push_foundation_snapshot.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

PushSubscriptionItem PushSubscriptionItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.deviceLabel = str(j[u"device_label"]);
    f.isActive = readBool(j[u"is_active"], true);
    f.lastSeenAt = date(j[u"last_seen_at"]);
    return PushSubscriptionItem(std::move(f));
}

PushFoundationSnapshot PushFoundationSnapshot::fromJson(const JsonObject& j)
{
    Fields f;
    f.enabled = readBool(j[u"enabled"], false);
    f.nativeEnabled = readBool(j[u"native_enabled"], false);
    for (const JsonObject& row : list(first(j, {u"results", u"subscriptions"}))) {
        f.subscriptions.push_back(PushSubscriptionItem::fromJson(row));
    }
    for (const JsonObject& row : list(j[u"native_devices"])) {
        f.nativeDevices.push_back(NativePushDeviceItem::fromJson(row));
    }
    return PushFoundationSnapshot(std::move(f));
}

} // namespace vesk
