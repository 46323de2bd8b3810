#include "tests/app/root/root_harness.h"

#include "core/state/failure_text.h"
#include "core/state/security/app_state_passcode.h"
#include "core/util/async/completed_task.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>

namespace vesk::test {

QStringList RootLog::after(const QString& from) const
{
    const int index = indexOf(from);
    return index < 0 ? QStringList() : events.mid(index);
}

QCoro::Task<void> RecordingUpdates::checkForMandatoryUpdate(bool, bool requireFresh)
{
    m_log->events.append(requireFresh ? QStringLiteral("updates.check:fresh") : QStringLiteral("updates.check"));
    if (mandatoryFoundByCheck) {
        mandatory = true;
    }
    co_return;
}

QCoro::Task<void> RecordingUpdates::consumeInitialUpdatePushOrCheck()
{
    m_log->events.append(QStringLiteral("updates.consumeInitialUpdatePushOrCheck"));
    if (mandatoryFoundByCheck) {
        mandatory = true;
    }
    co_return;
}

QCoro::Task<void> RecordingUpdates::afterFirstLoad()
{
    m_log->events.append(QStringLiteral("updates.promptsReady"));
    co_return;
}

QCoro::Task<bool> RecordingUpdates::prepareBackendBinding()
{
    m_log->events.append(QStringLiteral("updates.prepareBackendBinding"));
    if (holdBinding) {
        QCoro::Task<void> held = holdBinding->wait();
        co_await std::move(held);
    }
    co_return bindingPrepared;
}

QCoro::Task<void> RecordingNativeCalls::retryPendingOpen()
{
    note("retryPendingOpen");
    return completedTask();
}

QCoro::Task<bool> RecordingNativeCalls::consumeInitialAppUpdateOpen()
{
    note("consumeInitialAppUpdateOpen");
    co_return false;
}

QCoro::Task<void> RecordingNativeCalls::consumeNativeCallIntent()
{
    note("consumeNativeCallIntent");
    return completedTask();
}

QCoro::Task<void> RecordingNativeCalls::registerIosVoipPush()
{
    note("registerIosVoipPush");
    return completedTask();
}

QCoro::Task<void> RecordingNativeCalls::clearAllLocalCallUiAfterSignOut()
{
    note("clearAllLocalCallUiAfterSignOut");
    return completedTask();
}

QCoro::Task<bool> RecordingLinkOpener::openTolvaneAppLink(UiHost&, QString link, AppState&, bool)
{
    m_log->events.append(QStringLiteral("link.open:") + link);
    OneShot<void> closedNow = closed;
    QCoro::Task<void> waiting = closedNow.wait();
    co_await std::move(waiting);
    co_return answer;
}

RootHarness::RootHarness() : RootHarness(Options{}) {}

RootHarness::RootHarness(Options options)
{
    runtime.setSpawnErrorHook([this](std::exception_ptr error) { spawnErrors.append(failureText(error)); });
    themeChannel.setMethodCallHandler([this](const MethodCall& call, MethodResult result) {
        if (call.method == QStringLiteral("setDarkMode")) {
            darkModeCalls.append(call.arguments.toBool());
        }
        result.success();
    });
    theme.setPlatformBrightness(options.platformDark ? Brightness::Dark : Brightness::Light);
    // Facet calls go to the same log, so their order against the parts shows.
    recorder->load = [this](QString call) {
        log->events.append(call);
        return completedTask();
    };
    // The load reads the appearance again: the theme choice is made there too.
    if (!options.preferencesStore) {
        preferences->setBool(QStringLiteral("vesk_theme_choice_completed_v1"), options.appearance.themeChoiceCompleted);
    }
    if (options.beforeCreate) {
        options.beforeCreate(*this);
    }

    TolvaneAppServices services;
    services.state.preferences = options.preferencesStore ? options.preferencesStore : preferences;
    services.state.secureStore = secure;
    services.state.api.baseUrl = QStringLiteral("https://api.vesk.test/api");
    services.state.timers = timers;
    services.state.clock = &clock;
    services.state.random = &random;
    services.state.runtime = &runtime;
    services.state.frames = &frames;
    services.state.content = [this](AppState& owner) {
        appState = &owner;
        auto facet = std::make_unique<RecordingContent>(recorder);
        content = facet.get();
        return facet;
    };
    services.state.chat = [this](AppState& owner) {
        auto facet = std::make_unique<RecordingChat>(owner, recorder);
        chat = facet.get();
        return facet;
    };
    services.state.vesks = [this](AppState&) { return std::make_unique<RecordingVesks>(recorder); };
    services.state.community = [this](AppState&) { return std::make_unique<RecordingCommunity>(recorder); };
    services.state.mediaCaches = std::make_shared<RecordingMediaCaches>(recorder);
    services.messenger = &messenger;
    services.lifecycle = &lifecycle;
    services.theme = &theme;
    if (options.parts) {
        services.parts = *options.parts;
    } else if (options.recordingParts) {
        services.parts.updates = [this, options](RootHost&, const RootPartServices&) {
            auto part = std::make_unique<RecordingUpdates>(log);
            part->mandatoryFoundByCheck = options.mandatoryUpdate;
            part->bindingPrepared = options.bindingPrepared;
            part->holdBinding = options.holdBinding;
            updates = part.get();
            return part;
        };
        services.parts.nativeCalls = [this](RootHost&, const RootPartServices&) {
            return std::make_unique<RecordingNativeCalls>(log);
        };
        services.parts.linkOpener = [this](RootHost&, const RootPartServices&) {
            auto part = std::make_unique<RecordingLinkOpener>(log);
            links = part.get();
            return part;
        };
        services.parts.notifications = [this](RootHost&, const RootPartServices&) {
            return std::make_unique<RecordingNotifications>(log);
        };
    }
    root = std::make_unique<TolvaneAppState>(options.appearance, std::move(services));
    root->setMainNavigator(&mainNavigator);
    root->setLockNavigator(&lockNavigator);
}

RootHarness::~RootHarness()
{
    root.reset();
    QCoreApplication::processEvents();
}

void RootHarness::endFrame()
{
    frames.endFrame();
    settle();
}

void RootHarness::settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        timers->fireDue();
    }
}

bool RootHarness::waitLoaded()
{
    return waitUntil([this] { return !root->state().loading() && log->count(QStringLiteral("updates.check")) > 0; });
}

void RootHarness::signIn(const QString& token, const QString& userId)
{
    AppState& s = root->state();
    s.setSessionCredentials(token, QStringLiteral("Token"), QStringLiteral("sid-") + userId);
    s.enterRealMode();
    s.setUser(userNamed(userId, QStringLiteral("user") + userId));
    s.emit();
}

void RootHarness::feed(AppLifecycleState state)
{
    WindowLifecycleInput input;
    switch (state) {
    case AppLifecycleState::Resumed: break;
    case AppLifecycleState::Inactive: input.active = false; break;
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Paused:
        input.active = false;
        input.minimized = true;
        break;
    case AppLifecycleState::Detached: input.exists = false; break;
    }
    lifecycle.feed(input);
}

} // namespace vesk::test
