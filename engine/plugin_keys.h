#pragma once

#include <QLatin1StringView>

// Registrar keys of the native plugin components (our own names). Both sides
// look components up by these.
namespace vesk::plugin_keys {

inline constexpr QLatin1StringView kCameraCapture{"vesk.camera_capture"};
inline constexpr QLatin1StringView kFileSelection{"vesk.file_selection"};
inline constexpr QLatin1StringView kSecureStore{"vesk.secure_store"};
inline constexpr QLatin1StringView kTextToSpeech{"vesk.text_to_speech"};
inline constexpr QLatin1StringView kWebRtc{"vesk.webrtc"};
inline constexpr QLatin1StringView kGeolocation{"vesk.geolocation"};
inline constexpr QLatin1StringView kMpvLibraries{"vesk.mpv_libraries"};
inline constexpr QLatin1StringView kMpvVideoOutput{"vesk.mpv_video_output"};
inline constexpr QLatin1StringView kSharing{"vesk.sharing"};
inline constexpr QLatin1StringView kSpeechToText{"vesk.speech_to_text"};
inline constexpr QLatin1StringView kUrlOpening{"vesk.url_opening"};
inline constexpr QLatin1StringView kSystemVideoPlayer{"vesk.system_video_player"};

} // namespace vesk::plugin_keys
