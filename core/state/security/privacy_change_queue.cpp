#include "core/state/security/privacy_change_queue.h"

#include "core/api/tolvane_api.h"
#include "core/models/account_security_snapshot.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/security/app_state_security.h"
#include "core/state/security/friendly_security_error.h"
#include "core/state/security/privacy_visibility_mode.h"
#include "core/state/security/same_privacy_settings.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/util/async/spawn.h"

#include <vector>

namespace vesk {
namespace {

const QString kSecurityPath = QStringLiteral("/auth/security/");
const QString kSaving = QStringLiteral("Сохраняем приватность...");

PrivacySettings layered(PrivacySettings settings, const PrivacyChangeQueue::Queue& queue)
{
    for (const PendingPrivacyChange& pending : queue) {
        settings = pending.change.applyTo(settings);
    }
    return settings;
}

} // namespace

PrivacyChangeQueue::PrivacyChangeQueue(StateHost& host, AppStateSecurity& security, AsyncRuntime& runtime)
    : m_host(host), m_security(security), m_runtime(runtime)
{
}

bool PrivacyChangeQueue::pendingForCurrentAccount() const
{
    return !m_queue->empty() && m_boundary && m_host.isCurrentAccountBoundary(*m_boundary);
}

void PrivacyChangeQueue::failRemaining(Queue& queue)
{
    // Completing resumes the waiters at once; they may touch the queue.
    std::vector<OneShot<bool>> completers;
    for (const PendingPrivacyChange& pending : queue) {
        completers.push_back(pending.completer);
    }
    queue.clear();
    for (OneShot<bool>& completer : completers) {
        completer.complete(false);
    }
}

void PrivacyChangeQueue::cancelPrivacyChanges()
{
    const std::shared_ptr<Queue> old = std::exchange(m_queue, std::make_shared<Queue>());
    m_boundary.reset();
    m_security.bumpPrivacyRevision();
    failRemaining(*old);
}

QCoro::Task<bool> PrivacyChangeQueue::updatePrivacy(PrivacySettings settings, JsonObject legalDocumentVersions)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary || m_host.isDisposed()) {
        co_return false;
    }
    const PrivacySettings shown = m_security.securitySnapshot().privacy();
    const bool newSaver = m_queue->empty() || !m_boundary || !m_host.isCurrentAccountBoundary(*m_boundary);
    if (newSaver) {
        cancelPrivacyChanges();
        m_boundary = boundary;
    }
    PendingPrivacyChange pending{PrivacyChange(shown, settings), legalDocumentVersions, OneShot<bool>()};
    const OneShot<bool> completer = pending.completer;
    const PrivacyChange& change = m_queue->emplace_back(std::move(pending)).change;
    m_security.bumpPrivacyRevision();
    m_security.setSecuritySnapshot(m_security.securitySnapshot().copyWith({.privacy = change.applyTo(shown)}));
    m_host.setSecurityMessage(kSaving);
    m_host.emit();
    if (newSaver) {
        spawn(m_runtime, savePrivacyChanges(*boundary, m_queue, shown));
    }
    QCoro::Task<bool> outcome = completer.wait();
    const bool saved = co_await std::move(outcome);
    co_return saved;
}

JsonObject PrivacyChangeQueue::patchBody(const PendingPrivacyChange& head, const PrivacySettings& confirmed,
                                         const PrivacySettings& desired) const
{
    JsonObject body = desired.toJson();
    const JsonObject& changed = head.change.fields();
    const bool visibilityChanged = changed.contains(u"profile_visibility");
    if (!visibilityChanged) {
        body.remove(u"is_private_profile");
        body.remove(u"profile_visibility");
    }
    if (!changed.contains(u"show_followers_list")) {
        body.remove(u"show_followers_list");
    }
    if (visibilityChanged && privacyVisibilityMode(confirmed) != u"public" && privacyVisibilityMode(desired) == u"public") {
        body.insert(QStringLiteral("accept_public_data_consent"), true);
        body.insert(QStringLiteral("legal_document_versions"), head.legalDocumentVersions);
        body.insert(QStringLiteral("legal_source"), QStringLiteral("app"));
    }
    return body;
}

QCoro::Task<void> PrivacyChangeQueue::savePrivacyChanges(AppAccountBoundary boundary, std::shared_ptr<Queue> queue,
                                                         PrivacySettings confirmed)
{
    const FacetLifetime::Watch watch = m_lifetime.watch();
    std::exception_ptr escaped;
    try {
        QCoro::Task<void> loop = saveLoop(boundary, queue, std::move(confirmed), watch);
        co_await std::move(loop);
    } catch (...) {
        escaped = std::current_exception();
    }
    // However the loop ended, nothing of this queue stays waiting.
    failRemaining(*queue);
    if (escaped) {
        std::rethrow_exception(escaped);
    }
}

QCoro::Task<void> PrivacyChangeQueue::saveLoop(AppAccountBoundary boundary, std::shared_ptr<Queue> queue,
                                               PrivacySettings confirmed, FacetLifetime::Watch watch)
{
    const AccountScope scope(m_host, watch, boundary);
    // The queue is this saver's only while no newer saver replaced it.
    const auto mine = [this, &queue] { return queue == m_queue; };
    while (!queue->empty() && scope.holds() && mine()) {
        const PendingPrivacyChange head = queue->front();
        const PrivacySettings desired = head.change.applyTo(confirmed);
        const JsonObject body = patchBody(head, confirmed, desired);

        bool saved = false;
        auto patch = [this, body](TolvaneApi&) { return m_host.api()->patchJson(kSecurityPath, body); };
        QCoro::Task<AccountAnswer<JsonObject>> patching = accountCall<JsonObject>(scope, patch);
        const AccountAnswer<JsonObject> patched = co_await std::move(patching);
        if (patched.isStale() || !mine()) {
            co_return;
        }
        const std::exception_ptr failure = patched.error();
        if (!failure) {
            confirmed = AccountSecuritySnapshot::fromJson(patched.get()).privacy();
            saved = true;
        } else {
            // The answer may be lost although the edit reached the service:
            // the service's settings decide.
            auto get = [this](TolvaneApi&) { return m_host.api()->getJson(kSecurityPath); };
            QCoro::Task<AccountAnswer<JsonObject>> reading = accountCall<JsonObject>(scope, get);
            const AccountAnswer<JsonObject> read = co_await std::move(reading);
            if (read.isStale() || !mine()) {
                co_return;
            }
            if (!read.failed()) {
                confirmed = AccountSecuritySnapshot::fromJson(read.get()).privacy();
                saved = samePrivacySettings(confirmed, desired);
            }
        }

        queue->pop_front();
        m_security.bumpPrivacyRevision();
        m_security.setSecuritySnapshot(
            m_security.securitySnapshot().copyWith({.privacy = layered(confirmed, *queue)}));
        if (!queue->empty()) {
            m_host.setSecurityMessage(kSaving);
        } else if (saved) {
            m_host.setSecurityMessage(QStringLiteral("Приватность обновлена."));
        } else {
            m_host.setSecurityMessage(friendlySecurityError(authFailureText(failure)));
        }
        m_host.setError(saved ? std::nullopt : std::optional<QString>(authFailureText(failure)));
        OneShot<bool> completer = head.completer;
        completer.complete(saved);
        if (!watch.alive()) {
            co_return;
        }
        if (!m_host.isDisposed()) {
            m_host.emit();
        }
    }
}

} // namespace vesk
