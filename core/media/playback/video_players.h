#pragma once

#include <memory>

namespace vesk {

class PluginRegistry;
class VideoPlayerBackend;
class WindowsHlsPlayer;
class WindowsVideoRouter;

// The process's players: the one HLS player and the router installed in
// the system player's place. Made once at start-up from the registered
// libmpv components; every controller plays through backend().
class VideoPlayers {
public:
    // Null when the program registered no usable libmpv or system player.
    [[nodiscard]] static std::shared_ptr<VideoPlayers> fromPlugins(const PluginRegistry& plugins);
    VideoPlayers(std::unique_ptr<WindowsHlsPlayer> hls, std::unique_ptr<WindowsVideoRouter> router);
    ~VideoPlayers();
    VideoPlayers(const VideoPlayers&) = delete;
    VideoPlayers& operator=(const VideoPlayers&) = delete;

    [[nodiscard]] VideoPlayerBackend& backend() const;
    [[nodiscard]] WindowsHlsPlayer& hlsPlayer() const noexcept { return *m_hls; }

private:
    std::unique_ptr<WindowsHlsPlayer> m_hls;
    std::unique_ptr<WindowsVideoRouter> m_router;
};

} // namespace vesk
