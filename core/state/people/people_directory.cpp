#include "core/state/people/people_directory.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/chat_thread.h"
#include "core/models/vesk_item.h"
#include "core/state/account_keys.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/merge_chat_user.h"
#include "core/state/people/public_profile_payloads.h"
#include "core/state/state_json.h"
#include "core/util/async/spawn.h"
#include "core/util/clock.h"
#include "core/util/path_segments.h"

#include <QUrl>

namespace vesk {

namespace {

// The profile object of a lookup answer: "profile", then "user", else the
// answer itself.
JsonObject profileObject(const JsonObject& answer)
{
    for (const QStringView key : {QStringView(u"profile"), QStringView(u"user")}) {
        const JsonValue& value = answer.value(key);
        if (!value.isNull()) {
            return state::map(value);
        }
    }
    return answer;
}

bool isNotFoundLike(int status)
{
    return status == 400 || status == 403 || status == 404;
}

// An answer of the service that says there is nobody by that name.
bool isNotFoundFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return isNotFoundLike(error.statusCode());
    } catch (...) {
        return false;
    }
}

} // namespace

PeopleDirectory::PeopleDirectory(StateHost& host, const ContactBook& contacts, AppStateChat& chat,
                                 const AppStateVesks& vesks, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_contacts(contacts)
    , m_chat(chat)
    , m_vesks(vesks)
    , m_payloads(new PublicProfilePayloads(host, this))
{
}

PeopleDirectory::~PeopleDirectory() = default;

bool PeopleDirectory::holds(const std::optional<AppAccountBoundary>& boundary) const
{
    return !boundary || m_host.isCurrentAccountBoundary(*boundary);
}

void PeopleDirectory::forEachKnownUser(const std::function<bool(const TolvaneUser&)>& visit) const
{
    if (!visit(m_host.user())) {
        return;
    }
    for (const TolvaneUser& user : m_discovered.values()) {
        if (!visit(user)) {
            return;
        }
    }
    for (const VeskItem& vesk : m_vesks.knownVesks()) {
        if (!visit(vesk.asUser())) {
            return;
        }
    }
    for (const TolvaneUser& member : m_vesks.activeVeskMembers()) {
        if (!visit(member)) {
            return;
        }
    }
    for (const ChatThread& thread : m_chat.inboxThreads()) {
        for (const TolvaneUser& participant : thread.participants()) {
            if (!visit(participant)) {
                return;
            }
        }
    }
}

QList<TolvaneUser> PeopleDirectory::knownUsers() const
{
    QList<TolvaneUser> users;
    forEachKnownUser([&users](const TolvaneUser& user) {
        users.append(user);
        return true;
    });
    return users;
}

std::optional<TolvaneUser> PeopleDirectory::knownUserByUsername(const QString& normalizedUsername) const
{
    if (normalizedUsername.isEmpty()) {
        return std::nullopt;
    }
    std::optional<TolvaneUser> found;
    forEachKnownUser([&](const TolvaneUser& user) {
        if (normalizeUsername(user.username()) != normalizedUsername) {
            return true;
        }
        found = m_contacts.contactView(user);
        return false;
    });
    return found;
}

QString PeopleDirectory::userLookupKey(const QString& normalizedUsername,
                                       const std::optional<AppAccountBoundary>& boundary) const
{
    const QString accountId = boundary ? boundary->userId : m_host.user().id().trimmed();
    return accountId + QStringLiteral("::") + normalizedUsername;
}

bool PeopleDirectory::isCoolingDownKey(const QString& key) const
{
    const auto it = m_lookupCooldowns.constFind(key);
    return it != m_lookupCooldowns.cend() && *it > m_host.clock().now();
}

bool PeopleDirectory::isUserLookupCoolingDown(const QString& username) const
{
    const QString name = normalizeUsername(username);
    return !name.isEmpty() && isCoolingDownKey(userLookupKey(name));
}

bool PeopleDirectory::isUserLookupComplete(const QString& username) const
{
    const QString name = normalizeUsername(username);
    return name.isEmpty() || m_completedLookups.contains(userLookupKey(name));
}

QCoro::Task<std::optional<TolvaneUser>> PeopleDirectory::findUserByUsername(QString username,
                                                                           std::optional<AppAccountBoundary> accountBoundary,
                                                                           std::shared_ptr<TolvaneApi> requestApi)
{
    const QString name = normalizeUsername(username);
    if (name.isEmpty()) {
        co_return std::nullopt;
    }
    if (name == normalizeUsername(m_host.user().username())) {
        co_return m_contacts.contactView(m_host.user());
    }
    std::optional<AppAccountBoundary> boundary =
        accountBoundary ? accountBoundary : m_host.captureAuthenticatedAccountBoundary();
    if (!holds(boundary)) {
        co_return std::nullopt;
    }
    const QString key = userLookupKey(name, boundary);
    const TolvaneUser* discovered = m_discovered.find(name);
    const bool completed = m_completedLookups.contains(key);
    if (discovered && (!discovered->avatarUrl().trimmed().isEmpty() || completed)) {
        co_return m_contacts.contactView(*discovered);
    }
    if (completed) {
        co_return knownUserByUsername(name);
    }
    if (isCoolingDownKey(key)) {
        if (discovered) {
            co_return m_contacts.contactView(*discovered);
        }
        co_return knownUserByUsername(name);
    }
    auto start = [this, name, boundary, key, requestApi] { return performUserLookup(name, boundary, key, requestApi); };
    co_return co_await m_lookups.run(key, std::move(start));
}

QCoro::Task<std::optional<TolvaneUser>> PeopleDirectory::performUserLookup(QString normalizedUsername,
                                                                          std::optional<AppAccountBoundary> boundary,
                                                                          QString key,
                                                                          std::shared_ptr<TolvaneApi> client)
{
    if (!m_host.isAuthenticated()) {
        co_return knownUserByUsername(normalizedUsername);
    }
    if (!client) {
        client = boundary ? std::shared_ptr<TolvaneApi>(m_host.accountApi(*boundary)) : m_host.api();
    }
    const AccountScope scope(m_host, this, boundary);
    bool failed = false;
    for (int endpoint = 0; endpoint < 2; ++endpoint) {
        std::optional<QCoro::Task<JsonObject>> request;
        if (endpoint == 0) {
            request.emplace(loadPublicUserProfilePayload(normalizedUsername, boundary, client));
        } else {
            // "." and ".." cannot name a user at a path: nobody to find there.
            if (normalizedUsername == u"." || normalizedUsername == u"..") {
                continue;
            }
            try {
                request.emplace(client->getJson(buildPath({u"users", u"by-username", normalizedUsername})));
            } catch (...) {
                failed = true;
                continue;
            }
        }
        QCoro::Task<AccountAnswer<JsonObject>> settling = settle(scope, std::move(*request));
        const AccountAnswer<JsonObject> settled = co_await std::move(settling);
        if (settled.isStale()) {
            co_return std::nullopt;
        }
        if (settled.failed()) {
            if (!isNotFoundFailure(settled.error())) {
                failed = true;
            }
            continue;
        }
        const JsonObject& answer = settled.get();
        const JsonObject profile = profileObject(answer);
        if (!profile.isEmpty()) {
            m_completedLookups.insert(key);
            m_lookupCooldowns.remove(key);
            co_return rememberDiscoveredUser(TolvaneUser::fromJson(profile));
        }
    }
    if (failed) {
        m_lookupCooldowns.insert(key, m_host.clock().now().plusMicros(kCooldownMicros));
    } else {
        m_completedLookups.insert(key);
        m_lookupCooldowns.remove(key);
    }
    co_return knownUserByUsername(normalizedUsername);
}

TolvaneUser PeopleDirectory::rememberDiscoveredUser(const TolvaneUser& user)
{
    const QString name = normalizeUsername(user.username());
    TolvaneUser result = m_contacts.contactView(user);
    if (!name.isEmpty()) {
        if (const TolvaneUser* earlier = m_discovered.find(name)) {
            result = m_contacts.contactView(mergeChatUser(*earlier, user));
        }
        m_discovered.insert(name, result);
    }
    if (m_chat.mergeDiscoveredUserIntoChats(result)) {
        spawn(m_host.asyncRuntime(), m_chat.saveChatInboxCache());
        m_host.notifyListeners();
    }
    return result;
}

QCoro::Task<JsonObject> PeopleDirectory::loadPublicUserProfilePayload(QString normalizedUsername,
                                                                      std::optional<AppAccountBoundary> boundary,
                                                                      std::shared_ptr<TolvaneApi> client,
                                                                      bool refresh)
{
    if (!holds(boundary)) {
        co_return JsonObject();
    }
    const QString key = userLookupKey(normalizedUsername, boundary);
    QCoro::Task<JsonObject> load = m_payloads->load(normalizedUsername, key, boundary, std::move(client), refresh);
    co_return co_await std::move(load);
}

QCoro::Task<JsonObject> PeopleDirectory::loadPublicUserProfile(QString username, bool refresh)
{
    const QString name = normalizeUsername(username);
    if (name.isEmpty() || !m_host.isAuthenticated()) {
        co_return JsonObject();
    }
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return JsonObject();
    }
    const AccountScope scope(m_host, this, boundary);
    QCoro::Task<AccountAnswer<JsonObject>> load =
        settle(scope, loadPublicUserProfilePayload(name, boundary, scope.api(), refresh));
    const AccountAnswer<JsonObject> loaded = co_await std::move(load);
    if (loaded.isStale()) {
        co_return JsonObject();
    }
    if (loaded.failed()) {
        m_host.setError(failureText(loaded.error()));
        m_host.notifyListeners();
        loaded.rethrowFailure();
    }
    co_return loaded.get();
}

void PeopleDirectory::invalidatePublicUserProfile(const QString& username)
{
    const QString name = normalizeUsername(username);
    if (!name.isEmpty()) {
        m_payloads->forget(userLookupKey(name));
    }
}

void PeopleDirectory::forgetBlockedUser(const std::function<bool(const TolvaneUser&)>& matches,
                                        const QString& normalizedUsername)
{
    for (const QString& name : m_discovered.keys()) {
        if (const TolvaneUser* user = m_discovered.find(name); user && matches(*user)) {
            m_discovered.remove(name);
        }
    }
    if (!normalizedUsername.isEmpty()) {
        m_completedLookups.remove(userLookupKey(normalizedUsername));
    }
    m_payloads->clearCacheAndCooldowns();
}

void PeopleDirectory::reset()
{
    m_discovered.clear();
    m_lookups.clear();
    m_completedLookups.clear();
    m_lookupCooldowns.clear();
    m_payloads->reset();
}

} // namespace vesk
