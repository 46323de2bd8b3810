#include "core/state/people/friend_operations.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/failure_text.h"
#include "core/state/host/state_host.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/numeric_user_id.h"
#include "core/state/people/people_directory.h"
#include "core/util/path_segments.h"

#include <QPointer>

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
    QPointer<FriendOperations> self(this);
    if (m_host.isAuthenticated()) {
        // The answer belongs to the account that asked: after a switch it
        // must not land in the next account's friends.
        const AppAccountBoundary boundary = m_host.captureAccountBoundary();
        const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
        std::optional<qint64> id = numericUserId(user.id());
        if (!id) {
            QCoro::Task<std::optional<TolvaneUser>> lookup = m_people.findUserByUsername(name, boundary, client);
            const std::optional<TolvaneUser> found = co_await std::move(lookup);
            if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
                co_return false;
            }
            id = found ? numericUserId(found->id()) : std::nullopt;
        }
        if (!id) {
            m_host.setError(QStringLiteral("Пользователь не найден."));
            m_host.notifyListeners();
            co_return false;
        }
        const QString idText = QString::number(*id);
        const QString path = buildPath({u"social", u"users", idText, u"follow"});
        std::exception_ptr failure;
        try {
            QCoro::Task<JsonObject> request = follow ? client->postJson(path) : client->deleteJson(path);
            co_await std::move(request);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        if (failure) {
            m_host.setError(failureText(failure));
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
