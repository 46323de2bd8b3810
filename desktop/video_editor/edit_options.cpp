#include "desktop/video_editor/edit_options.h"

#include <cmath>

namespace vesk::video_editor {

std::optional<double> EditOptions::find(std::string_view key) const
{
    const auto it = values.find(key);
    if (it == values.end() || !std::isfinite(it->second)) {
        return std::nullopt;
    }
    return it->second;
}

double EditOptions::number(std::string_view key, double fallback) const
{
    return find(key).value_or(fallback);
}

std::optional<int> chatVideoProfile(const EditOptions& options)
{
    const double profile = std::trunc(options.number("chatVideoProfile", 0.0));
    if (profile == 0.0) {
        return 0;
    }
    if (profile == 1.0) {
        return 1;
    }
    if (profile == 2.0) {
        return 2;
    }
    return std::nullopt;
}

} // namespace vesk::video_editor
