#pragma once

#include "core/app_update/app_update_offer.h"
#include "core/app_update/app_update_progress.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class AppInfoBridge;
class Clock;
class PreferencesStore;
class TimerSource;
class TolvaneApi;

struct AppUpdateServiceOptions {
    std::shared_ptr<TolvaneApi> api;
    std::shared_ptr<AppInfoBridge> bridge;
    // Device-wide: the cached policy and the deferral times.
    std::shared_ptr<PreferencesStore> preferences;
    // The system clock when null; must outlive the service.
    const Clock* clock = nullptr;
    // The 8 s limit of the policy fetch; Qt timers when empty.
    std::shared_ptr<TimerSource> timers;
};

// Whether a newer desktop release is published for this installation,
// whether it is mandatory, and when an optional offer may be shown again.
class AppUpdateService : public std::enable_shared_from_this<AppUpdateService> {
public:
    explicit AppUpdateService(AppUpdateServiceOptions options);

    // The offer of the published policy (or of the cached one when the
    // fetch fails and requireFresh is not set). Throws the fetch's error
    // with requireFresh or without a cached policy.
    [[nodiscard]] QCoro::Task<std::optional<AppUpdateOffer>> check(bool requireFresh = false);
    [[nodiscard]] QCoro::Task<bool> shouldPromptOptional(AppUpdateOffer offer, bool force = false);
    [[nodiscard]] QCoro::Task<void> deferOptional(AppUpdateOffer offer);
    // Confirm the offer is still the published one, then act on it.
    [[nodiscard]] QCoro::Task<AppUpdateProgress> startUpdate(AppUpdateOffer offer);
    [[nodiscard]] QCoro::Task<AppUpdateProgress> installUpdate(AppUpdateOffer offer);

    static constexpr qint64 kFetchTimeoutMicros = 8'000'000;
    static constexpr qint64 kOptionalPolicyMaxAgeMicros = 86'400'000'000;
    static constexpr qint64 kPromptIntervalMicros = 86'400'000'000;
    static constexpr char16_t kPolicyKey[] = u"vesk_app_release_policy_v3";

private:
    [[nodiscard]] QCoro::Task<bool> confirmedFresh(AppUpdateOffer offer);

    AppUpdateServiceOptions m_options;
};

} // namespace vesk
