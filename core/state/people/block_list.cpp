#include "core/state/people/block_list.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/failure_text.h"
#include "core/state/community/app_state_community.h"
#include "core/state/security/security_access.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/people/blocked_user_purge.h"
#include "core/state/people/numeric_user_id.h"
#include "core/state/people/people_directory.h"
#include "core/util/path_segments.h"

namespace vesk {

BlockList::BlockList(StateHost& host, SecurityAccess& security, AppStateCommunity& community, PeopleDirectory& people,
                     BlockedUserPurge& purge, QObject* parent)
    : QObject(parent), m_host(host), m_security(security), m_community(community), m_people(people), m_purge(purge)
{
}

void BlockList::show(const QString& message)
{
    m_host.setSecurityMessage(message);
    m_host.notifyListeners();
}

bool BlockList::fail(const std::exception_ptr& failure)
{
    const QString text = failureText(failure);
    m_host.setSecurityMessage(m_security.friendlySecurityError(text));
    m_host.setError(text);
    m_host.notifyListeners();
    return false;
}

void BlockList::succeed(const QString& message)
{
    m_host.setSecurityMessage(message);
    m_host.setError(std::nullopt);
    m_host.notifyListeners();
}

template<typename T>
bool BlockList::landed(const AccountAnswer<T>& answer)
{
    if (answer.isStale()) {
        return false;
    }
    if (answer.failed()) {
        return fail(answer.error());
    }
    return true;
}

QCoro::Task<bool> BlockList::reloadSnapshot(AccountScope scope)
{
    QCoro::Task<AccountAnswer<void>> reload = settle(scope, m_security.loadSecuritySnapshot());
    const AccountAnswer<void> reloaded = co_await std::move(reload);
    co_return landed(reloaded);
}

QCoro::Task<bool> BlockList::blockUserByUsername(QString username)
{
    if (!m_host.isAuthenticated()) {
        co_return false;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    const QString name = normalizeUsername(username);
    if (name.isEmpty()) {
        show(QStringLiteral("Укажите username пользователя."));
        co_return false;
    }
    show(QStringLiteral("Ищем пользователя..."));
    QCoro::Task<AccountAnswer<std::optional<TolvaneUser>>> lookup =
        settle(scope, m_people.findUserByUsername(name, *scope.boundary(), scope.api()));
    const AccountAnswer<std::optional<TolvaneUser>> found = co_await std::move(lookup);
    if (!landed(found)) {
        co_return false;
    }
    const std::optional<qint64> id = found.get() ? numericUserId(found.get()->id()) : std::nullopt;
    if (!id) {
        show(QStringLiteral("Пользователь не найден."));
        co_return false;
    }
    const QString idText = QString::number(*id);
    auto post = [idText](TolvaneApi& api) { return api.postJson(buildPath({u"social", u"users", idText, u"block"})); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, post);
    const AccountAnswer<JsonObject> blocked = co_await std::move(request);
    if (!landed(blocked)) {
        co_return false;
    }
    m_purge.purgeBlockedUserContent(*found.get());
    const QString done = QStringLiteral("Пользователь заблокирован. Модерация уведомлена.");
    succeed(done);
    QCoro::Task<bool> reload = reloadSnapshot(scope);
    if (!co_await std::move(reload)) {
        co_return false;
    }
    succeed(done);
    co_return true;
}

QCoro::Task<bool> BlockList::unblockUser(QString userId)
{
    const QString id = userId.trimmed();
    if (!m_host.isAuthenticated() || id.isEmpty()) {
        co_return false;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    show(QStringLiteral("Убираем пользователя из черного списка..."));
    auto remove = [id](TolvaneApi& api) { return api.deleteJson(buildPath({u"social", u"users", id, u"block"})); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, remove);
    const AccountAnswer<JsonObject> removed = co_await std::move(request);
    if (!landed(removed)) {
        co_return false;
    }
    m_community.unblockCommentAuthor(id);
    QCoro::Task<bool> reload = reloadSnapshot(scope);
    if (!co_await std::move(reload)) {
        co_return false;
    }
    // The error text is left to the snapshot reload.
    show(QStringLiteral("Пользователь разблокирован."));
    co_return true;
}

QCoro::Task<bool> BlockList::blockVesk(QString text)
{
    if (!m_host.isAuthenticated()) {
        co_return false;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    QString handle = text.trimmed();
    if (handle.isEmpty()) {
        show(QStringLiteral("Укажите @username или ссылку веска."));
        co_return false;
    }
    show(QStringLiteral("Добавляем веск в черный список..."));
    if (const qsizetype at = handle.indexOf(u'@'); at >= 0) {
        handle.remove(at, 1);
    }
    auto post = [handle](TolvaneApi& api) {
        return api.postJson(QStringLiteral("/social/blocks/vesks/"), JsonObject{{QStringLiteral("slug"), handle}});
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, post);
    co_return co_await finishVeskChange(scope, std::move(request), QStringLiteral("Веск добавлен в черный список."));
}

QCoro::Task<bool> BlockList::unblockVesk(QString veskId)
{
    const QString id = veskId.trimmed();
    if (!m_host.isAuthenticated() || id.isEmpty()) {
        co_return false;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    show(QStringLiteral("Убираем веск из черного списка..."));
    auto remove = [id](TolvaneApi& api) { return api.deleteJson(buildPath({u"social", u"blocks", u"vesks", id})); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, remove);
    co_return co_await finishVeskChange(scope, std::move(request), QStringLiteral("Веск разблокирован."));
}

QCoro::Task<bool> BlockList::finishVeskChange(AccountScope scope, QCoro::Task<AccountAnswer<JsonObject>> request,
                                              QString done)
{
    const AccountAnswer<JsonObject> changed = co_await std::move(request);
    if (!landed(changed)) {
        co_return false;
    }
    QCoro::Task<bool> reload = reloadSnapshot(scope);
    if (!co_await std::move(reload)) {
        co_return false;
    }
    succeed(done);
    co_return true;
}

} // namespace vesk
