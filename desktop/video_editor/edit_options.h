#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesk::video_editor {

// The numeric option keys a caller may give, in the order they are checked.
inline constexpr std::array<const char*, 32> kNumericOptionKeys{
    "startMs",         "endMs",        "volume",       "speed",      "aspectRatio", "zoom",
    "offsetX",         "offsetY",      "cropLeft",     "cropTop",    "cropRight",   "cropBottom",
    "rotationDegrees", "rotationQuarterTurns", "perspectiveX", "perspectiveY", "exposure", "brilliance",
    "highlights",      "shadows",      "brightness",   "blackPoint", "contrast",    "saturation",
    "vibrance",        "warmth",       "tint",         "sharpness",  "definition",  "noiseReduction",
    "vignette",        "chatVideoProfile"};

// The boolean option keys, absent meaning false.
inline constexpr std::array<const char*, 4> kFlagOptionKeys{"mute", "flipX", "flipY", "videoNote"};

// The edit options of one job: the numeric options by name (integers
// already stored as doubles) and the four flags. Keys nobody reads are
// kept and ignored.
struct EditOptions {
    std::map<std::string, double, std::less<>> values;
    bool mute = false;
    bool flipX = false;
    bool flipY = false;
    bool videoNote = false;

    // The value of key, or nothing when it is absent or not finite (a
    // non-finite option counts as missing).
    [[nodiscard]] std::optional<double> find(std::string_view key) const;
    [[nodiscard]] double number(std::string_view key, double fallback) const;
};

// The chat profile, the integer part of "chatVideoProfile" (0 when
// absent): 0, 1 or 2, or nothing for any other value. The integer part is
// compared as a double, so 1e300 is refused instead of overflowing a cast.
[[nodiscard]] std::optional<int> chatVideoProfile(const EditOptions& options);

} // namespace vesk::video_editor
