#include "core/state/security/close_friends_list.h"

#include "core/api/tolvane_api.h"
#include "core/state/auth/auth_failure.h"
#include "core/state/security/security_state_host.h"
#include "core/util/path_segments.h"

namespace vesk {
namespace {

const QString kCloseFriendsPath = QStringLiteral("/social/close-friends/");

bool shown(const CloseFriendInfo& entry)
{
    return entry.id() > 0 && !entry.username().isEmpty();
}

} // namespace

CloseFriendsList::CloseFriendsList(SecurityStateHost& host) : m_host(host) {}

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
    const FacetLifetime::Watch watch = m_lifetime.watch();
    JsonObject answer;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = m_host.api()->getJson(kCloseFriendsPath);
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watch.alive() || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return;
    }
    if (failure) {
        m_host.setError(authFailureText(failure));
    } else {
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
    const FacetLifetime::Watch watch = m_lifetime.watch();
    JsonObject answer;
    std::exception_ptr failure;
    try {
        JsonObject body{{QStringLiteral("username"), name}};
        QCoro::Task<JsonObject> request = m_host.api()->postJson(kCloseFriendsPath, std::move(body));
        answer = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watch.alive() || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (failure) {
        fail(failure);
        co_return false;
    }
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
    const FacetLifetime::Watch watch = m_lifetime.watch();
    const QString id = QString::number(entry.id());
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = m_host.api()->deleteJson(buildPath({u"social", u"close-friends", id}));
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!watch.alive() || !m_host.isCurrentAccountBoundary(*boundary)) {
        co_return false;
    }
    if (failure) {
        fail(failure);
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
