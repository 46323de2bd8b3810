// Pictures, frames and options for the picture-side tests.
#pragma once

#include "desktop/video_editor/edit_options.h"
#include "desktop/video_editor/video_frame.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace vesk::test {

[[nodiscard]] video_editor::VideoPicture picture(std::uint32_t width, std::uint32_t height,
                                                 std::uint32_t rotation = 0, std::uint32_t aspectNumerator = 1,
                                                 std::uint32_t aspectDenominator = 1);

[[nodiscard]] video_editor::EditOptions options(std::initializer_list<std::pair<std::string, double>> values);

// Every byte from a fixed-seed generator, the fourth byte included.
[[nodiscard]] video_editor::VideoFrame noiseFrame(std::uint32_t width, std::uint32_t height, std::uint32_t seed);

// One colour everywhere, fourth byte 255.
[[nodiscard]] video_editor::VideoFrame uniformFrame(std::uint32_t width, std::uint32_t height, std::uint8_t blue,
                                                    std::uint8_t green, std::uint8_t red);

// Largest difference between two frames' colour bytes (the fourth byte
// left out); −1 when their sizes differ.
[[nodiscard]] int largestColourDifference(const video_editor::VideoFrame& a, const video_editor::VideoFrame& b);

} // namespace vesk::test
