#pragma once

#include "engine/mpv_player.h"
#include "engine/plugin_component.h"
#include "plugins/mpv/mpv_settings.h"

#include <memory>

namespace vesk {

// The three libmpv components of this platform: the libraries (players),
// the video output (their pictures) and the system video player.
[[nodiscard]] std::unique_ptr<PluginComponent> createLinuxMpvLibraries(const QString& registrarKey,
                                                                       LinuxMpvSettings settings = {});
[[nodiscard]] std::unique_ptr<PluginComponent> createLinuxMpvVideoOutput(const QString& registrarKey);
[[nodiscard]] std::unique_ptr<PluginComponent> createLinuxSystemVideoPlayer(const QString& registrarKey,
                                                                            LinuxMpvSettings settings = {});

} // namespace vesk
