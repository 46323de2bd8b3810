#pragma once

#include <array>
#include <cstdint>

namespace vesk::video_editor {

struct EditOptions;
struct VideoPicture;

// Everything the renderer needs to turn a decoded frame into an edited one:
// the output size, the crop window and placement in base-frame units, one
// colour matrix folding every tone option, and the detail parameters.
struct EditTransform {
    std::uint32_t width = 2;
    std::uint32_t height = 2;
    double displayWidth = 0;
    double displayHeight = 0;
    double baseWidth = 0;
    double baseHeight = 0;
    double cropX = 0;
    double cropY = 0;
    double cropWidth = 0;
    double cropHeight = 0;
    // Base-frame offset → display offset, stored (0,0), (1,0), (0,1), (1,1).
    std::array<double, 4> inverse{1, 0, 0, 1};
    double centerX = 0;
    double centerY = 0;
    // Rows for output blue, green, red: weights of input blue, green, red,
    // then the offset.
    std::array<double, 12> colour{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    double noiseReduction = 0;
    double sharpness = 0;
    double vignette = 0;
};

// Builds the transform of a source picture under the job's options. Every
// option is clamped to its range, so any finite value gives a usable
// transform; a missing or non-finite one takes its default. Thumbnail mode
// limits the long side to 240 and ignores the video-note size.
[[nodiscard]] EditTransform BuildEditTransform(const VideoPicture& picture, const EditOptions& options,
                                               bool thumbnailMode);

} // namespace vesk::video_editor
