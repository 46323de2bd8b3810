#include "core/state/feeds/post_image_disk.h"

namespace vesk {

PostImageDisk::~PostImageDisk() = default;

} // namespace vesk
