#include "core/api/tolvane_api.h"

#include "core/api/api_base_url.h"
#include "core/config/build_settings.h"
#include "core/api/http/http_client.h"
#include "core/api/http/http_overrides.h"
#include "core/api/manifest/vesk_route_bootstrap.h"
#include "core/api/routes/backend_route_state.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/api/tolvane_api_exception.h"
#include "core/api/tolvane_api_templates.h"
#include "core/media/media_playback_priority.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"

namespace vesk {

namespace {

constexpr qint64 kConnectTimeoutMicros = 20'000'000;
constexpr qint64 kIdleTimeoutMicros = 45'000'000;
// The service allows 8 per host on the main and media pools.
constexpr int kMainConnectionsPerHost = 8;
constexpr int kCallControlConnectionsPerHost = 2;

std::shared_ptr<HttpClient> makeClient(int connectionsPerHost)
{
    HttpClientOptions options;
    options.connectTimeoutMicros = kConnectTimeoutMicros;
    options.idleTimeoutMicros = kIdleTimeoutMicros;
    options.maxConnectionsPerHost = connectionsPerHost;
    return createHttpClient(options);
}

// Snapshot first: callbacks remove themselves while they run.
void runAll(const std::map<TolvaneApi::CallbackId, std::function<void()>>& callbacks)
{
    std::vector<std::function<void()>> snapshot;
    snapshot.reserve(callbacks.size());
    for (const auto& entry : callbacks) {
        snapshot.push_back(entry.second);
    }
    for (const auto& callback : snapshot) {
        callback();
    }
}

} // namespace

qint64 detail::retryJitterMicros(const Clock& clock)
{
    const qint64 micros = clock.now().micros();
    return ((micros % 150) + 150) % 150 * 1000;
}

std::shared_ptr<TolvaneApi> TolvaneApi::create(TolvaneApiOptions options)
{
    return std::make_shared<TolvaneApi>(Tag{}, std::move(options));
}

TolvaneApi::TolvaneApi(Tag, TolvaneApiOptions options) : m_transport(std::make_shared<TolvaneApiTransport>())
{
    TolvaneApiTransport& t = *m_transport;
    t.baseUrl = validatedApiBaseUrl(options.baseUrl ? *options.baseUrl : config::activeBuildSettings().defaultApiBaseUrl);
    t.clock = options.clock != nullptr ? options.clock : &SystemClock::system();
    t.timers = options.timers ? options.timers : std::make_shared<QtTimerSource>();
    t.mediaPlaybackPriority
        = options.mediaPlaybackPriority ? options.mediaPlaybackPriority : std::make_shared<MediaPlaybackPriority>();
    t.routeController = std::make_shared<VeskRouteController>(t.baseUrl, *t.clock);
    t.routeBootstrap = std::make_shared<VeskRouteBootstrap>(options.secureStore, *t.clock, t.timers);
    t.backendRouteState = std::make_shared<BackendRouteState>();
    t.httpClient = makeClient(kMainConnectionsPerHost);
    t.callControlHttpClient = makeClient(kCallControlConnectionsPerHost);
    t.mediaHttpClient = makeClient(kMainConnectionsPerHost);
    t.requestTimeoutMicros = options.requestTimeoutMicros;
    t.maxGetAttempts = 2;
    t.maxJsonBytes = options.maxJsonBytes;
    m_ownsHttpClients = true;
}

TolvaneApi::TolvaneApi(Tag, const TolvaneApi& source) : m_transport(source.m_transport) {}

TolvaneApi::~TolvaneApi() = default;

qint64 TolvaneApi::monotonicNow() const
{
    return m_transport->clock->monotonicMicros();
}

void TolvaneApi::bumpGeneration()
{
    ++m_authGeneration;
    cancelContentRequests();
}

void TolvaneApi::setToken(std::optional<QString> token)
{
    if (token == m_token) {
        return;
    }
    m_token = std::move(token);
    bumpGeneration();
}

void TolvaneApi::setAuthScheme(QString scheme)
{
    if (scheme == m_authScheme) {
        return;
    }
    m_authScheme = std::move(scheme);
    bumpGeneration();
}

void TolvaneApi::setSessionId(std::optional<QString> sessionId)
{
    if (sessionId == m_sessionId) {
        return;
    }
    m_sessionId = std::move(sessionId);
    bumpGeneration();
}

void TolvaneApi::cancelContentRequests()
{
    runAll(m_contentRequestCancels);
}

void TolvaneApi::close()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    cancelContentRequests();
    runAll(m_activeRequestAborts);
    if (m_ownsHttpClients) {
        m_transport->httpClient->close(true);
        m_transport->callControlHttpClient->close(true);
        m_transport->mediaHttpClient->close(true);
    }
}

TolvaneApi::CallbackId TolvaneApi::addContentRequestCancel(std::function<void()> cancel)
{
    const CallbackId id = m_nextCallbackId++;
    m_contentRequestCancels.emplace(id, std::move(cancel));
    return id;
}

void TolvaneApi::removeContentRequestCancel(CallbackId id)
{
    m_contentRequestCancels.erase(id);
}

TolvaneApi::CallbackId TolvaneApi::addActiveRequestAbort(std::function<void()> abort)
{
    const CallbackId id = m_nextCallbackId++;
    m_activeRequestAborts.emplace(id, std::move(abort));
    return id;
}

void TolvaneApi::removeActiveRequestAbort(CallbackId id)
{
    m_activeRequestAborts.erase(id);
}

QCoro::Task<void> TolvaneApi::initializeNetworkRoutes(std::shared_ptr<PreferencesStore> preferences)
{
    return m_transport->routeBootstrap->initialize(m_transport->routeController, std::move(preferences));
}

ApiAuthContext TolvaneApi::captureAuthContext() const
{
    return ApiAuthContext{m_authGeneration, m_token, m_authScheme, m_sessionId};
}

void TolvaneApi::ensureCurrentAuthContext(const ApiAuthContext& context) const
{
    if (context.generation != m_authGeneration) {
        throw TolvaneApiException::staleAuthContext();
    }
}

} // namespace vesk
