#include "core/api/binding/backend_binding_bootstrap.h"

#include "core/api/binding/backend_binding_resolutions.h"
#include "core/api/manifest/secure_vesk_route_sequence_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/secure_store.h"
#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"

#include <QUrl>

namespace vesk {

namespace {

struct Resolution {
    std::shared_ptr<const BackendBindingVerifier> verifier;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<PreferencesStore> preferences;
    BackendBindingIdentity identity;
    QString key;
};

[[noreturn]] void floorUnavailable()
{
    throw FormatError(QStringLiteral("Backend revision floor unavailable"));
}

QCoro::Task<qint64> readFloor(std::shared_ptr<SecureStore> store, QString key)
{
    if (!store) {
        // No secure store: no floor can be trusted, so nothing binds.
        floorUnavailable();
    }
    const std::optional<QString> stored = co_await store->read(std::move(key));
    if (!stored) {
        co_return 0;
    }
    const std::optional<qint64> floor = parseNonNegativeDecimal(*stored);
    if (!floor) {
        floorUnavailable();
    }
    co_return *floor;
}

// The last fetched envelope, or the fetch's own error when there is none
// that could serve.
JsonObject cachedEnvelope(const PreferencesStore* preferences, const QString& key, const std::exception_ptr& fetchError)
{
    const std::optional<QString> text = preferences ? preferences->getString(key) : std::nullopt;
    if (!text || text->size() > BackendBindingBootstrap::kMaxCachedEnvelopeLength) {
        std::rethrow_exception(fetchError);
    }
    const JsonValue parsed = parseJson(text->toUtf8());
    if (!parsed.isObject()) {
        std::rethrow_exception(fetchError);
    }
    return parsed.toObject();
}

bool isBindingDenial(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TolvaneApiException& apiError) {
        return apiError.isBackendBindingDenial();
    } catch (...) {
        return false;
    }
}

QCoro::Task<VerifiedBackendBinding> runResolution(Resolution resolution, BackendBindingBootstrap::Fetch fetch)
{
    const QString floorKey = BackendBindingBootstrap::kFloorKeyPrefix.toString() + resolution.key;
    const QString envelopeKey = BackendBindingBootstrap::kEnvelopeKeyPrefix.toString() + resolution.key;
    const qint64 floor = co_await readFloor(resolution.secureStore, floorKey);

    JsonObject envelope;
    bool fresh = false;
    std::exception_ptr fetchError;
    try {
        envelope = co_await fetch();
        fresh = true;
    } catch (...) {
        fetchError = std::current_exception();
    }
    if (!fresh) {
        if (isBindingDenial(fetchError)) {
            std::rethrow_exception(fetchError);
        }
        envelope = cachedEnvelope(resolution.preferences.get(), envelopeKey, fetchError);
    }

    VerifiedBackendBinding binding = resolution.verifier->verify(envelope, resolution.identity, floor);
    co_await resolution.secureStore->write(floorKey, QString::number(binding.revision));
    if (fresh && resolution.preferences) {
        resolution.preferences->setString(envelopeKey, writeJsonString(envelope));
    }
    co_return binding;
}

} // namespace

BackendBindingBootstrap::BackendBindingBootstrap(BackendBindingVerifier verifier,
                                                 std::shared_ptr<SecureStore> secureStore,
                                                 std::shared_ptr<BackendBindingResolutions> resolutions)
    : m_verifier(std::make_shared<const BackendBindingVerifier>(std::move(verifier))),
      m_secureStore(std::move(secureStore)), m_resolutions(std::move(resolutions))
{
    if (!m_resolutions) {
        throw ArgumentError(QStringLiteral("Backend binding resolutions are required"));
    }
}

QCoro::Task<VerifiedBackendBinding> BackendBindingBootstrap::resolve(QString appVersion, qint64 build, QString channel,
                                                                     Fetch fetch,
                                                                     std::shared_ptr<PreferencesStore> preferences,
                                                                     QString apiBaseUrl)
{
    Resolution resolution{
        .verifier = m_verifier,
        .secureStore = m_secureStore,
        .preferences = std::move(preferences),
        .identity = BackendBindingIdentity{.appVersion = appVersion, .build = build, .channel = channel},
        .key = resolutionKey(apiBaseUrl, channel, build, appVersion),
    };
    const QString key = resolution.key;
    BackendBindingResolutions::Start start = [resolution = std::move(resolution), fetch = std::move(fetch)]() {
        return runResolution(resolution, fetch);
    };
    return m_resolutions->join(key, std::move(start));
}

QString BackendBindingBootstrap::resolutionKey(const QString& apiBaseUrl, const QString& channel, qint64 build,
                                               const QString& appVersion)
{
    return writeJsonString(JsonArray{JsonValue(apiBaseUrl), JsonValue(channel), JsonValue(build), JsonValue(qint64(1)),
                                     JsonValue(appVersion)});
}

QString BackendBindingBootstrap::resolvePath(const QString& channel, qint64 build)
{
    return QStringLiteral("/backend/binding/resolve/?channel=") + QString::fromLatin1(QUrl::toPercentEncoding(channel))
        + QStringLiteral("&build=") + QString::number(build) + QStringLiteral("&contract=1");
}

} // namespace vesk
