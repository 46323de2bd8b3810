#include "core/models/live_media_health.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

LiveMediaHealth LiveMediaHealth::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    Fields f;
    f.pathState = str(j[u"path_state"], QStringLiteral("unknown"));
    f.lastCheckedAt = optionalDate(j[u"last_checked_at"]);
    f.stateChangedAt = optionalDate(j[u"state_changed_at"]);
    f.firstReadyAt = optionalDate(j[u"first_ready_at"]);
    f.lastReadyAt = optionalDate(j[u"last_ready_at"]);
    f.missingSince = optionalDate(j[u"missing_since"]);
    f.controlUnavailableSince = optionalDate(j[u"control_unavailable_since"]);
    f.pathReadyAt = optionalDate(j[u"path_ready_at"]);
    f.bytesReceived = readInt(j[u"bytes_received"], 0);
    f.bytesSent = readInt(j[u"bytes_sent"], 0);
    f.trackCount = readInt(j[u"track_count"], 0);
    f.videoWidth = readInt(j[u"video_width"], 0);
    f.videoHeight = readInt(j[u"video_height"], 0);
    return LiveMediaHealth(std::move(f));
}

} // namespace vesk
