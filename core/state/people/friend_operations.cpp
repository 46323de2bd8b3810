#include "core/state/people/friend_operations.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/failure_text.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/numeric_user_id.h"
#include "core/state/people/people_directory.h"
#include "core/util/path_segments.h"


namespace vesk {

FriendOperations::FriendOperations(StateHost& host, ContactBook& contacts, PeopleDirectory& people, QObject* parent)
    : QObject(parent), m_host(host), m_contacts(contacts), m_people(people)
{
}

QCoro::Task<bool> FriendOperations::addFriend(TolvaneUser user)
{
    co_return co_await change(std::move(user), true);
}

QCoro::Task<bool> FriendOperations::removeFriend(TolvaneUser user)
{
    co_return co_await change(std::move(user), false);
}

QCoro::Task<bool> FriendOperations::change(TolvaneUser user, bool follow)
{
    const QString name = normalizeUsername(user.username());
    if (name.isEmpty()) {
        co_return false;
    }
    if (!follow && !m_host.isAuthenticated() && !m_contacts.friendUsernames().contains(name)) {
        co_return true;
    }
    if (m_host.isAuthenticated()) {
        // The answer belongs to the account that asked: after a switch it
        // must not land in the next account's friends.
        const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
        std::optional<qint64> id = numericUserId(user.id());
        if (!id) {
            QCoro::Task<AccountAnswer<std::optional<TolvaneUser>>> lookup =
                settle(scope, m_people.findUserByUsername(name, *scope.boundary(), scope.api()));
            const AccountAnswer<std::optional<TolvaneUser>> found = co_await std::move(lookup);
            if (found.isStale()) {
                co_return false;
            }
            found.rethrowFailure();
            id = found.get() ? numericUserId(found.get()->id()) : std::nullopt;
        }
        if (!id) {
            m_host.setError(QStringLiteral("Пользователь не найден."));
            m_host.notifyListeners();
            co_return false;
        }
        const QString idText = QString::number(*id);
        auto request = [idText, follow](TolvaneApi& api) {
            const QString path = buildPath({u"social", u"users", idText, u"follow"});
            return follow ? api.postJson(path) : api.deleteJson(path);
        };
        QCoro::Task<AccountAnswer<JsonObject>> sending = accountCall<JsonObject>(scope, request);
        const AccountAnswer<JsonObject> sent = co_await std::move(sending);
        if (sent.isStale()) {
            co_return false;
        }
        if (sent.failed()) {
            m_host.setError(failureText(sent.error()));
            m_host.notifyListeners();
            co_return false;
        }
    }
    QSet<QString> friends = m_contacts.friendUsernames();
    if (follow) {
        friends.insert(name);
    } else {
        friends.remove(name);
    }
    m_contacts.setFriendUsernames(std::move(friends));
    m_people.invalidatePublicUserProfile(name);
    m_host.setError(std::nullopt);
    m_host.notifyListeners();
    co_await m_contacts.saveContactPrefs();
    co_return true;
}

} // namespace vesk
