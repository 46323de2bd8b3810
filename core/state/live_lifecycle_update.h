#pragma once

#include "core/models/live_stream_item.h"

#include <optional>

namespace vesk {

enum class LiveLifecycleDisposition { updated, ignored, transientFailure, remoteGone };

// What a refresh of one live stream found: the stream only when updated.
struct LiveLifecycleUpdate {
    LiveLifecycleDisposition disposition = LiveLifecycleDisposition::ignored;
    std::optional<LiveStreamItem> stream{};
};

} // namespace vesk
