#pragma once

#include "core/json/json_value.h"
#include "core/state/app_account_boundary.h"
#include "core/util/async/keyed_flights.h"
#include "core/util/ordered_string_map.h"
#include "core/util/instant.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class StateHost;
class TolvaneApi;

// The public-profile answers of the service per lookup key: running loads
// shared by their callers, answers cached for 30 seconds, and a 30-second
// cool-down after a failed load. Cache and cool-downs hold at most 256 keys
// each, the oldest inserted going first.
class PublicProfilePayloads : public QObject {
public:
    static constexpr qint64 kLifetimeMicros = 30'000'000;
    static constexpr qsizetype kMaxEntries = 256;

    explicit PublicProfilePayloads(StateHost& host, QObject* parent = nullptr);

    // The payload of the normalised username under `key`: the running load,
    // else a fresh cached copy (unless `refresh`), else a new load. Throws
    // TolvaneApiException 503 "profile_lookup_cooldown" during the key's
    // cool-down. An answer after the boundary stopped holding is an empty
    // object (nothing cached); a failure then passes without a cool-down.
    [[nodiscard]] QCoro::Task<JsonObject> load(QString normalizedUsername, QString key,
                                               std::optional<AppAccountBoundary> boundary,
                                               std::shared_ptr<TolvaneApi> client, bool refresh);

    void forget(const QString& key);
    // Cache and cool-downs emptied; running loads stay shared.
    void clearCacheAndCooldowns();
    void reset();

    [[nodiscard]] bool isCached(const QString& key) const { return m_cache.contains(key); }
    [[nodiscard]] bool isCoolingDown(const QString& key) const;
    [[nodiscard]] qsizetype cachedCount() const { return m_cache.size(); }
    [[nodiscard]] qsizetype cooldownCount() const { return m_cooldowns.size(); }
    [[nodiscard]] bool isLoading(const QString& key) const { return m_loads.contains(key); }

private:
    struct Entry {
        JsonObject payload;
        Instant expiresAt;
    };

    [[nodiscard]] QCoro::Task<JsonObject> fetch(QString normalizedUsername, QString key,
                                                std::optional<AppAccountBoundary> boundary,
                                                std::shared_ptr<TolvaneApi> client);
    [[nodiscard]] bool holds(const std::optional<AppAccountBoundary>& boundary) const;

    StateHost& m_host;
    KeyedFlights<JsonObject> m_loads;
    OrderedStringMap<Entry> m_cache;
    OrderedStringMap<Instant> m_cooldowns;
};

} // namespace vesk
