// The editor's picture arithmetic written out one pixel at a time, as the
// plain loop: the reference that the renderer must match byte for byte,
// and the baseline the benchmark times.
#pragma once

#include <array>

namespace vesk::video_editor {
struct EditTransform;
struct VideoFrame;
struct VideoPicture;
} // namespace vesk::video_editor

namespace vesk::test {

[[nodiscard]] std::array<double, 3> plainSampleBilinear(const video_editor::VideoFrame& frame, double x, double y);

void plainRenderFrame(const video_editor::EditTransform& transform, const video_editor::VideoFrame& decoded,
                      const video_editor::VideoPicture& picture, video_editor::VideoFrame& output);

} // namespace vesk::test
