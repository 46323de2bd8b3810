#include "core/app_update/backend_binding_at_start.h"

#include "core/api/binding/backend_binding_bootstrap.h"
#include "core/api/binding/backend_binding_resolutions.h"
#include "core/api/tolvane_api.h"
#include "core/app_update/app_info_bridge.h"
#include "core/util/clock.h"

namespace vesk {

BackendBindingAtStart::BackendBindingAtStart(BackendBindingAtStartOptions options) : m_options(std::move(options))
{
    if (!m_options.clock) {
        m_options.clock = &SystemClock::system();
    }
    if (!m_options.resolutions) {
        m_options.resolutions = std::make_shared<BackendBindingResolutions>();
    }
}

BackendBindingAtStart::~BackendBindingAtStart() = default;

QCoro::Task<bool> BackendBindingAtStart::prepareBackendBinding()
{
    const auto keep = shared_from_this();
    try {
        const bool answer = co_await prepare();
        co_return answer;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> BackendBindingAtStart::prepare()
{
    if (m_options.updateRequired && m_options.updateRequired()) {
        co_return true;
    }
    const std::shared_ptr<TolvaneApi> api = m_options.api;
    std::optional<AppInstallationInfo> info;
    try {
        info = co_await m_options.bridge->read();
    } catch (...) {
        info.reset();
    }
    if (!info) {
        api->requireBackendBinding();
        co_return false;
    }
    if (info->buildNumber < kFirstBoundBuild) {
        co_return true;
    }
    api->requireBackendBinding();
    const std::optional<AppUpdateChannel> channel = info->updateChannel();
    if (!channel) {
        co_return false;
    }
    std::optional<BackendBindingVerifier> verifier = BackendBindingVerifier::fromEnvironment(*m_options.clock);
    if (!verifier) {
        co_return false;
    }
    // Checked and made without a wait in between, so overlapping
    // preparations share one bootstrap.
    if (!m_backendBindingBootstrap) {
        m_backendBindingBootstrap = std::make_shared<BackendBindingBootstrap>(
            std::move(*verifier), m_options.secureStore, m_options.resolutions);
    }
    const std::shared_ptr<BackendBindingBootstrap> bootstrap = m_backendBindingBootstrap;
    const QString channelText = wireName(*channel);
    const QString path = BackendBindingBootstrap::resolvePath(channelText, info->buildNumber);
    BackendBindingBootstrap::Fetch fetch = [api, path] { return api->getJson(path); };
    QCoro::Task<VerifiedBackendBinding> resolving = bootstrap->resolve(
        info->version, info->buildNumber, channelText, std::move(fetch), m_options.preferences, api->baseUrl());
    const VerifiedBackendBinding binding = co_await std::move(resolving);
    api->installBackendBinding(binding);
    co_return true;
}

} // namespace vesk
