#include "core/state/people/public_profile_payloads.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/util/clock.h"

#include <QUrl>

namespace vesk {

PublicProfilePayloads::PublicProfilePayloads(StateHost& host, QObject* parent) : QObject(parent), m_host(host) {}

bool PublicProfilePayloads::holds(const std::optional<AppAccountBoundary>& boundary) const
{
    return !boundary || m_host.isCurrentAccountBoundary(*boundary);
}

bool PublicProfilePayloads::isCoolingDown(const QString& key) const
{
    const Instant* until = m_cooldowns.find(key);
    return until && *until > m_host.clock().now();
}

QCoro::Task<JsonObject> PublicProfilePayloads::load(QString normalizedUsername, QString key,
                                                    std::optional<AppAccountBoundary> boundary,
                                                    std::shared_ptr<TolvaneApi> client, bool refresh)
{
    if (!holds(boundary)) {
        co_return JsonObject();
    }
    if (!m_loads.contains(key)) {
        if (refresh) {
            m_cache.remove(key);
            m_cooldowns.remove(key);
        }
        const Instant now = m_host.clock().now();
        if (const Entry* entry = m_cache.find(key)) {
            if (entry->expiresAt > now) {
                // A named copy: QCoro 0.8 moves from an lvalue it is handed.
                JsonObject payload = entry->payload;
                co_return payload;
            }
            m_cache.remove(key);
        }
        if (isCoolingDown(key)) {
            throw TolvaneApiException(503, QStringLiteral("profile_lookup_cooldown"));
        }
    }
    auto start = [this, normalizedUsername, key, boundary, client] {
        return fetch(normalizedUsername, key, boundary, client);
    };
    co_return co_await m_loads.run(key, std::move(start));
}

QCoro::Task<JsonObject> PublicProfilePayloads::fetch(QString normalizedUsername, QString key,
                                                     std::optional<AppAccountBoundary> boundary,
                                                     std::shared_ptr<TolvaneApi> client)
{
    const QString path = QStringLiteral("/social/public-profile/?username=")
        + QString::fromLatin1(QUrl::toPercentEncoding(normalizedUsername));
    const AccountScope scope(m_host, this, boundary);
    QCoro::Task<AccountAnswer<JsonObject>> request = settle(scope, client->getJson(path));
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return JsonObject();
    }
    if (settled.failed()) {
        m_cooldowns.insert(key, m_host.clock().now().plusMicros(kLifetimeMicros));
        while (m_cooldowns.size() > kMaxEntries) {
            m_cooldowns.removeOldest();
        }
        settled.rethrowFailure();
    }
    const JsonObject& answer = settled.get();
    m_cooldowns.remove(key);
    m_cache.insert(key, {answer, m_host.clock().now().plusMicros(kLifetimeMicros)});
    while (m_cache.size() > kMaxEntries) {
        m_cache.removeOldest();
    }
    co_return answer;
}

void PublicProfilePayloads::forget(const QString& key)
{
    m_cache.remove(key);
    m_cooldowns.remove(key);
}

void PublicProfilePayloads::clearCacheAndCooldowns()
{
    m_cache.clear();
    m_cooldowns.clear();
}

void PublicProfilePayloads::reset()
{
    clearCacheAndCooldowns();
    m_loads.clear();
}

} // namespace vesk
