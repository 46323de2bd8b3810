#include "core/state/people/people_search.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/state/account_keys.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/people_directory.h"
#include "core/state/people/vesk_search_payload.h"
#include "core/state/state_json.h"
#include "core/util/text_checks.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace vesk {

namespace {

// Whether the failure came from the service or the network.
bool isTolvaneFailure(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A TolvaneApiException with status 404.
bool isNotFound(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const TolvaneApiException& error) {
        return error.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

QString withoutLeadingAts(const QString& text)
{
    qsizetype at = 0;
    while (at < text.size() && text[at] == u'@') {
        ++at;
    }
    return text.mid(at);
}

QString encodedQuery(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The person object of a search row: its "user", "profile" or "account"
// (the first present), else the row itself.
JsonObject candidateOf(const JsonObject& row)
{
    for (const QStringView key : {QStringView(u"user"), QStringView(u"profile"), QStringView(u"account")}) {
        const JsonValue& value = row.value(key);
        if (!value.isNull()) {
            return value.isObject() ? value.toObject() : row;
        }
    }
    return row;
}

int rankOf(const TolvaneUser& user, const QString& query)
{
    const QString username = normalizeUsername(user.username());
    const QString name = user.displayName().toLower();
    if (username == query) {
        return 0;
    }
    if (username.startsWith(query)) {
        return 1;
    }
    if (name == query) {
        return 2;
    }
    if (name.startsWith(query)) {
        return 3;
    }
    return 4;
}

const QStringList kSearchPaths = {
    QStringLiteral("/social/discover/?scope=users&q="),
    QStringLiteral("/social/users/search/?q="),
    QStringLiteral("/users/search/?q="),
    QStringLiteral("/search/users/?q="),
};

} // namespace

PeopleSearch::PeopleSearch(StateHost& host, PeopleDirectory& people, const ContactBook& contacts,
                           const AppStateVesks& vesks, QObject* parent)
    : QObject(parent), m_host(host), m_people(people), m_contacts(contacts), m_vesks(vesks)
{
}

bool PeopleSearch::isSearchablePersonUser(const TolvaneUser& user) const
{
    if (!user.canAppearInUserSearch()) {
        return false;
    }
    const QString username = normalizeUsername(user.username());
    if (username.isEmpty() || username == normalizeUsername(m_host.user().username())) {
        return false;
    }
    const QString id = user.id().trimmed();
    bool numeric = false;
    const qint64 value = id.toLongLong(&numeric);
    if (numeric && value <= 0) {
        return false;
    }
    if (!id.isEmpty() && id == m_host.user().id().trimmed()) {
        return false;
    }
    for (const VeskItem& vesk : m_vesks.knownVesks()) {
        if (id.isEmpty() ? normalizeUsername(vesk.slug()) == username : vesk.id() == id) {
            return false;
        }
    }
    return true;
}

QList<TolvaneUser> PeopleSearch::knownPeopleMatching(const std::function<bool(const TolvaneUser&)>& keep) const
{
    QList<TolvaneUser> found;
    QSet<QString> seen;
    m_people.forEachKnownUser([&](const TolvaneUser& user) {
        const QString username = normalizeUsername(user.username());
        if (username.isEmpty() || seen.contains(username)) {
            return true;
        }
        seen.insert(username);
        if (isSearchablePersonUser(user) && keep(user)) {
            found.append(m_contacts.contactView(user));
        }
        return true;
    });
    return found;
}

QList<TolvaneUser> PeopleSearch::searchKnownUsers(const QString& query) const
{
    const QString needle = normalizeUsername(query);
    if (needle.isEmpty()) {
        return {};
    }
    return knownPeopleMatching([&needle](const TolvaneUser& user) {
        return (user.displayName() + u' ' + normalizeUsername(user.username())).toLower().contains(needle);
    });
}

QList<TolvaneUser> PeopleSearch::searchableKnownUsers() const
{
    QList<TolvaneUser> found = knownPeopleMatching([](const TolvaneUser&) { return true; });
    const auto shownName = [](const TolvaneUser& user) {
        return (user.displayName().trimmed().isEmpty() ? user.username() : user.displayName()).toLower();
    };
    std::stable_sort(found.begin(), found.end(), [&](const TolvaneUser& a, const TolvaneUser& b) {
        const int byName = QString::compare(shownName(a), shownName(b));
        return byName != 0 ? byName < 0 : normalizeUsername(a.username()) < normalizeUsername(b.username());
    });
    return found;
}

QList<TolvaneUser> PeopleSearch::rankUserSearchResults(const QList<TolvaneUser>& users, const QString& query)
{
    const QString needle = normalizeUsername(query);
    struct Ranked {
        int rank;
        QString username;
        TolvaneUser user;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(users.size());
    for (const TolvaneUser& user : users) {
        ranked.push_back({rankOf(user, needle), normalizeUsername(user.username()), user});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.username < b.username;
    });
    QList<TolvaneUser> ordered;
    ordered.reserve(users.size());
    for (Ranked& entry : ranked) {
        ordered.append(std::move(entry.user));
    }
    return ordered;
}

QCoro::Task<QList<TolvaneUser>> PeopleSearch::searchUsers(QString query, int limit, bool throwOnRemoteError)
{
    const QString text = withoutLeadingAts(query.trimmed());
    if (text.isEmpty() || text.size() > kMaxQueryLength) {
        co_return QList<TolvaneUser>();
    }
    limit = std::clamp(limit, 1, kMaxLimit);
    const QList<TolvaneUser> local = searchKnownUsers(text);
    if (!m_host.isAuthenticated()) {
        co_return QList<TolvaneUser>();
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());

    QHash<QString, TolvaneUser> results;
    for (const TolvaneUser& user : local) {
        results.insert(normalizeUsername(user.username()), user);
    }
    std::exception_ptr remoteError;
    const QString suffix = encodedQuery(text) + QStringLiteral("&limit=") + QString::number(limit);
    for (const QString& prefix : kSearchPaths) {
        const QString path = prefix + suffix;
        auto get = [path](TolvaneApi& api) { return api.getJson(path); };
        QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
        const AccountAnswer<JsonObject> answer = co_await std::move(request);
        if (answer.isStale()) {
            co_return QList<TolvaneUser>();
        }
        if (answer.failed()) {
            remoteError = answer.error();
            if (isNotFound(remoteError)) {
                continue;
            }
            break;
        }
        remoteError = nullptr;
        for (const JsonObject& row : state::responseItems(answer.get(), {QStringLiteral("users")})) {
            const JsonObject candidate = candidateOf(row);
            if (looksLikeVeskSearchPayload(row, candidate)) {
                continue;
            }
            const TolvaneUser user = TolvaneUser::fromJson(candidate);
            const QString username = normalizeUsername(user.username());
            if (!username.isEmpty() && isSearchablePersonUser(user)) {
                results.insert(username, m_people.rememberDiscoveredUser(user));
            }
        }
        break;
    }
    if (remoteError && throwOnRemoteError) {
        std::rethrow_exception(remoteError);
    }
    static const QRegularExpression kExactUsername = anchoredRegex(u"[A-Za-z0-9_.]{3,32}");
    const QString exact = normalizeUsername(text);
    if (!remoteError && results.size() < limit && !results.contains(exact) && fullMatch(kExactUsername, text)) {
        QCoro::Task<AccountAnswer<std::optional<TolvaneUser>>> lookup =
            settle(scope, m_people.findUserByUsername(text, *scope.boundary(), scope.api()));
        const AccountAnswer<std::optional<TolvaneUser>> found = co_await std::move(lookup);
        if (found.isStale()) {
            co_return QList<TolvaneUser>();
        }
        found.rethrowFailure();
        if (const std::optional<TolvaneUser>& user = found.get()) {
            const QString username = normalizeUsername(user->username());
            if (!username.isEmpty() && isSearchablePersonUser(*user)) {
                results.insert(username, *user);
            }
        }
    }
    QList<TolvaneUser> kept;
    for (const TolvaneUser& user : std::as_const(results)) {
        if (isSearchablePersonUser(user)) {
            kept.append(user);
        }
    }
    QList<TolvaneUser> ranked = rankUserSearchResults(kept, text);
    if (ranked.size() > limit) {
        ranked.resize(limit);
    }
    for (TolvaneUser& user : ranked) {
        user = m_contacts.contactView(user);
    }
    co_return ranked;
}

QList<MentionTarget> PeopleSearch::localVeskTargets(const QString& query) const
{
    const QString needle = query.toLower();
    QList<MentionTarget> targets;
    QList<VeskItem> vesks = m_vesks.manageableVesks();
    vesks.append(m_vesks.knownVesks());
    for (const VeskItem& vesk : vesks) {
        if (!(vesk.slug() + u' ' + vesk.title()).toLower().contains(needle)) {
            continue;
        }
        MentionTarget::Fields f;
        f.entityType = MentionEntityType::Vesk;
        f.entityId = vesk.id();
        f.handle = vesk.slug();
        f.displayName = vesk.title();
        f.avatarUrl = vesk.avatarUrl();
        f.verified = vesk.verified();
        targets.append(MentionTarget(std::move(f)));
    }
    return targets;
}

QCoro::Task<QList<MentionTarget>> PeopleSearch::searchMentionTargets(QString query)
{
    const QString text = withoutLeadingAts(query.trimmed());
    if (text.isEmpty()) {
        co_return QList<MentionTarget>();
    }
    // Every answer belongs to the account that asked: a switch during a wait
    // answers nothing rather than the old account's candidates.
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    if (m_host.isAuthenticated()) {
        const QString path = QStringLiteral("/social/mentions/search/?q=") + encodedQuery(text)
            + QStringLiteral("&limit=") + QString::number(kMentionLimit);
        auto get = [path](TolvaneApi& api) { return api.getJson(path); };
        QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
        const AccountAnswer<JsonObject> answer = co_await std::move(request);
        if (answer.isStale()) {
            co_return QList<MentionTarget>();
        }
        // Only a 404 (no such search on this service) falls back below.
        if (answer.failed() && isTolvaneFailure(answer.error()) && !isNotFound(answer.error())) {
            co_return QList<MentionTarget>();
        }
        if (!answer.failed()) {
            QList<MentionTarget> candidates;
            const QStringList keys = {QStringLiteral("mention_candidates"), QStringLiteral("candidates")};
            for (const JsonObject& item : state::responseItems(answer.get(), keys)) {
                MentionTarget target = MentionTarget::fromJson(item);
                if (!target.entityId().isEmpty() && !target.handle().trimmed().isEmpty()) {
                    candidates.append(std::move(target));
                }
            }
            if (!candidates.isEmpty()) {
                if (candidates.size() > kMentionLimit) {
                    candidates.resize(kMentionLimit);
                }
                co_return candidates;
            }
        }
    }
    const QList<MentionTarget> vesks = localVeskTargets(text);
    QCoro::Task<AccountAnswer<QList<TolvaneUser>>> search = settle(scope, searchUsers(text, kMentionLimit));
    const AccountAnswer<QList<TolvaneUser>> people = co_await std::move(search);
    if (people.isStale()) {
        co_return QList<MentionTarget>();
    }
    people.rethrowFailure();
    QList<MentionTarget> targets;
    QSet<QString> seen;
    const auto add = [&](const MentionTarget& target) {
        if (targets.size() < kMentionLimit && !seen.contains(target.identityKey())) {
            seen.insert(target.identityKey());
            targets.append(target);
        }
    };
    for (const TolvaneUser& user : people.get()) {
        add(MentionTarget::user(user));
    }
    for (const MentionTarget& vesk : vesks) {
        add(vesk);
    }
    co_return targets;
}

} // namespace vesk
