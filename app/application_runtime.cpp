#include "app/application_runtime.h"

#include "app/app_error_hooks.h"
#include "app/app_log.h"
#include "app/preferences_recovery.h"
#include "app/release_diagnostics.h"
#include "app/root/application_root_parts.h"
#include "app/root/tolvane_app_scope.h"
#include "app/root/tolvane_app_state.h"
#include "core/api/proxy/app_info_proxy_query.h"
#include "core/api/proxy/windows_system_proxy.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/media_playback_priority.h"
#include "core/media/playback/video_players.h"
#include "engine/video_player_backend.h"
#include "core/state/failure_text.h"
#include "core/state/media_cache/media_runtime_caches.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/json_file_preferences_store.h"
#include "core/storage/plugin_secure_store.h"
#include "core/util/async/async_runtime.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "engine/event_dispatch_errors.h"
#include "engine/plugin_keys.h"
#include "engine/plugin_registry.h"
#include "engine/secure_store_component.h"
#include "engine/vesk_app_host.h"
#include "shared/image/app_image_provider.h"
#include "shared/services/ui_services.h"

#include <QPointer>
#include <QQmlEngine>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace vesk {
namespace {

QCoro::Task<std::shared_ptr<PreferencesStore>> providePreferences(std::shared_ptr<PreferencesStore> store)
{
    co_return store;
}

} // namespace

ApplicationRuntime::ApplicationRuntime(QQmlEngine* engine)
    : QObject(engine), m_runtime(std::make_unique<AsyncRuntime>()), m_timers(std::make_shared<QtTimerSource>()),
      m_mediaPlaybackPriority(std::make_shared<MediaPlaybackPriority>())
{
    // Counting starts with the first step; the store is opened (and repaired)
    // by the first write when no step has opened it yet.
    QPointer<ApplicationRuntime> self(this);
    m_diagnostics = std::make_unique<LocalReleaseDiagnostics>(
        [self]() -> QCoro::Task<std::shared_ptr<PreferencesStore>> {
            if (!self) {
                throw StateError(QStringLiteral("The application has ended"));
            }
            return providePreferences(self->openPreferences());
        },
        SystemClock::system(), *m_timers);
}

ApplicationRuntime::~ApplicationRuntime()
{
    if (m_hooks) {
        setEventDispatchErrorHook({});
    }
    // The root goes before the services it was made from.
    delete m_root;
}

TolvaneAppState* ApplicationRuntime::start(const VeskAppHost& host)
{
    // 1. The engine's bindings are the host's: channels and plugins are ready.
    // 2. The system proxy, with its first read.
    installSystemProxy(host);
    // 3.–4. The HLS player and the router in the system player's place; no
    // image-selection platform instance exists in this client.
    installVideoPlayers(host);
    // 5.–7. The render, framework and platform hooks.
    installHooks(host);
    // 8. Native start-up configuration: nothing to do on the desktop.
    // 9. Repair and appearance, in one protected block.
    const AppAppearancePreferences appearance = readPreferencesAndAppearance();
    // 10. The root. A state that cannot be made (a build without its pinned
    // route keys, for one) leaves the root's QML to show the error surface.
    try {
        return startRoot(host, appearance);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCCritical(lcApp).noquote() << "The root state could not be made:" << failureText(failure);
        m_hooks->zoneError(failure);
        return nullptr;
    }
}

void ApplicationRuntime::countStartupFailure(std::exception_ptr failure) noexcept
{
    try {
        if (m_hooks) {
            m_hooks->zoneError(failure);
        } else {
            m_diagnostics->record(ReleaseDiagnosticCode::uncaught);
        }
        blockingWait(m_diagnostics->flush());
    } catch (...) {
        qCWarning(lcApp) << "The start-up failure could not be counted";
    }
}

std::shared_ptr<PreferencesStore> ApplicationRuntime::openPreferences()
{
    if (!m_preferences) {
        const QString folder = JsonFilePreferencesStore::defaultFolder();
        blockingWait(recoverWindowsPreferences(folder));
        m_preferences = JsonFilePreferencesStore::open(JsonFilePreferencesStore::filePathIn(folder));
    }
    return m_preferences;
}

void ApplicationRuntime::installVideoPlayers(const VeskAppHost& host)
{
    m_videoPlayers = host.plugins ? VideoPlayers::fromPlugins(*host.plugins) : nullptr;
    if (!m_videoPlayers) {
        qCWarning(lcApp) << "No video player is registered: videos will not play";
        return;
    }
    if (const VideoOutcome failed = blockingWait(m_videoPlayers->backend().init())) {
        qCWarning(lcApp).noquote() << "The video players did not start:" << failed->message;
    }
}

