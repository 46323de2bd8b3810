#include "desktop/plugin_components.h"
#include "engine/mpv_player.h"
#include "engine/plugin_keys.h"
#include "engine/plugin_registry.h"
#include "engine/secure_store_component.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QStringList kExpectedOrder{
    QString(plugin_keys::kCameraCapture), QString(plugin_keys::kFileSelection), QString(plugin_keys::kSecureStore),
    QString(plugin_keys::kTextToSpeech),  QString(plugin_keys::kWebRtc),        QString(plugin_keys::kGeolocation),
    QString(plugin_keys::kMpvLibraries),  QString(plugin_keys::kMpvVideoOutput), QString(plugin_keys::kSharing),
    QString(plugin_keys::kSpeechToText),  QString(plugin_keys::kUrlOpening),    QString(plugin_keys::kSystemVideoPlayer),
};

TEST(PluginComponents, RegistersTheTwelveInOrder)
{
    PluginRegistry registry;
    registerPluginComponents(registry);
    EXPECT_EQ(registry.registrarKeys(), kExpectedOrder);
    EXPECT_EQ(pluginComponentOrder(), kExpectedOrder);
}

TEST(PluginComponents, KeysAreDistinct)
{
    QStringList keys = pluginComponentOrder();
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 12);
}

TEST(PluginComponents, StandInsReportUnavailable)
{
    PluginRegistry registry;
    registerPluginComponents(registry);
    for (const QString& key : kExpectedOrder) {
        const PluginComponent* component = registry.component(key);
        ASSERT_NE(component, nullptr) << key.toStdString();
        EXPECT_EQ(component->registrarKey(), key);
        // The secure store and the three libmpv components have their Linux layers.
        const QStringList built{QString(plugin_keys::kSecureStore), QString(plugin_keys::kMpvLibraries),
                                QString(plugin_keys::kMpvVideoOutput), QString(plugin_keys::kSystemVideoPlayer)};
        if (!built.contains(key)) {
            EXPECT_FALSE(component->isAvailable()) << key.toStdString();
        }
    }
}

TEST(PluginComponents, SecureStoreIsTheLinuxLayer)
{
    PluginRegistry registry;
    registerPluginComponents(registry);
    const auto* store = registry.component<SecureStoreComponent>(QString(plugin_keys::kSecureStore));
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->isAvailable());
}

TEST(PluginComponents, TheVideoComponentsAreTheLibmpvLayers)
{
    PluginRegistry registry;
    registerPluginComponents(registry);
    auto* libraries = registry.component<MpvLibrariesComponent>(QString(plugin_keys::kMpvLibraries));
    ASSERT_NE(libraries, nullptr);
    EXPECT_TRUE(libraries->isAvailable());
    auto* output = registry.component<MpvVideoOutputComponent>(QString(plugin_keys::kMpvVideoOutput));
    ASSERT_NE(output, nullptr);
    auto* system = registry.component<SystemVideoPlayerComponent>(QString(plugin_keys::kSystemVideoPlayer));
    ASSERT_NE(system, nullptr);
    EXPECT_TRUE(system->isAvailable());
}

TEST(PluginComponents, RegisteringTwiceKeepsTheFirstSet)
{
    PluginRegistry registry;
    registerPluginComponents(registry);
    const PluginComponent* first = registry.component(QString(plugin_keys::kSecureStore));
    registerPluginComponents(registry);
    EXPECT_EQ(registry.registrarKeys(), kExpectedOrder);
    EXPECT_EQ(registry.component(QString(plugin_keys::kSecureStore)), first);
}

} // namespace
} // namespace vesk
