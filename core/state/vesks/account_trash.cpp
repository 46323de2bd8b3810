#include "core/state/vesks/account_trash.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/json_readers.h"
#include "core/state/failure_text.h"
#include "core/state/content/app_state_content.h"
#include "core/util/ordered_string_map.h"
#include "core/state/security/security_access.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/state/state_json.h"
#include "core/util/path_segments.h"

#include <QUrl>

namespace vesk {

namespace {

const QString kLoadFailed = QStringLiteral("Не удалось загрузить корзину.");

QString entryKey(const TrashItem& item)
{
    return item.type() + u':' + item.id();
}

} // namespace

AccountTrash::AccountTrash(StateHost& host, SecurityAccess& security, AppStateVesks& vesks, AppStateContent& content,
                           QObject* parent)
    : QObject(parent), m_host(host), m_security(security), m_vesks(vesks), m_content(content)
{
}

QCoro::Task<void> AccountTrash::loadTrash(bool loadMore)
{
    if (!m_host.isAuthenticated() || m_loading || (loadMore && (!m_hasMore || m_nextCursor.isEmpty()))) {
        co_return;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    const qint64 generation = ++m_generation;
    const QString cursor = loadMore ? m_nextCursor : QString();
    m_loading = true;
    m_error.clear();
    m_host.notifyListeners();

    QString path = QStringLiteral("/social/trash/?limit=%1").arg(kPageSize);
    if (!cursor.isEmpty()) {
        path += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
    }
    auto get = [path](TolvaneApi& api) { return api.getJson(path); };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, get);
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    // A newer load of this account supersedes the answer as well.
    if (answer.isStale() || m_generation != generation) {
        co_return;
    }
    const std::exception_ptr failure = answer.error();
    if (failure) {
        m_host.setSecurityMessage(kLoadFailed);
        m_error = kLoadFailed;
        m_host.setError(failureText(failure));
    } else {
        OrderedStringMap<TrashItem> entries;
        if (loadMore) {
            for (const TrashItem& item : std::as_const(m_items)) {
                entries.insert(entryKey(item), item);
            }
        }
        const JsonObject& page = answer.get();
        for (const JsonObject& row : state::list(page.value(u"results"))) {
            const TrashItem item = TrashItem::fromJson(row);
            entries.insert(entryKey(item), item);
        }
        m_items = entries.values();
        m_nextCursor = models::str(page.value(u"next_cursor"));
        m_hasMore = models::isExactlyTrue(page.value(u"has_more")) && !m_nextCursor.isEmpty() && m_nextCursor != cursor;
        m_host.setError(std::nullopt);
    }
    m_loading = false;
    m_host.notifyListeners();
}

QCoro::Task<bool> AccountTrash::restoreTrashItem(TrashItem entry)
{
    if (!m_host.isAuthenticated() || entry.id().isEmpty() || entry.type().isEmpty()) {
        co_return false;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    m_host.setSecurityMessage(QStringLiteral("Восстанавливаем..."));
    m_host.notifyListeners();

    const QString type = entry.type();
    const QString id = entry.id();
    auto restore = [type, id](TolvaneApi& api) {
        return api.postJson(buildPath({u"social", u"trash", type, id, u"restore"}));
    };
    QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, restore);
    const AccountAnswer<JsonObject> restored = co_await std::move(request);
    if (restored.isStale()) {
        co_return false;
    }
    if (restored.failed()) {
        const QString text = failureText(restored.error());
        m_host.setSecurityMessage(m_security.friendlySecurityError(text));
        m_host.setError(text);
        m_host.notifyListeners();
        co_return false;
    }
    ++m_generation;
    m_loading = false;
    if (entry.type() == u"vesk") {
        m_vesks.markVeskRestored(entry.id());
    } else if (entry.type() == u"post") {
        m_content.liftPostDeletion(entry.id());
    }
    QList<TrashItem> items;
    for (const TrashItem& item : std::as_const(m_items)) {
        if (item.type() != entry.type() || item.id() != entry.id()) {
            items.append(item);
        }
    }
    m_items = std::move(items);
    m_host.setSecurityMessage(QStringLiteral("Восстановлено."));
    m_host.setError(std::nullopt);

    // The entry is back on the service whatever the reloads do: their
    // failure shows as the error text and the restore still answers true.
    QCoro::Task<AccountAnswer<void>> vesks = settle(scope, m_vesks.loadVesks());
    const AccountAnswer<void> vesksLoaded = co_await std::move(vesks);
    if (vesksLoaded.isStale()) {
        co_return false;
    }
    if (vesksLoaded.failed()) {
        m_host.setError(failureText(vesksLoaded.error()));
    }
    QCoro::Task<AccountAnswer<void>> content = settle(scope, m_content.loadProfileContent());
    const AccountAnswer<void> contentLoaded = co_await std::move(content);
    if (contentLoaded.isStale()) {
        co_return false;
    }
    if (contentLoaded.failed()) {
        m_host.setError(failureText(contentLoaded.error()));
    }
    m_host.notifyListeners();
    co_return true;
}

void AccountTrash::reset()
{
    ++m_generation;
    m_items.clear();
    m_loading = false;
    m_hasMore = false;
    m_nextCursor.clear();
    m_error.clear();
}

} // namespace vesk
