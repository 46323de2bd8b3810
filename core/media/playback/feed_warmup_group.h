#pragma once

#include <QtGlobal>

namespace vesk {

// Which feed a preview warms up for.
enum class FeedWarmupGroup : quint8 { Home, Catalog };

} // namespace vesk
