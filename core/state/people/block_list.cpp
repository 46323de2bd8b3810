#include "core/state/people/block_list.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/failure_text.h"
#include "core/state/host/community_access.h"
#include "core/state/host/security_access.h"
#include "core/state/host/state_host.h"
#include "core/state/people/blocked_user_purge.h"
#include "core/state/people/numeric_user_id.h"
#include "core/state/people/people_directory.h"
#include "core/util/path_segments.h"

#include <QPointer>

namespace vesk {

BlockList::BlockList(StateHost& host, SecurityAccess& security, CommunityAccess& community, PeopleDirectory& people,
                     BlockedUserPurge& purge, QObject* parent)
    : QObject(parent), m_host(host), m_security(security), m_community(community), m_people(people), m_purge(purge)
{
}

void BlockList::show(const QString& message)
{
    m_host.setSecurityMessage(message);
    m_host.notifyListeners();
}

bool BlockList::fail(const AppAccountBoundary& boundary, const std::exception_ptr& failure)
{
    if (m_host.isCurrentAccountBoundary(boundary)) {
        const QString text = failureText(failure);
        m_host.setSecurityMessage(m_security.friendlySecurityError(text));
        m_host.setError(text);
        m_host.notifyListeners();
    }
    return false;
}

QCoro::Task<bool> BlockList::blockUserByUsername(QString username)
{
    if (!m_host.isAuthenticated()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString name = normalizeUsername(username);
    if (name.isEmpty()) {
        show(QStringLiteral("Укажите username пользователя."));
        co_return false;
    }
    show(QStringLiteral("Ищем пользователя..."));
    QPointer<BlockList> self(this);
    const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
    std::exception_ptr failure;
    try {
        QCoro::Task<std::optional<TolvaneUser>> lookup = m_people.findUserByUsername(name, boundary, client);
        const std::optional<TolvaneUser> found = co_await std::move(lookup);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        const std::optional<qint64> id = found ? numericUserId(found->id()) : std::nullopt;
        if (!id) {
            show(QStringLiteral("Пользователь не найден."));
            co_return false;
        }
        const QString idText = QString::number(*id);
        const QString path = buildPath({u"social", u"users", idText, u"block"});
        QCoro::Task<JsonObject> request = client->postJson(path);
        co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        m_purge.purgeBlockedUserContent(*found);
        const QString done = QStringLiteral("Пользователь заблокирован. Модерация уведомлена.");
        m_host.setSecurityMessage(done);
        m_host.setError(std::nullopt);
        m_host.notifyListeners();
        QCoro::Task<void> reload = m_security.loadSecuritySnapshot();
        co_await std::move(reload);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        m_host.setSecurityMessage(done);
        m_host.setError(std::nullopt);
        m_host.notifyListeners();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return self && fail(boundary, failure);
}

QCoro::Task<bool> BlockList::unblockUser(QString userId)
{
    const QString id = userId.trimmed();
    if (!m_host.isAuthenticated() || id.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    show(QStringLiteral("Убираем пользователя из черного списка..."));
    QPointer<BlockList> self(this);
    std::exception_ptr failure;
    try {
        const QString path = buildPath({u"social", u"users", id, u"block"});
        const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
        QCoro::Task<JsonObject> request = client->deleteJson(path);
        co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        m_community.unblockCommentAuthor(id);
        QCoro::Task<void> reload = m_security.loadSecuritySnapshot();
        co_await std::move(reload);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        // The error text is left to the snapshot reload.
        show(QStringLiteral("Пользователь разблокирован."));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return self && fail(boundary, failure);
}

QCoro::Task<bool> BlockList::blockVesk(QString text)
{
    if (!m_host.isAuthenticated()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    QString handle = text.trimmed();
    if (handle.isEmpty()) {
        show(QStringLiteral("Укажите @username или ссылку веска."));
        co_return false;
    }
    show(QStringLiteral("Добавляем веск в черный список..."));
    if (const qsizetype at = handle.indexOf(u'@'); at >= 0) {
        handle.remove(at, 1);
    }
    QPointer<BlockList> self(this);
    std::exception_ptr failure;
    try {
        JsonObject body{{QStringLiteral("slug"), handle}};
        const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
        QCoro::Task<JsonObject> request = client->postJson(QStringLiteral("/social/blocks/vesks/"), std::move(body));
        co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        QCoro::Task<void> reload = m_security.loadSecuritySnapshot();
        co_await std::move(reload);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        m_host.setSecurityMessage(QStringLiteral("Веск добавлен в черный список."));
        m_host.setError(std::nullopt);
        m_host.notifyListeners();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return self && fail(boundary, failure);
}

QCoro::Task<bool> BlockList::unblockVesk(QString veskId)
{
    const QString id = veskId.trimmed();
    if (!m_host.isAuthenticated() || id.isEmpty()) {
        co_return false;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    show(QStringLiteral("Убираем веск из черного списка..."));
    QPointer<BlockList> self(this);
    std::exception_ptr failure;
    try {
        const QString path = buildPath({u"social", u"blocks", u"vesks", id});
        const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
        QCoro::Task<JsonObject> request = client->deleteJson(path);
        co_await std::move(request);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        QCoro::Task<void> reload = m_security.loadSecuritySnapshot();
        co_await std::move(reload);
        if (!self || !m_host.isCurrentAccountBoundary(boundary)) {
            co_return false;
        }
        m_host.setSecurityMessage(QStringLiteral("Веск разблокирован."));
        m_host.setError(std::nullopt);
        m_host.notifyListeners();
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return self && fail(boundary, failure);
}

} // namespace vesk
