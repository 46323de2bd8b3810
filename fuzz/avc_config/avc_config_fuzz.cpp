// The AVC decoder configuration check takes any bytes and never throws.
#include "desktop/video_editor/movie_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)vesk::video_editor::AvcConfigRequiresOriginal({data, size});
    return 0;
}
