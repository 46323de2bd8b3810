#include "tests/desktop/video_editor/render_fixtures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

namespace vesk::test {

using video_editor::VideoFrame;

video_editor::VideoPicture picture(std::uint32_t width, std::uint32_t height, std::uint32_t rotation,
                                   std::uint32_t aspectNumerator, std::uint32_t aspectDenominator)
{
    video_editor::VideoPicture p;
    p.width = width;
    p.height = height;
    p.rotation = rotation;
    p.pixel_aspect_numerator = aspectNumerator;
    p.pixel_aspect_denominator = aspectDenominator;
    p.stride = static_cast<std::int32_t>(width * 4);
    return p;
}

video_editor::EditOptions options(std::initializer_list<std::pair<std::string, double>> values)
{
    video_editor::EditOptions o;
    for (const auto& [key, value] : values) {
        o.values[key] = value;
    }
    return o;
}

VideoFrame noiseFrame(std::uint32_t width, std::uint32_t height, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bytes.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
        const std::uint32_t word = generator();
        std::memcpy(&frame.bytes[i], &word, 4);
    }
    return frame;
}

VideoFrame uniformFrame(std::uint32_t width, std::uint32_t height, std::uint8_t blue, std::uint8_t green,
                        std::uint8_t red)
{
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.bytes.resize(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
        frame.bytes[i] = blue;
        frame.bytes[i + 1] = green;
        frame.bytes[i + 2] = red;
        frame.bytes[i + 3] = 255;
    }
    return frame;
}

int largestColourDifference(const VideoFrame& a, const VideoFrame& b)
{
    if (a.width != b.width || a.height != b.height || a.bytes.size() != b.bytes.size()) {
        return -1;
    }
    int largest = 0;
    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
        if (i % 4 != 3) {
            largest = std::max(largest, std::abs(int{a.bytes[i]} - int{b.bytes[i]}));
        }
    }
    return largest;
}

} // namespace vesk::test
