#include "core/models/native_push_device_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

NativePushDeviceItem NativePushDeviceItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.platform = str(j[u"platform"]);
    f.deviceLabel = str(j[u"device_label"]);
    f.appVersion = str(j[u"app_version"]);
    f.isActive = readBool(j[u"is_active"], true);
    f.lastSeenAt = date(j[u"last_seen_at"]);
    return NativePushDeviceItem(std::move(f));
}

} // namespace vesk
