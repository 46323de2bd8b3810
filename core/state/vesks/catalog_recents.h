#pragma once

#include "core/models/vesk_item.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vesk {

class PreferencesStore;
class StateHost;
class AppStateVesks;

// The vesks the user opened last from the catalog or a vesk page: at most
// 20 ids, newest first, kept on the device per account, with the record
// captured at the visit (only for ids in the list).
class CatalogRecents : public QObject {
public:
    static constexpr QStringView kPrefsKey = u"vesk_catalog_recent_vesks_v2";
    static constexpr int kMaxRecents = 20;

    CatalogRecents(StateHost& host, const AppStateVesks& vesks, QObject* parent = nullptr);

    [[nodiscard]] const QStringList& catalogRecentVeskIds() const noexcept { return m_ids; }
    [[nodiscard]] const QHash<QString, VeskItem>& catalogRecentVeskCache() const noexcept { return m_cache; }
    // The vesk part stores fetched details here (ids of the list only).
    void storeFetchedVesk(const VeskItem& vesk);

    // A hidden vesk or one without id is never recorded.
    [[nodiscard]] QCoro::Task<void> rememberCatalogVeskVisit(VeskItem vesk);
    [[nodiscard]] QCoro::Task<void> saveCatalogRecentVeskPrefs();
    // Visits made before the stored list was read stay in front.
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskPrefs(std::shared_ptr<PreferencesStore> preferences);
    // Loaded records win over visit-time copies; hidden and unavailable
    // vesks are left out.
    [[nodiscard]] QList<VeskItem> catalogRecentVesks() const;

    // A vesk that became unavailable leaves the list and the cache (the
    // vesk part saves the recents afterwards).
    void forgetVesk(const QString& veskId);
    void reset();

private:
    StateHost& m_host;
    const AppStateVesks& m_vesks;
    QStringList m_ids;
    QHash<QString, VeskItem> m_cache;
};

} // namespace vesk
