#include "desktop/plugin_components.h"

#include "desktop/desktop_log.h"
#include "desktop/unavailable_plugin_component.h"
#include "engine/plugin_keys.h"
#include "engine/plugin_registry.h"
#include "plugins/mpv/linux_mpv_components.h"
#include "plugins/secure_store/linux_secure_store_component.h"

#include <array>
#include <memory>

namespace vesk {
namespace {

using ComponentFactory = std::unique_ptr<PluginComponent> (*)(const QString& key);

std::unique_ptr<PluginComponent> unavailable(const QString& key)
{
    return std::make_unique<UnavailablePluginComponent>(key);
}

std::unique_ptr<PluginComponent> mpvLibraries(const QString& key)
{
    return createLinuxMpvLibraries(key);
}

std::unique_ptr<PluginComponent> mpvVideoOutput(const QString& key)
{
    return createLinuxMpvVideoOutput(key);
}

std::unique_ptr<PluginComponent> systemVideoPlayer(const QString& key)
{
    return createLinuxSystemVideoPlayer(key);
}

struct ComponentEntry {
    QLatin1StringView key;
    ComponentFactory create;
};

// The registration order. Each Linux layer replaces its stand-in here.
constexpr std::array kComponents{
    ComponentEntry{plugin_keys::kCameraCapture, &unavailable},
    ComponentEntry{plugin_keys::kFileSelection, &unavailable},
    ComponentEntry{plugin_keys::kSecureStore, &createLinuxSecureStore},
    ComponentEntry{plugin_keys::kTextToSpeech, &unavailable},
    ComponentEntry{plugin_keys::kWebRtc, &unavailable},
    ComponentEntry{plugin_keys::kGeolocation, &unavailable},
    ComponentEntry{plugin_keys::kMpvLibraries, &mpvLibraries},
    ComponentEntry{plugin_keys::kMpvVideoOutput, &mpvVideoOutput},
    ComponentEntry{plugin_keys::kSharing, &unavailable},
    ComponentEntry{plugin_keys::kSpeechToText, &unavailable},
    ComponentEntry{plugin_keys::kUrlOpening, &unavailable},
    ComponentEntry{plugin_keys::kSystemVideoPlayer, &systemVideoPlayer},
};

} // namespace

QStringList pluginComponentOrder()
{
    QStringList keys;
    for (const ComponentEntry& entry : kComponents) {
        keys.append(QString(entry.key));
    }
    return keys;
}

void registerPluginComponents(PluginRegistry& registry)
{
    for (const ComponentEntry& entry : kComponents) {
        if (!registry.registerComponent(entry.create(QString(entry.key)))) {
            qCWarning(lcDesktop) << "The plugin component" << entry.key << "was not registered";
        }
    }
}

} // namespace vesk
