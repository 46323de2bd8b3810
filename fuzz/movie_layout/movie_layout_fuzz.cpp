// Feeds each input as a whole file to the MP4 structure reader and checks
// what it promises: at most 64 tracks, first samples inside the file.
#include "desktop/video_editor/movie_layout.h"
#include "fuzz/e2ee_fuzz_check.h"

namespace {

void check(bool ok, const char* what)
{
    vesk::fuzz::require(ok, "movie layout", what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk::video_editor;
    MovieLayout layout;
    std::string error;
    const bool ok = ReadMovieLayout(MemoryByteSource({data, size}), layout, error);
    check(ok || !error.empty(), "a failure without a text");
    check(layout.tracks.size() <= 64, "more than 64 tracks");
    if (ok) {
        for (const MovieTrack& track : layout.tracks) {
            check(track.handler == FourCc("vide") || track.handler == FourCc("soun"), "a track of another kind");
            check(track.handler == FourCc("vide") || !track.original_required, "a sound track marked");
            if (track.has_samples) {
                check(track.first_sample_size >= 1 && track.first_sample_size <= 16u * 1024 * 1024,
                      "a first sample size out of range");
                check(track.first_sample_offset <= size && track.first_sample_size <= size - track.first_sample_offset,
                      "a first sample outside the file");
            }
        }
    }
    // The sample description check takes any bytes.
    (void)DescriptionRequiresOriginal({data, size});
    return 0;
}
