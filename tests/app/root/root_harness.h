#pragma once

#include "app/root/tolvane_app_state.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/manual_frame_clock.h"
#include "engine/binary_messenger.h"
#include "engine/method_channel.h"
#include "shared/lifecycle/lifecycle_service.h"
#include "shared/testing/fake_ui_host.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/core/state/state_harness.h"

#include "core/util/async/one_shot.h"
#include "core/util/random_source.h"

#include <QStringList>

#include <memory>

namespace vesk::test {

// One log of everything the root's parts and the state's facets are asked,
// in order ("updates.check", "native.pauseGates", "content.stopNotificationPulse").
struct RootLog {
    QStringList events;
    [[nodiscard]] int count(const QString& event) const { return int(events.count(event)); }
    [[nodiscard]] int indexOf(const QString& event) const { return int(events.indexOf(event)); }
    // From the first `from` on.
    [[nodiscard]] QStringList after(const QString& from) const;
};

class RecordingUpdates final : public RootUpdates {
public:
    explicit RecordingUpdates(std::shared_ptr<RootLog> log) : m_log(std::move(log)) {}

    [[nodiscard]] QCoro::Task<void> checkForMandatoryUpdate(bool forceOptional, bool requireFresh) override;
    [[nodiscard]] QCoro::Task<void> consumeInitialUpdatePushOrCheck() override;
    [[nodiscard]] bool hasMandatoryUpdate() const override { return mandatory; }
    [[nodiscard]] QCoro::Task<void> afterFirstLoad() override;
    [[nodiscard]] QCoro::Task<bool> prepareBackendBinding() override;
    void dispose() override { m_log->events.append(QStringLiteral("updates.dispose")); }

    // What the next check finds.
    bool mandatoryFoundByCheck = false;
    bool mandatory = false;
    bool bindingPrepared = true;
    // While set and not completed, the binding preparation (and so the load) waits.
    std::optional<OneShot<void>> holdBinding;

private:
    std::shared_ptr<RootLog> m_log;
};

class RecordingNativeCalls final : public RootNativeCalls {
public:
    explicit RecordingNativeCalls(std::shared_ptr<RootLog> log) : m_log(std::move(log)) {}
    void installChannelHandlers() override { note("installChannelHandlers"); }
    void removeChannelHandlers() override { note("removeChannelHandlers"); }
    void pauseGates() override { note("pauseGates"); }
    void resetGates(bool active) override { note(active ? "resetGates:active" : "resetGates:paused"); }
    void resetCallBootstrap(bool) override { note("resetCallBootstrap"); }
    void clearRegistrationFlags() override { note("clearRegistrationFlags"); }
    void clearNativePushRegistrationFlag() override { note("clearNativePushRegistrationFlag"); }
    void resumeGates() override { note("resumeGates"); }
    void requestRegistrations() override { note("requestRegistrations"); }
    [[nodiscard]] QCoro::Task<void> retryPendingOpen() override;
    [[nodiscard]] QCoro::Task<bool> consumeInitialAppUpdateOpen() override;
    [[nodiscard]] QCoro::Task<void> consumeNativeCallIntent() override;
    [[nodiscard]] QCoro::Task<void> registerIosVoipPush() override;
    [[nodiscard]] QCoro::Task<void> clearAllLocalCallUiAfterSignOut() override;
    void dispose() override { note("dispose"); }

private:
    void note(const char* event) { m_log->events.append(QStringLiteral("native.") + QLatin1String(event)); }
    std::shared_ptr<RootLog> m_log;
};

class RecordingNotifications final : public RootNotifications {
public:
    explicit RecordingNotifications(std::shared_ptr<RootLog> log) : m_log(std::move(log)) {}
    void presentNewNotifications() override { m_log->events.append(QStringLiteral("banner.present")); }
    void forgetConsideredNotifications() override { m_log->events.append(QStringLiteral("banner.forget")); }
    void hideNotificationOverlay() override { m_log->events.append(QStringLiteral("banner.hide")); }
    void dispose() override { m_log->events.append(QStringLiteral("banner.dispose")); }

private:
    std::shared_ptr<RootLog> m_log;
};

// Answers each opening with `answer` once the test completes `closed`.
class RecordingLinkOpener final : public RootLinkOpener {
public:
    explicit RecordingLinkOpener(std::shared_ptr<RootLog> log) : m_log(std::move(log)) {}
    [[nodiscard]] QCoro::Task<bool> openTolvaneAppLink(UiHost& navigator, QString link, AppState& state,
                                                       bool waitForClose) override;
    OneShot<void> closed;
    bool answer = true;

private:
    std::shared_ptr<RootLog> m_log;
};

// The root over a real AppState (in-memory stores, recording facets, fake
// timers), a manual frame clock, a lifecycle fed by the test and a theme
// channel that records "setDarkMode".
struct RootHarness {
    struct Options {
        bool recordingParts = true;
        // The theme choice made, so a signed-in state is presentable.
        AppAppearancePreferences appearance{.themeChoiceCompleted = true};
        bool platformDark = false;
        // What the recording update part finds at its checks.
        bool mandatoryUpdate = false;
        bool bindingPrepared = true;
        std::optional<OneShot<void>> holdBinding;
        // Another preferences store than the in-memory one.
        std::shared_ptr<PreferencesStore> preferencesStore;
        // Set before the root is made (a session that load then finds).
        std::function<void(RootHarness&)> beforeCreate;
        // The root made with these parts instead (the application's, say).
        std::optional<RootPartsFactory> parts;
    };

    RootHarness();
    explicit RootHarness(Options options);
    ~RootHarness();

    [[nodiscard]] TolvaneAppState& operator*() const { return *root; }
    [[nodiscard]] TolvaneAppState* operator->() const { return root.get(); }
    [[nodiscard]] AppState& state() const { return root->state(); }

    // Ends one frame and lets the event loop run what it posted.
    void endFrame();
    // Runs the event loop until nothing more is due (bounded).
    void settle();
    // Waits for the start sequence's load to end.
    [[nodiscard]] bool waitLoaded();
    // A session and a known profile on the state, then one notification.
    void signIn(const QString& token, const QString& userId);
    void feed(AppLifecycleState state);

    std::shared_ptr<RootLog> log = std::make_shared<RootLog>();
    std::shared_ptr<FacetRecorder> recorder = std::make_shared<FacetRecorder>();
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    SeededRandom random{7};
    AsyncRuntime runtime;
    QStringList spawnErrors;
    ManualFrameClock frames;
    BinaryMessenger messenger;
    MethodChannel themeChannel{QStringLiteral("tolvane/theme"), &messenger};
    QList<bool> darkModeCalls;
    LifecycleService lifecycle;
    TolvaneTheme theme{Brightness::Light};
    FakeUiHost mainNavigator;
    FakeUiHost lockNavigator;
    RecordingUpdates* updates = nullptr;
    RecordingLinkOpener* links = nullptr;
    RecordingContent* content = nullptr;
    RecordingChat* chat = nullptr;
    // Known from the facets' creation on (before the root's constructor ends).
    AppState* appState = nullptr;
    std::unique_ptr<TolvaneAppState> root;
};

} // namespace vesk::test
