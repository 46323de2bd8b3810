#pragma once

#include "core/json/json_value.h"

namespace vesk::sandbox {

struct SandboxHosts;

// The demo content in the service's JSON shapes: users, vesks with avatars
// and covers, posts with photos, an album and link previews, clips with MP4
// and HLS playback, stories and comments, all in Russian. Images live on the
// media host, clips on the CDN host.
[[nodiscard]] JsonObject seedDemoContent(const SandboxHosts& hosts, qint64 now);

} // namespace vesk::sandbox
