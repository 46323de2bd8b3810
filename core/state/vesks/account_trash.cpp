#include "core/state/vesks/account_trash.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/json/json_value.h"
#include "core/models/json_readers.h"
#include "core/state/failure_text.h"
#include "core/state/host/content_access.h"
#include "core/state/host/ordered_string_map.h"
#include "core/state/host/security_access.h"
#include "core/state/host/state_host.h"
#include "core/state/host/vesk_access.h"
#include "core/state/state_json.h"
#include "core/util/path_segments.h"

#include <QPointer>
#include <QUrl>

namespace vesk {

namespace {

const QString kLoadFailed = QStringLiteral("Не удалось загрузить корзину.");

QString entryKey(const TrashItem& item)
{
    return item.type() + u':' + item.id();
}

} // namespace

AccountTrash::AccountTrash(StateHost& host, SecurityAccess& security, VeskAccess& vesks, ContentAccess& content,
                           QObject* parent)
    : QObject(parent), m_host(host), m_security(security), m_vesks(vesks), m_content(content)
{
}

QCoro::Task<void> AccountTrash::loadTrash(bool loadMore)
{
    if (!m_host.isAuthenticated() || m_loading || (loadMore && (!m_hasMore || m_nextCursor.isEmpty()))) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const qint64 generation = ++m_generation;
    const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
    const QString cursor = loadMore ? m_nextCursor : QString();
    m_loading = true;
    m_error.clear();
    m_host.notifyListeners();

    QPointer<AccountTrash> self(this);
    const auto current = [&] {
        return self && m_host.isCurrentAccountBoundary(boundary) && m_generation == generation;
    };
    QString path = QStringLiteral("/social/trash/?limit=%1").arg(kPageSize);
    if (!cursor.isEmpty()) {
        path += QStringLiteral("&cursor=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
    }
    JsonObject page;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonObject> request = client->getJson(path);
        page = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current()) {
        co_return;
    }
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
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const std::shared_ptr<TolvaneApi> client = m_host.accountApi(boundary);
    m_host.setSecurityMessage(QStringLiteral("Восстанавливаем..."));
    m_host.notifyListeners();

    QPointer<AccountTrash> self(this);
    const auto current = [&] { return self && m_host.isCurrentAccountBoundary(boundary); };
    try {
        const QString path = buildPath({u"social", u"trash", entry.type(), entry.id(), u"restore"});
        QCoro::Task<JsonObject> request = client->postJson(path);
        co_await std::move(request);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (current()) {
            const QString text = failureText(failure);
            m_host.setSecurityMessage(m_security.friendlySecurityError(text));
            m_host.setError(text);
            m_host.notifyListeners();
        }
        co_return false;
    }
    if (!current()) {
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
    try {
        QCoro::Task<void> reload = m_vesks.loadVesks();
        co_await std::move(reload);
    } catch (...) {
        if (current()) {
            m_host.setError(failureText(std::current_exception()));
        }
    }
    if (!current()) {
        co_return false;
    }
    try {
        QCoro::Task<void> reload = m_content.loadProfileContent();
        co_await std::move(reload);
    } catch (...) {
        if (current()) {
            m_host.setError(failureText(std::current_exception()));
        }
    }
    if (!current()) {
        co_return false;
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
