#include "core/media/playback/video_players.h"

#include "core/media/playback/windows_hls_player.h"
#include "core/media/playback/windows_video_router.h"
#include "engine/mpv_player.h"
#include "engine/plugin_keys.h"
#include "engine/plugin_registry.h"

namespace vesk {

std::shared_ptr<VideoPlayers> VideoPlayers::fromPlugins(const PluginRegistry& plugins)
{
    auto* libraries = plugins.component<MpvLibrariesComponent>(QString(plugin_keys::kMpvLibraries));
    auto* output = plugins.component<MpvVideoOutputComponent>(QString(plugin_keys::kMpvVideoOutput));
    auto* system = plugins.component<SystemVideoPlayerComponent>(QString(plugin_keys::kSystemVideoPlayer));
    if (!libraries || !output || !system || !libraries->isAvailable() || !system->isAvailable()) {
        return nullptr;
    }
    auto hls = std::make_unique<WindowsHlsPlayer>(*libraries, *output);
    auto router = std::make_unique<WindowsVideoRouter>(system->backend(), *hls);
    return std::make_shared<VideoPlayers>(std::move(hls), std::move(router));
}

VideoPlayers::VideoPlayers(std::unique_ptr<WindowsHlsPlayer> hls, std::unique_ptr<WindowsVideoRouter> router)
    : m_hls(std::move(hls)), m_router(std::move(router))
{
}

VideoPlayers::~VideoPlayers()
{
    // The router refers to the HLS player: it goes first.
    m_router.reset();
}

VideoPlayerBackend& VideoPlayers::backend() const
{
    return *m_router;
}

} // namespace vesk
