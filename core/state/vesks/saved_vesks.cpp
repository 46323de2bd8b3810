#include "core/state/vesks/saved_vesks.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/json_readers.h"
#include "core/models/vesk_item.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"
#include "core/storage/preferences_store.h"
#include "core/util/path_segments.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace vesk {

SavedVesks::SavedVesks(StateHost& host, QObject* parent) : QObject(parent), m_host(host) {}

bool SavedVesks::isVeskSaved(const VeskItem& vesk) const
{
    return m_saved.contains(vesk.id().trimmed());
}

void SavedVesks::replaceSaved(const QString& veskId, bool saved)
{
    QSet<QString> ids = m_saved;
    if (saved) {
        ids.insert(veskId);
    } else {
        ids.remove(veskId);
    }
    m_saved = std::move(ids);
}

QCoro::Task<void> SavedVesks::loadSavedVeskPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    const std::optional<QStringList> stored = preferences->getStringList(m_host.accountPrefsKey(kLegacyKey));
    if (!stored) {
        // Nothing left of the earlier version: the service's set stays as it
        // is, so a refresh never shows saved vesks as unsaved.
        co_return;
    }
    QSet<QString> legacy;
    for (const QString& id : *stored) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty()) {
            legacy.insert(trimmed);
        }
    }
    m_legacy = legacy;
    m_saved = m_saved | legacy;
}

QCoro::Task<void> SavedVesks::loadSavedVesks()
{
    if (!m_host.isAuthenticated()) {
        m_saved = {};
        co_return;
    }
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return;
    }
    const AccountScope scope(m_host, this, *boundary);
    QCoro::Task<AccountAnswer<void>> sync = settle(scope, syncFromService(*boundary));
    const AccountAnswer<void> synced = co_await std::move(sync);
    if (!synced.failed()) {
        co_return;
    }
    try {
        synced.rethrowFailure();
    } catch (const TolvaneApiException& error) {
        if (m_host.isInvalidAuthFailure(error)) {
            throw;
        }
    } catch (...) {
    }
    m_host.setError(failureText(synced.error()));
    m_host.notifyListeners();
}

QCoro::Task<void> SavedVesks::syncFromService(AppAccountBoundary boundary)
{
    const AccountScope scope(m_host, this, boundary);
    const std::shared_ptr<PreferencesStore> preferences = m_host.preferences();
    if (!scope.holds()) {
        co_return;
    }
    QStringList upload(m_legacy.cbegin(), m_legacy.cend());
    upload.sort();
    for (qsizetype start = 0; start < upload.size(); start += kUploadChunk) {
        JsonArray chunk;
        for (const QString& id : upload.mid(start, kUploadChunk)) {
            chunk.append(id);
        }
        const JsonObject body{{QStringLiteral("vesk_ids"), chunk}};
        auto post = [body](TolvaneApi& api) { return api.postJson(QStringLiteral("/social/vesks/saved/sync/"), body); };
        QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, post);
        const AccountAnswer<JsonObject> sent = co_await std::move(request);
        if (sent.isStale()) {
            co_return;
        }
        sent.rethrowFailure();
    }
    QSet<QString> downloaded;
    for (qint64 offset = 0; offset <= kMaxOffset;) {
        const QString path = QStringLiteral("/social/vesks/saved/?limit=%1&offset=%2").arg(kPageSize).arg(offset);
        auto get = [path](TolvaneApi& api) { return api.getJson(path); };
        QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
        const AccountAnswer<JsonObject> answer = co_await std::move(request);
        if (answer.isStale()) {
            co_return;
        }
        answer.rethrowFailure();
        const JsonObject& page = answer.get();
        QStringList ids;
        for (const JsonValue& value : page.value(u"saved_vesk_ids").toArray()) {
            const QString id = models::str(value).trimmed();
            if (!id.isEmpty()) {
                ids.append(id);
            }
        }
        const QList<JsonObject> results = state::list(page.value(u"results"));
        if (!ids.isEmpty()) {
            downloaded.unite(QSet<QString>(ids.cbegin(), ids.cend()));
        } else {
            for (const JsonObject& row : results) {
                const QString id = models::str(state::map(row.value(u"vesk")).value(u"id")).trimmed();
                if (!id.isEmpty()) {
                    downloaded.insert(id);
                }
            }
        }
        const qint64 step = !results.isEmpty() ? results.size() : ids.size();
        if (!models::isExactlyTrue(page.value(u"has_more")) || step < 1) {
            break;
        }
        offset += step;
    }
    if (!scope.holds()) {
        co_return;
    }
    preferences->remove(m_host.accountPrefsKey(kLegacyKey));
    if (!scope.holds()) {
        co_return;
    }
    m_legacy = {};
    m_saved = downloaded;
    m_host.notifyListeners();
}

