#pragma once

#include "core/api/manifest/secure_vesk_route_sequence_store.h"
#include "core/api/manifest/vesk_route_manifest_verifier.h"
#include "core/util/async/one_shot.h"

#include <memory>

namespace vesk {

class PreferencesStore;
class SecureStore;
class TimerSource;
class VeskRouteController;

// Installs the cached signed route manifest at start and fetches a fresh one
// in the background from the primary route, under the anti-rollback floor.
class VeskRouteBootstrap : public std::enable_shared_from_this<VeskRouteBootstrap> {
public:
    // Throws StateError "A production Vesk client requires a pinned route
    // manifest key." when the build pins no usable key.
    VeskRouteBootstrap(std::shared_ptr<SecureStore> secureStore, const Clock& clock,
                       std::shared_ptr<TimerSource> timers);
    VeskRouteBootstrap(VeskRouteManifestVerifier verifier, std::shared_ptr<SecureStore> secureStore,
                       std::shared_ptr<TimerSource> timers);

    // Never throws. Starts refresh() without waiting for it.
    [[nodiscard]] QCoro::Task<void> initialize(std::shared_ptr<VeskRouteController> controller,
                                               std::shared_ptr<PreferencesStore> preferences);
    // Never throws.
    [[nodiscard]] QCoro::Task<void> refresh(std::shared_ptr<VeskRouteController> controller,
                                            std::shared_ptr<PreferencesStore> preferences, qint64 floor);

    // Completes when the refresh that the last initialize() started has ended
    // (at once when it started none).
    [[nodiscard]] QCoro::Task<void> whenRefreshed() const { return m_refreshed.wait(); }

    [[nodiscard]] const VeskRouteManifestVerifier& verifier() const noexcept { return m_verifier; }

    static constexpr qint64 kFetchTimeoutMicros = 4'000'000;
    static constexpr qint64 kMaxBodyBytes = 65536;
    static constexpr QStringView kCachedEnvelopeKey = u"vesk.network_routes.signed_envelope.v1";
    static constexpr QStringView kManifestPath = u"/network/routes/manifest/";

private:
    static QCoro::Task<void> initializeImpl(std::shared_ptr<VeskRouteBootstrap> self,
                                            std::shared_ptr<VeskRouteController> controller,
                                            std::shared_ptr<PreferencesStore> preferences);
    static QCoro::Task<void> refreshImpl(std::shared_ptr<VeskRouteBootstrap> self,
                                         std::shared_ptr<VeskRouteController> controller,
                                         std::shared_ptr<PreferencesStore> preferences, qint64 floor);

    VeskRouteManifestVerifier m_verifier;
    SecureVeskRouteSequenceStore m_sequenceStore;
    std::shared_ptr<TimerSource> m_timers;
    OneShot<void> m_refreshed;
};

} // namespace vesk
