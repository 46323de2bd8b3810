#include "plugins/mpv/linux_mpv_components.h"

#include "plugins/mpv/libmpv_player.h"
#include "plugins/mpv/mpv_system_backend.h"

namespace vesk {
namespace {

class LinuxMpvLibraries final : public MpvLibrariesComponent {
public:
    LinuxMpvLibraries(const QString& key, LinuxMpvSettings settings)
        : MpvLibrariesComponent(key), m_settings(std::move(settings))
    {
    }
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] std::unique_ptr<MpvPlayer> createPlayer(const MpvPlayerOptions& options) override
    {
        return LibMpvPlayer::create(m_settings, options);
    }

private:
    LinuxMpvSettings m_settings;
};

class LinuxMpvVideoOutput final : public MpvVideoOutputComponent {
public:
    using MpvVideoOutputComponent::MpvVideoOutputComponent;
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] VideoView viewOf(MpvPlayer& player) override { return {player.frames()}; }
};

class LinuxSystemVideoPlayer final : public SystemVideoPlayerComponent {
public:
    LinuxSystemVideoPlayer(const QString& key, LinuxMpvSettings settings)
        : SystemVideoPlayerComponent(key), m_backend(std::move(settings))
    {
    }
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] VideoPlayerBackend& backend() override { return m_backend; }

private:
    MpvSystemBackend m_backend;
};

} // namespace

std::unique_ptr<PluginComponent> createLinuxMpvLibraries(const QString& registrarKey, LinuxMpvSettings settings)
{
    return std::make_unique<LinuxMpvLibraries>(registrarKey, std::move(settings));
}

std::unique_ptr<PluginComponent> createLinuxMpvVideoOutput(const QString& registrarKey)
{
    return std::make_unique<LinuxMpvVideoOutput>(registrarKey);
}

std::unique_ptr<PluginComponent> createLinuxSystemVideoPlayer(const QString& registrarKey, LinuxMpvSettings settings)
{
    return std::make_unique<LinuxSystemVideoPlayer>(registrarKey, std::move(settings));
}

} // namespace vesk
