#include "core/api/manifest/vesk_route_bootstrap.h"

#include "core/api/http/http_client.h"
#include "core/api/http/http_overrides.h"
#include "core/api/routes/verified_route_manifest.h"
#include "core/api/routes/vesk_route_controller.h"
#include "core/storage/preferences_store.h"
#include "core/json/json_parser.h"
#include "core/util/async/timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/errors.h"

#include <algorithm>

namespace vesk {

namespace {

VeskRouteManifestVerifier pinnedVerifier(const Clock& clock)
{
    std::optional<VeskRouteManifestVerifier> verifier = VeskRouteManifestVerifier::fromEnvironment(clock);
    if (!verifier) {
        throw StateError(QStringLiteral("A production Vesk client requires a pinned route manifest key."));
    }
    return std::move(*verifier);
}

// The manifest body, or none when it must be ignored (status, size).
QCoro::Task<std::optional<QByteArray>> fetchManifestBody(std::shared_ptr<HttpClient> client, QUrl url,
                                                         std::shared_ptr<TimerSource> timers)
{
    constexpr qint64 timeout = VeskRouteBootstrap::kFetchTimeoutMicros;
    std::shared_ptr<HttpRequest> request
        = co_await withTimeout(client->open(QByteArray("GET"), url), timeout, *timers, QStringLiteral("Route manifest open"));
    request->headers().set("accept", "application/json");
    request->headers().set("user-agent", "VeskClient/0.1");
    std::shared_ptr<HttpResponse> response
        = co_await withTimeout(request->send(), timeout, *timers, QStringLiteral("Route manifest head"));
    const std::optional<qint64> declared = response->contentLength();
    if (response->statusCode() != 200 || (declared && *declared > VeskRouteBootstrap::kMaxBodyBytes)) {
        response->cancel();
        co_return std::nullopt;
    }
    QByteArray body;
    for (;;) {
        std::optional<QByteArray> chunk = co_await response->next(timeout);
        if (!chunk) {
            break;
        }
        if (body.size() + chunk->size() > VeskRouteBootstrap::kMaxBodyBytes) {
            response->cancel();
            co_return std::nullopt;
        }
        body.append(*chunk);
    }
    co_return body;
}

} // namespace

VeskRouteBootstrap::VeskRouteBootstrap(std::shared_ptr<SecureStore> secureStore, const Clock& clock,
                                       std::shared_ptr<TimerSource> timers)
    : VeskRouteBootstrap(pinnedVerifier(clock), std::move(secureStore), std::move(timers))
{
}

VeskRouteBootstrap::VeskRouteBootstrap(VeskRouteManifestVerifier verifier, std::shared_ptr<SecureStore> secureStore,
                                       std::shared_ptr<TimerSource> timers)
    : m_verifier(std::move(verifier)), m_sequenceStore(std::move(secureStore)), m_timers(std::move(timers))
{
    m_refreshed.complete();
}

QCoro::Task<void> VeskRouteBootstrap::initialize(std::shared_ptr<VeskRouteController> controller,
                                                 std::shared_ptr<PreferencesStore> preferences)
{
    return initializeImpl(shared_from_this(), std::move(controller), std::move(preferences));
}

QCoro::Task<void> VeskRouteBootstrap::refresh(std::shared_ptr<VeskRouteController> controller,
                                              std::shared_ptr<PreferencesStore> preferences, qint64 floor)
{
    return refreshImpl(shared_from_this(), std::move(controller), std::move(preferences), floor);
}

QCoro::Task<void> VeskRouteBootstrap::initializeImpl(std::shared_ptr<VeskRouteBootstrap> self,
                                                     std::shared_ptr<VeskRouteController> controller,
                                                     std::shared_ptr<PreferencesStore> preferences)
{
    const std::optional<qint64> floor = co_await self->m_sequenceStore.read();
    if (!floor) {
        // An unreadable or damaged floor turns the whole mechanism off.
        co_return;
    }
    const QString key = kCachedEnvelopeKey.toString();
    const std::optional<QString> cached = preferences ? preferences->getString(key) : std::nullopt;
    if (cached && !cached->isEmpty()) {
        const std::optional<JsonValue> parsed = tryParseJson(cached->toUtf8());
        if (!parsed) {
            preferences->remove(key);
        } else if (parsed->isObject()) {
            bool failed = false;
            try {
                const VerifiedRouteManifest manifest = self->m_verifier.verify(parsed->toObject(), *floor);
                co_await self->m_sequenceStore.write(manifest.sequence);
                controller->install(manifest);
            } catch (...) {
                failed = true;
            }
            if (failed) {
                preferences->remove(key);
            }
        }
    }
    self->m_refreshed = OneShot<void>();
    // Runs on; it never throws and completes m_refreshed at its end.
    [[maybe_unused]] QCoro::Task<void> background = refreshImpl(self, controller, preferences, *floor);
}

QCoro::Task<void> VeskRouteBootstrap::refreshImpl(std::shared_ptr<VeskRouteBootstrap> self,
                                                  std::shared_ptr<VeskRouteController> controller,
                                                  std::shared_ptr<PreferencesStore> preferences, qint64 floor)
{
    OneShot<void> done = self->m_refreshed;
    HttpClientOptions options;
    options.connectTimeoutMicros = kFetchTimeoutMicros;
    options.idleTimeoutMicros = kFetchTimeoutMicros;
    options.maxConnectionsPerHost = 1;
    std::shared_ptr<HttpClient> client;
    try {
        client = createHttpClient(options);
        const QUrl url = controller->primaryRoute().apiUri(kManifestPath);
        const std::optional<QByteArray> body = co_await fetchManifestBody(client, url, self->m_timers);
        if (body) {
            const std::optional<JsonValue> envelope = tryParseJson(*body);
            const std::optional<qint64> current
                = envelope && envelope->isObject() ? co_await self->m_sequenceStore.read() : std::nullopt;
            if (current) {
                const VerifiedRouteManifest manifest
                    = self->m_verifier.verify(envelope->toObject(), std::max(floor, *current));
                co_await self->m_sequenceStore.write(manifest.sequence);
                if (preferences && preferences->setString(kCachedEnvelopeKey.toString(), QString::fromUtf8(*body))) {
                    controller->install(manifest);
                }
            }
        }
    } catch (...) {
        // Network, status, size, JSON, signature, rollback or storage: the
        // refresh changes nothing and reports nothing.
    }
    if (client) {
        client->close(true);
    }
    done.complete();
}

} // namespace vesk
