#pragma once

#include "core/json/json_value.h"
#include "core/models/privacy_change.h"
#include "core/models/privacy_settings.h"
#include "core/state/app_account_boundary.h"
#include "core/state/auth/facet_lifetime.h"
#include "core/util/async/one_shot.h"

#include <qcoro/qcorotask.h>

#include <deque>
#include <memory>
#include <optional>

namespace vesk {

class AppStateSecurity;
class AsyncRuntime;
class StateHost;

// One queued privacy edit and the promise its caller awaits.
struct PendingPrivacyChange {
    PrivacyChange change;
    JsonObject legalDocumentVersions;
    OneShot<bool> completer;
};

// Privacy edits show at once and are saved in the background, one PATCH at
// a time, each against the settings the service last confirmed. A lost
// answer is settled by reading the settings back. The queue belongs to one
// account: a sign-out, an account switch or disposal cancels it.
class PrivacyChangeQueue {
public:
    using Queue = std::deque<PendingPrivacyChange>;

    PrivacyChangeQueue(StateHost& host, AppStateSecurity& security, AsyncRuntime& runtime);
    PrivacyChangeQueue(const PrivacyChangeQueue&) = delete;
    PrivacyChangeQueue& operator=(const PrivacyChangeQueue&) = delete;

    // True when this edit was saved and confirmed; false when it failed or
    // was cancelled. `legalDocumentVersions` goes out only when the edit
    // makes the profile public.
    [[nodiscard]] QCoro::Task<bool> updatePrivacy(PrivacySettings settings, JsonObject legalDocumentVersions = {});
    // Completes every waiting edit with false and starts an empty queue.
    void cancelPrivacyChanges();

    // Edits wait, and the queue still belongs to the present account.
    [[nodiscard]] bool pendingForCurrentAccount() const;
    [[nodiscard]] std::size_t pendingCount() const noexcept { return m_queue->size(); }

private:
    [[nodiscard]] QCoro::Task<void> savePrivacyChanges(AppAccountBoundary boundary, std::shared_ptr<Queue> queue,
                                                       PrivacySettings confirmed);
    [[nodiscard]] QCoro::Task<void> saveLoop(AppAccountBoundary boundary, std::shared_ptr<Queue> queue,
                                             PrivacySettings confirmed, FacetLifetime::Watch watch);
    [[nodiscard]] JsonObject patchBody(const PendingPrivacyChange& head, const PrivacySettings& confirmed,
                                       const PrivacySettings& desired) const;
    static void failRemaining(Queue& queue);

    StateHost& m_host;
    AppStateSecurity& m_security;
    AsyncRuntime& m_runtime;
    // Compared by identity: a saver whose queue was replaced stops.
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    std::optional<AppAccountBoundary> m_boundary;
    FacetLifetime m_lifetime;
};

} // namespace vesk
