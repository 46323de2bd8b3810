#include "core/state/security/close_friends_list.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/util/path_segments.h"

namespace vesk {
namespace {

const QString kCloseFriendsPath = QStringLiteral("/social/close-friends/");

bool shown(const CloseFriendInfo& entry)
{
    return entry.id() > 0 && !entry.username().isEmpty();
}

} // namespace

CloseFriendsList::CloseFriendsList(StateHost& host) : m_host(host) {}

void CloseFriendsList::fail(const std::exception_ptr& failure)
{
    m_host.setError(authFailureText(failure));
    m_host.emit();
}

QCoro::Task<void> CloseFriendsList::loadCloseFriends(bool silent)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary) {
        co_return;
    }
    const AccountScope scope(m_host, m_lifetime.watch(), *boundary);
    auto get = [this](TolvaneApi&) { return m_host.api()->getJson(kCloseFriendsPath); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return;
    }
    if (settled.failed()) {
        m_host.setError(authFailureText(settled.error()));
    } else {
        const JsonObject& answer = settled.get();
        QList<CloseFriendInfo> entries;
        for (const JsonValue& item : answer.value(u"results").toArray()) {
            if (item.isObject()) {
                CloseFriendInfo entry = CloseFriendInfo::fromJson(item.toObject());
                if (shown(entry)) {
                    entries.append(std::move(entry));
                }
            }
        }
        m_entries = std::move(entries);
    }
    if (!silent) {
        m_host.emit();
    }
}

QCoro::Task<bool> CloseFriendsList::addCloseFriend(QString username)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    const QString name = username.trimmed();
    if (!boundary || name.isEmpty()) {
        co_return false;
    }
    const AccountScope scope(m_host, m_lifetime.watch(), *boundary);
    auto post = [this, name](TolvaneApi&) {
        return m_host.api()->postJson(kCloseFriendsPath, JsonObject{{QStringLiteral("username"), name}});
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, post);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    if (settled.failed()) {
        fail(settled.error());
        co_return false;
    }
    const JsonObject& answer = settled.get();
    const CloseFriendInfo entry = CloseFriendInfo::fromJson(answer.value(u"item").toObject());
    if (shown(entry)) {
        QList<CloseFriendInfo> entries{entry};
        for (const CloseFriendInfo& old : std::as_const(m_entries)) {
            if (old.id() != entry.id()) {
                entries.append(old);
            }
        }
        m_entries = std::move(entries);
    }
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return entry.id() > 0;
}

QCoro::Task<bool> CloseFriendsList::removeCloseFriend(CloseFriendInfo entry)
{
    const std::optional<AppAccountBoundary> boundary = m_host.captureAuthenticatedAccountBoundary();
    if (!boundary || entry.id() < 1) {
        co_return false;
    }
    const AccountScope scope(m_host, m_lifetime.watch(), *boundary);
    const QString id = QString::number(entry.id());
    auto remove = [this, id](TolvaneApi&) { return m_host.api()->deleteJson(buildPath({u"social", u"close-friends", id})); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, remove);
    const AccountAnswer<JsonObject> settled = co_await std::move(request);
    if (settled.isStale()) {
        co_return false;
    }
    if (settled.failed()) {
        fail(settled.error());
        co_return false;
    }
    m_entries.removeIf([&entry](const CloseFriendInfo& old) { return old.id() == entry.id(); });
    m_host.setError(std::nullopt);
    m_host.emit();
    co_return true;
}

void CloseFriendsList::filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep)
{
    m_entries.removeIf([&keep](const CloseFriendInfo& entry) { return !keep(entry); });
}

} // namespace vesk
