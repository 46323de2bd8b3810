#include "app/root/application_root_parts.h"

#include "app/links/tolvane_root_link_opener.h"
#include "app/native/tolvane_app_native_calls.h"
#include "app/notifications/native_call_chat.h"
#include "app/notifications/tolvane_app_notifications.h"
#include "app/root/placeholder_call_overlays.h"
#include "app/root/tolvane_app_state.h"
#include "app/update/tolvane_app_updates.h"
#include "core/app_update/app_info_bridge.h"
#include "core/app_update/app_update_service.h"
#include "core/app_update/backend_binding_at_start.h"
#include "core/app_update/windows_update_runtime.h"
#include "core/state/app_state.h"
#include "core/util/errors.h"

#include <QUrl>

namespace vesk {

namespace {

// The parts reach one another through the root, at call time: the root
// makes the native calls before the updates and the banner exist.
TolvaneAppState& rootOf(RootHost& host)
{
    auto* root = dynamic_cast<TolvaneAppState*>(&host);
    if (!root) {
        throw ArgumentError(QStringLiteral("The application's parts need the application's root"));
    }
    return *root;
}

std::unique_ptr<RootNativeCalls> makeNativeCalls(RootHost& host, const RootPartServices& services)
{
    TolvaneAppState& root = rootOf(host);
    TolvaneAppNativeCalls::Dependencies dependencies;
    dependencies.messenger = services.messenger;
    dependencies.clock = services.clock;
    dependencies.random = services.random;
    dependencies.timers = services.timers.get();
    dependencies.chatForNativeCall = [](const QList<ChatThread>& inbox, QString threadId, QString username) {
        return chatForNativeCall(inbox, std::move(threadId), std::move(username));
    };
    dependencies.fallbackChatForNativeCall = [](QString threadId, QString username) {
        return fallbackChatForNativeCall(std::move(threadId), std::move(username));
    };
    dependencies.prepareBackendBinding = [&root]() { return root.updates().prepareBackendBinding(); };
    dependencies.hideNotificationBanner = [&root]() { root.notifications().hideNotificationOverlay(); };
    return std::make_unique<TolvaneAppNativeCalls>(host, root.callOverlays(), std::move(dependencies));
}

std::unique_ptr<RootNotifications> makeNotifications(RootHost& host, const RootPartServices& services)
{
    TolvaneAppState& root = rootOf(host);
    return std::make_unique<TolvaneAppNotifications>(host, root.callOverlays(), root.linkOpener(), *services.timers,
                                                     *services.clock, services.messenger);
}

std::unique_ptr<RootUpdates> makeUpdates(RootHost& host, const RootPartServices& services,
                                         const std::shared_ptr<WindowsUpdateRuntime>& runtime)
{
    AppState& state = host.state();
    auto bridge = std::make_shared<AppInfoBridge>(services.messenger, runtime);
    auto service = std::make_shared<AppUpdateService>(AppUpdateServiceOptions{
        .api = state.api(),
        .bridge = bridge,
        .preferences = state.preferences(),
        .clock = services.clock,
        .timers = services.timers,
    });
    auto binding = std::make_shared<BackendBindingAtStart>(BackendBindingAtStartOptions{
        .updateRequired = [&state] { return state.updateRequired(); },
        .api = state.api(),
        .preferences = state.preferences(),
        .secureStore = services.secureStore,
        .bridge = bridge,
        .resolutions = {},
        .clock = services.clock,
    });
    TolvaneAppState& root = rootOf(host);
    TolvaneAppUpdatesOptions options;
    options.service = std::move(service);
    options.bridge = std::move(bridge);
    options.backendBinding = std::move(binding);
    options.timers = services.timers;
    options.consumeInitialAppUpdateOpen = [&root]() { return root.nativeCalls().consumeInitialAppUpdateOpen(); };
    return std::make_unique<TolvaneAppUpdates>(host, std::move(options));
}

} // namespace

RootPartsFactory applicationRootParts()
{
    // One update runtime for the process: a download goes on across roots.
    std::shared_ptr<WindowsUpdateRuntime> runtime = WindowsUpdateRuntime::create();
    RootPartsFactory factory;
    factory.callOverlays = [](RootHost&, const RootPartServices&) { return std::make_unique<PlaceholderCallOverlays>(); };
    factory.linkOpener = [](RootHost& host, const RootPartServices&) {
        return std::make_unique<TolvaneRootLinkOpener>([&host] { return host.isMounted(); });
    };
    factory.nativeCalls = makeNativeCalls;
    factory.notifications = makeNotifications;
    factory.updates = [runtime](RootHost& host, const RootPartServices& services) {
        return makeUpdates(host, services, runtime);
    };
    factory.updateOverlayUrl = QUrl(QStringLiteral("qrc:/Vesk/App/MandatoryAppUpdateOverlay.qml"));
    factory.progressCardUrl = QUrl(QStringLiteral("qrc:/Vesk/App/OptionalUpdateProgressCard.qml"));
    factory.bannerUrl = QUrl(QStringLiteral("qrc:/Vesk/App/RootNotificationBanner.qml"));
    return factory;
}

} // namespace vesk
