#include "core/state/vesks/catalog_recents.h"

#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"
#include "core/storage/preferences_store.h"

#include <QSet>

namespace vesk {

namespace {

const QString kLegacyKey = QStringLiteral("vesk_catalog_recent_vesks_v1");

bool isHidden(const VeskItem& vesk)
{
    return vesk.visibility() == u"hidden";
}

} // namespace

CatalogRecents::CatalogRecents(StateHost& host, const AppStateVesks& vesks, QObject* parent)
    : QObject(parent), m_host(host), m_vesks(vesks)
{
}

void CatalogRecents::storeFetchedVesk(const VeskItem& vesk)
{
    const QString id = vesk.id().trimmed();
    if (m_ids.contains(id)) {
        m_cache.insert(id, vesk);
    }
}

QCoro::Task<void> CatalogRecents::rememberCatalogVeskVisit(VeskItem vesk)
{
    const QString id = vesk.id().trimmed();
    if (id.isEmpty() || isHidden(vesk)) {
        co_return;
    }
    QStringList ids{id};
    for (const QString& earlier : std::as_const(m_ids)) {
        if (earlier != id) {
            ids.append(earlier);
        }
    }
    ids = ids.mid(0, kMaxRecents);
    m_cache.insert(id, vesk);
    const QSet<QString> kept(ids.cbegin(), ids.cend());
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        it = kept.contains(it.key()) ? std::next(it) : m_cache.erase(it);
    }
    m_ids = std::move(ids);
    m_host.emit();
    QCoro::Task<void> save = saveCatalogRecentVeskPrefs();
    co_await std::move(save);
}

QCoro::Task<void> CatalogRecents::saveCatalogRecentVeskPrefs()
{
    if (!m_host.isAuthenticated()) {
        co_return;
    }
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QStringList ids = m_ids.mid(0, kMaxRecents);
    const QString key = m_host.accountPrefsKey(kPrefsKey);
    const std::shared_ptr<PreferencesStore> preferences = m_host.preferences();
    if (m_host.isCurrentAccountBoundary(boundary)) {
        preferences->setStringList(key, ids);
    }
}

QCoro::Task<void> CatalogRecents::loadCatalogRecentVeskPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    preferences->remove(kLegacyKey);
    if (!m_host.isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    QStringList ids = m_ids;
    QSet<QString> seen(ids.cbegin(), ids.cend());
    for (const QString& stored : preferences->getStringList(m_host.accountPrefsKey(kPrefsKey)).value_or(QStringList())) {
        const QString id = stored.trimmed();
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    m_ids = ids.mid(0, kMaxRecents);
}

QList<VeskItem> CatalogRecents::catalogRecentVesks() const
{
    QHash<QString, VeskItem> records = m_cache;
    for (const VeskItem& loaded : m_vesks.knownVesks()) {
        records.insert(loaded.id(), loaded);
    }
    const QSet<QString> unavailable = m_vesks.unavailableVeskIds();
    QList<VeskItem> recents;
    for (const QString& id : m_ids) {
        const auto it = records.constFind(id);
        if (it != records.cend() && !isHidden(*it) && !unavailable.contains(id)) {
            recents.append(*it);
        }
    }
    return recents;
}

void CatalogRecents::forgetVesk(const QString& veskId)
{
    m_ids.removeAll(veskId);
    m_cache.remove(veskId);
}

void CatalogRecents::reset()
{
    m_ids.clear();
    m_cache.clear();
}

} // namespace vesk
