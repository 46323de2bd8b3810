#include "channel_test_support.h"
#include "engine/plugin_registry.h"
#include "engine/vesk_engine.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Records its own release so the order can be checked.
class RecordingComponent : public PluginComponent {
public:
    RecordingComponent(QString key, QStringList* released, bool available = false)
        : PluginComponent(std::move(key)), released_(released), available_(available)
    {
    }
    ~RecordingComponent() override
    {
        if (released_) {
            released_->append(registrarKey());
        }
    }
    [[nodiscard]] bool isAvailable() const override { return available_; }

private:
    QStringList* released_;
    bool available_;
};

// A component interface of its own, to look up by type.
class ClockComponent : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    [[nodiscard]] bool isAvailable() const override { return true; }
    [[nodiscard]] int now() const { return 42; }
};

TEST(PluginRegistry, KeepsRegistrationOrder)
{
    PluginRegistry registry;
    const QStringList keys{QStringLiteral("vesk.z"), QStringLiteral("vesk.a"), QStringLiteral("vesk.m")};
    for (const QString& key : keys) {
        ASSERT_TRUE(registry.registerComponent(std::make_unique<RecordingComponent>(key, nullptr)));
    }
    EXPECT_EQ(registry.registrarKeys(), keys);
}

TEST(PluginRegistry, LooksUpByKey)
{
    PluginRegistry registry;
    ASSERT_TRUE(registry.registerComponent(std::make_unique<RecordingComponent>(QStringLiteral("vesk.a"), nullptr, true)));
    PluginComponent* found = registry.component(QStringLiteral("vesk.a"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->registrarKey(), QStringLiteral("vesk.a"));
    EXPECT_TRUE(found->isAvailable());
    EXPECT_EQ(registry.component(QStringLiteral("vesk.missing")), nullptr);
    EXPECT_EQ(registry.component(QStringLiteral("VESK.A")), nullptr);
}

TEST(PluginRegistry, TypedLookupChecksTheInterface)
{
    PluginRegistry registry;
    ASSERT_TRUE(registry.registerComponent(std::make_unique<ClockComponent>(QStringLiteral("vesk.clock"))));
    ASSERT_TRUE(registry.registerComponent(std::make_unique<RecordingComponent>(QStringLiteral("vesk.other"), nullptr)));
    const auto* clock = registry.component<ClockComponent>(QStringLiteral("vesk.clock"));
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock->now(), 42);
    EXPECT_EQ(registry.component<ClockComponent>(QStringLiteral("vesk.other")), nullptr);
    EXPECT_EQ(registry.component<ClockComponent>(QStringLiteral("vesk.missing")), nullptr);
}

TEST(PluginRegistry, RefusesDuplicatesEmptyKeysAndNull)
{
    QStringList released; // outlives the registry, which appends to it
    PluginRegistry registry;
    ASSERT_TRUE(registry.registerComponent(std::make_unique<RecordingComponent>(QStringLiteral("vesk.a"), &released, true)));
    test::LogCapture capture;
    EXPECT_FALSE(registry.registerComponent(std::make_unique<RecordingComponent>(QStringLiteral("vesk.a"), &released)));
    EXPECT_FALSE(registry.registerComponent(std::make_unique<RecordingComponent>(QString(), &released)));
    EXPECT_FALSE(registry.registerComponent(nullptr));
    EXPECT_EQ(registry.registrarKeys(), QStringList{QStringLiteral("vesk.a")});
    EXPECT_TRUE(registry.component(QStringLiteral("vesk.a"))->isAvailable()) << "the first one stays";
    EXPECT_EQ(released.size(), 2) << "refused components are released at once";
    EXPECT_TRUE(capture.contains(QStringLiteral("already registered")));
}

TEST(PluginRegistry, ReleasesInReverseOrder)
{
    QStringList released;
    {
        PluginRegistry registry;
        for (const char* key : {"vesk.first", "vesk.second", "vesk.third"}) {
            ASSERT_TRUE(registry.registerComponent(
                std::make_unique<RecordingComponent>(QString::fromLatin1(key), &released)));
        }
    }
    EXPECT_EQ(released,
              (QStringList{QStringLiteral("vesk.third"), QStringLiteral("vesk.second"), QStringLiteral("vesk.first")}));
}

TEST(PluginRegistry, ClearEmptiesIt)
{
    PluginRegistry registry;
    ASSERT_TRUE(registry.registerComponent(std::make_unique<RecordingComponent>(QStringLiteral("vesk.a"), nullptr)));
    registry.clear();
    EXPECT_TRUE(registry.registrarKeys().isEmpty());
    EXPECT_EQ(registry.component(QStringLiteral("vesk.a")), nullptr);
}

TEST(VeskEngine, OwnsOneMessengerAndOneRegistry)
{
    VeskEngine engine;
    EXPECT_EQ(&engine.messenger(), &engine.messenger());
    EXPECT_TRUE(engine.plugins().registrarKeys().isEmpty());
}

} // namespace
} // namespace vesk