void ApplicationRuntime::installSystemProxy(const VeskAppHost& host)
{
    WindowsSystemProxyOptions options;
    options.query = appInfoSystemProxyQuery(host.messenger);
    options.timers = m_timers;
    // Gives up after 600 ms on its own; the host answers on a later turn.
    m_proxy = blockingWait(WindowsSystemProxy::install(std::move(options)));
}

void ApplicationRuntime::installHooks(const VeskAppHost& host)
{
    QPointer<ApplicationRuntime> self(this);
    auto record = [self](ReleaseDiagnosticCode code) {
        if (self) {
            self->m_diagnostics->record(code);
        }
    };
    auto exitProcess = [](int code) {
        std::fflush(nullptr);
        std::_Exit(code);
    };
    m_hooks = new AppErrorHooks(record, exitProcess, this);
    AppErrorHooks::installForEngine(*host.qmlEngine, m_hooks);
    m_runtime->setSpawnErrorHook([hooks = QPointer<AppErrorHooks>(m_hooks)](std::exception_ptr error) {
        qCWarning(lcApp).noquote() << "uncaught:" << failureText(error);
        if (hooks) {
            hooks->zoneError(error);
        }
    });
    QObject::connect(host.qmlEngine, &QQmlEngine::warnings, m_hooks, &AppErrorHooks::qmlWarnings);
    setEventDispatchErrorHook([hooks = QPointer<AppErrorHooks>(m_hooks)](std::exception_ptr error) {
        return hooks && hooks->eventDispatchError(std::move(error));
    });
    UiServices::forEngine(host.qmlEngine)->setAsyncRuntime(m_runtime.get());
}

AppAppearancePreferences ApplicationRuntime::readPreferencesAndAppearance()
{
    try {
        return AppAppearancePreferences::fromPreferences(*openPreferences());
    } catch (...) {
        m_hooks->frameworkError(std::current_exception());
        qCWarning(lcApp).noquote() << "The preferences could not be read; starting with the system appearance:"
                                   << failureText(std::current_exception());
    }
    if (!m_preferences) {
        // Nothing is kept this run; the state still works in memory.
        m_preferences = std::make_shared<InMemoryPreferencesStore>();
    }
    return AppAppearancePreferences();
}

TolvaneAppState* ApplicationRuntime::startRoot(const VeskAppHost& host, const AppAppearancePreferences& appearance)
{
    UiServices* ui = UiServices::forEngine(host.qmlEngine);
    TolvaneAppServices services;
    services.state.preferences = m_preferences;
    services.state.api.mediaPlaybackPriority = m_mediaPlaybackPriority;
    services.state.secureStore = std::make_shared<PluginSecureStore>(
        host.plugins->component<SecureStoreComponent>(QString(plugin_keys::kSecureStore)));
    services.state.timers = m_timers;
    MediaRuntime::Options media{services.state.secureStore, m_timers.get()};
    media.playbackPriority = m_mediaPlaybackPriority;
    media.videoPlayers = m_videoPlayers;
    media.messenger = host.messenger;
    media.frames = &ui->frameClock();
    m_mediaRuntime = std::make_shared<MediaRuntime>(std::move(media));
    services.state.mediaCaches = std::make_shared<MediaRuntimeCaches>(m_mediaRuntime, *m_runtime);
    ui->setMediaCache(&m_mediaRuntime->mediaCache());
    // A clear of the media cache empties the views' decoded images too; the
    // engine owns the provider and may go first at shut-down.
    m_mediaRuntime->setDecodedImageCache(AppImageProvider::forEngine(host.qmlEngine));
    QObject::connect(host.qmlEngine, &QObject::destroyed, [weak = std::weak_ptr<MediaRuntime>(m_mediaRuntime)] {
        if (auto runtime = weak.lock()) {
            runtime->setDecodedImageCache(nullptr);
        }
    });
    services.state.clock = &SystemClock::system();
    services.state.random = &SecureRandom::secure();
    services.state.runtime = m_runtime.get();
    services.state.frames = &ui->frameClock();
    services.messenger = host.messenger;
    services.lifecycle = &ui->lifecycle();
    services.theme = &ui->theme();
    services.engine = host.qmlEngine;
    services.parts = applicationRootParts();
    m_root = new TolvaneAppState(appearance, std::move(services));
    TolvaneAppScope::install(*host.qmlEngine, m_root);
    return m_root;
}

} // namespace vesk
