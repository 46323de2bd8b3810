#pragma once

#include "core/api/binding/backend_binding_verifier.h"
#include "core/api/routes/backend_route_state.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class BackendBindingResolutions;
class JsonObject;
class PreferencesStore;
class SecureStore;

// Resolves this installation's backend binding: fetched and verified, with
// the revision floor in the secure store and the last good envelope in the
// preferences as a fallback for short outages. The caller creates one and
// keeps it for the life of the program.
class BackendBindingBootstrap {
public:
    using Fetch = std::function<QCoro::Task<JsonObject>()>;

    BackendBindingBootstrap(BackendBindingVerifier verifier, std::shared_ptr<SecureStore> secureStore,
                            std::shared_ptr<BackendBindingResolutions> resolutions);

    // Concurrent calls with one identity share one fetch. Fails with the
    // verifier's format errors, "Backend revision floor unavailable", the
    // secure store's own error, a denial from the service, or the fetch's
    // error when no usable cached envelope exists.
    [[nodiscard]] QCoro::Task<VerifiedBackendBinding> resolve(QString appVersion, qint64 build, QString channel,
                                                              Fetch fetch, std::shared_ptr<PreferencesStore> preferences,
                                                              QString apiBaseUrl);

    // The JSON text of [API base URL, channel, build, 1, application version].
    [[nodiscard]] static QString resolutionKey(const QString& apiBaseUrl, const QString& channel, qint64 build,
                                               const QString& appVersion);
    // "/backend/binding/resolve/" with "channel", "build" and "contract", in that order.
    [[nodiscard]] static QString resolvePath(const QString& channel, qint64 build);

    static constexpr QStringView kEnvelopeKeyPrefix = u"vesk.backend_binding.envelope.v1:";
    static constexpr QStringView kFloorKeyPrefix = u"vesk.backend_binding.floor.v1:";
    static constexpr qsizetype kMaxCachedEnvelopeLength = 100'000;

private:
    std::shared_ptr<const BackendBindingVerifier> m_verifier;
    std::shared_ptr<SecureStore> m_secureStore;
    std::shared_ptr<BackendBindingResolutions> m_resolutions;
};

} // namespace vesk
