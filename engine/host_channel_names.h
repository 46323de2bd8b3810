#pragma once

#include <QLatin1StringView>

// The method channels that vesk serves.
namespace vesk::host_channels {

inline constexpr QLatin1StringView kVoiceRecorder{"tolvane/voice_recorder"};
inline constexpr QLatin1StringView kVideoEditor{"tolvane/video_editor"};
inline constexpr QLatin1StringView kTheme{"tolvane/theme"};
inline constexpr QLatin1StringView kMediaExport{"tolvane/media_export"};
inline constexpr QLatin1StringView kAppInfo{"tolvane/app_info"};

} // namespace vesk::host_channels
