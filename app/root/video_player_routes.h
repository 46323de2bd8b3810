#pragma once

#include "features/video/video_player_page_state.h"

namespace vesk {

// The routes the video player page opens, until their screens exist: the
// root's placeholders "VeskChannelScreen" (with the vesk) and
// "ContentReportSheet" (a sheet with the reported content's kind, id and
// excerpt).
[[nodiscard]] VideoPlayerRoutes appVideoPlayerRoutes();

} // namespace vesk
