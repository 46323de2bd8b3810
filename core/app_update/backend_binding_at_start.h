#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class AppInfoBridge;
class BackendBindingBootstrap;
class BackendBindingResolutions;
class Clock;
class PreferencesStore;
class SecureStore;
class TolvaneApi;

struct BackendBindingAtStartOptions {
    // AppState::updateRequired: a mandatory update makes the binding moot.
    std::function<bool()> updateRequired;
    std::shared_ptr<TolvaneApi> api;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<AppInfoBridge> bridge;
    // Shared by every bootstrap of the program; a fresh one when empty.
    std::shared_ptr<BackendBindingResolutions> resolutions;
    // The system clock when null; must outlive this object.
    const Clock* clock = nullptr;
};

// The root's step before the state loads remote data: obtains the signed
// backend binding for this build and channel, verifies it and installs it
// in the API client.
class BackendBindingAtStart : public std::enable_shared_from_this<BackendBindingAtStart> {
public:
    explicit BackendBindingAtStart(BackendBindingAtStartOptions options);
    ~BackendBindingAtStart();

    // True: go on (installed, not needed, or a mandatory update in force);
    // false: no binding could be installed. Never throws.
    [[nodiscard]] QCoro::Task<bool> prepareBackendBinding();

    // Made at the first preparation that gets that far, then kept.
    [[nodiscard]] const std::shared_ptr<BackendBindingBootstrap>& backendBindingBootstrap() const noexcept
    {
        return m_backendBindingBootstrap;
    }

    // Builds from this number on talk to an assigned backend release.
    static constexpr qint64 kFirstBoundBuild = 102;

private:
    [[nodiscard]] QCoro::Task<bool> prepare();

    BackendBindingAtStartOptions m_options;
    std::shared_ptr<BackendBindingBootstrap> m_backendBindingBootstrap;
};

} // namespace vesk
