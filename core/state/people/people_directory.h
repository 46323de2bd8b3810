#pragma once

#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/app_account_boundary.h"
#include "core/util/async/keyed_flights.h"
#include "core/util/ordered_string_map.h"
#include "core/util/instant.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppStateChat;
class ContactBook;
class PublicProfilePayloads;
class StateHost;
class TolvaneApi;
class AppStateVesks;

// Everyone the state has met, and usernames turned into users on demand.
// Lookups of one key share one request; a failed lookup rests for 30
// seconds; all bookkeeping is keyed by account ("<user id>::<username>"),
// so one account never sees another account's answers.
class PeopleDirectory : public QObject {
public:
    static constexpr qint64 kCooldownMicros = 30'000'000;

    PeopleDirectory(StateHost& host, const ContactBook& contacts, AppStateChat& chat, const AppStateVesks& vesks,
                    QObject* parent = nullptr);
    ~PeopleDirectory() override;

    // The signed-in user, the discovered users, the loaded vesks as users,
    // the active vesk's members and every chat participant, in that order;
    // the same person may come several times. `visit` answers false to stop.
    void forEachKnownUser(const std::function<bool(const TolvaneUser&)>& visit) const;
    [[nodiscard]] QList<TolvaneUser> knownUsers() const;
    // The contact view of the first known user with that normalised username.
    [[nodiscard]] std::optional<TolvaneUser> knownUserByUsername(const QString& normalizedUsername) const;
    [[nodiscard]] QString userLookupKey(const QString& normalizedUsername,
                                        const std::optional<AppAccountBoundary>& boundary = std::nullopt) const;

    // Never fails and never sends a request without a token.
    [[nodiscard]] QCoro::Task<std::optional<TolvaneUser>> findUserByUsername(
        QString username, std::optional<AppAccountBoundary> accountBoundary = std::nullopt,
        std::shared_ptr<TolvaneApi> requestApi = nullptr);
    // Stores the user's contact view (merged with an earlier copy) and
    // answers it.
    TolvaneUser rememberDiscoveredUser(const TolvaneUser& user);

    [[nodiscard]] QCoro::Task<JsonObject> loadPublicUserProfilePayload(QString normalizedUsername,
                                                                       std::optional<AppAccountBoundary> boundary,
                                                                       std::shared_ptr<TolvaneApi> client,
                                                                       bool refresh = false);
    // For screens: an empty object when there is nothing to show; a failure
    // of the current account sets the state's error and passes on.
    [[nodiscard]] QCoro::Task<JsonObject> loadPublicUserProfile(QString username, bool refresh = false);
    void invalidatePublicUserProfile(const QString& username);

    [[nodiscard]] bool isUserLookupCoolingDown(const QString& username) const;
    [[nodiscard]] bool isUserLookupComplete(const QString& username) const;

    [[nodiscard]] const OrderedStringMap<TolvaneUser>& discoveredUsers() const noexcept { return m_discovered; }
    [[nodiscard]] bool isLookupRunning(const QString& key) const { return m_lookups.contains(key); }
    [[nodiscard]] PublicProfilePayloads& publicProfiles() const noexcept { return *m_payloads; }

    // The blocking purge: matching discovered users go, the username's
    // completed lookup is forgotten and both public-profile maps empty.
    void forgetBlockedUser(const std::function<bool(const TolvaneUser&)>& matches, const QString& normalizedUsername);
    // The account reset.
    void reset();

private:
    [[nodiscard]] QCoro::Task<std::optional<TolvaneUser>> performUserLookup(QString normalizedUsername,
                                                                            std::optional<AppAccountBoundary> boundary,
                                                                            QString key,
                                                                            std::shared_ptr<TolvaneApi> client);
    [[nodiscard]] bool holds(const std::optional<AppAccountBoundary>& boundary) const;
    [[nodiscard]] bool isCoolingDownKey(const QString& key) const;

    StateHost& m_host;
    const ContactBook& m_contacts;
    AppStateChat& m_chat;
    const AppStateVesks& m_vesks;
    PublicProfilePayloads* m_payloads;

    OrderedStringMap<TolvaneUser> m_discovered;
    KeyedFlights<std::optional<TolvaneUser>> m_lookups;
    QSet<QString> m_completedLookups;
    QHash<QString, Instant> m_lookupCooldowns;
};

} // namespace vesk