QCoro::Task<bool> SavedVesks::toggleSavedVesk(VeskItem vesk)
{
    const QString id = vesk.id().trimmed();
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!m_host.isAuthenticated() || id.isEmpty() || !boundary) {
        co_return false;
    }
    const bool wasSaved = m_saved.contains(id);
    const bool requested = !wasSaved;
    const qint64 generation = ++m_toggleGenerations[id];
    replaceSaved(id, requested);
    m_host.notifyListeners();

    const AccountScope scope(m_host, this, *boundary);
    QCoro::Task<AccountAnswer<JsonObject>> request = settle(scope, queueSavedVeskMutation(id, requested, *boundary));
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    const std::exception_ptr failure = settled.error();
    const bool newest = m_toggleGenerations.value(id) == generation;
    if (failure) {
        if (newest) {
            replaceSaved(id, wasSaved);
            m_host.setError(failureText(failure));
            m_host.notifyListeners();
        }
        co_return m_saved.contains(id);
    }
    if (!newest) {
        co_return m_saved.contains(id);
    }
    const JsonValue& saved = settled.get().value(u"saved");
    const bool finalState = saved.isBool() ? saved.toBool() : requested;
    replaceSaved(id, finalState);
    m_host.notifyListeners();
    co_return finalState;
}

QCoro::Task<JsonObject> SavedVesks::queueSavedVeskMutation(QString veskId, bool save, AppAccountBoundary boundary)
{
    Pending previous = m_mutations.value(veskId);
    auto mine = std::make_shared<OneShot<JsonObject>>();
    m_mutations.insert(veskId, mine);
    [[maybe_unused]] QCoro::Task<void> running = sendMutation(veskId, save, boundary, previous, mine);
    return mine->wait();
}

QCoro::Task<void> SavedVesks::sendMutation(QString veskId, bool save, AppAccountBoundary boundary, Pending previous,
                                           Pending mine)
{
    QPointer<SavedVesks> self(this);
    if (previous) {
        try {
            QCoro::Task<JsonObject> earlier = previous->wait();
            co_await std::move(earlier);
        } catch (...) {
            // The next request of the vesk runs whatever the earlier one did.
        }
    }
    // A stale scope never reaches the service: the bound client refuses it.
    const AccountScope scope(m_host, this, boundary);
    auto send = [veskId, save](TolvaneApi& api) {
        const QString path = buildPath({u"social", u"vesks", veskId, u"saved"});
        return save ? api.postJson(path) : api.deleteJson(path);
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, send);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (self && m_mutations.value(veskId) == mine) {
        m_mutations.remove(veskId);
    }
    if (answer.isStale()) {
        mine->fail(std::make_exception_ptr(TolvaneApiException::staleAuthContext()));
    } else if (answer.failed()) {
        mine->fail(answer.error());
    } else {
        mine->complete(answer.get());
    }
}

void SavedVesks::forgetVesk(const QString& veskId)
{
    if (m_saved.contains(veskId)) {
        replaceSaved(veskId, false);
    }
    m_legacy.remove(veskId);
    m_toggleGenerations.remove(veskId);
    m_mutations.remove(veskId);
}

void SavedVesks::resetSavedIds()
{
    m_saved = {};
    m_legacy = {};
}

void SavedVesks::resetMutations()
{
    m_toggleGenerations.clear();
    m_mutations.clear();
}

} // namespace vesk
