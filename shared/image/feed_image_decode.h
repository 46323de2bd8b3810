#pragma once

#include "core/media/image_decode_budget.h"
#include "core/media/state/feed_image_warmup.h"

#include <QSizeF>

namespace vesk {

class AppImageProvider;

// The decode context a view hands to warmFeedImage: the warmed file is
// decoded at the budget of the view's box (its size read from the file's
// header) and kept by the engine's image provider, for as long as `owner`
// lives. The provider must be the engine's (the engine owns it).
[[nodiscard]] FeedImageDecodeContext appImageDecodeContext(QObject* owner, AppImageProvider& provider, QSizeF box,
                                                           ImageFit fit, double devicePixelRatio);

// The decode size warm-up uses for a picture of `pixelSize` in `box`;
// empty: full size.
[[nodiscard]] QSize feedImageDecodeSize(QSize pixelSize, QSizeF box, ImageFit fit, double devicePixelRatio);

} // namespace vesk
