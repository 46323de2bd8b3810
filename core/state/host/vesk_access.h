#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class TolvaneUser;
class VeskItem;

// What the account facets need of the vesk part.
class VeskAccess {
public:
    VeskAccess() = default;
    VeskAccess(const VeskAccess&) = delete;
    VeskAccess& operator=(const VeskAccess&) = delete;
    virtual ~VeskAccess();

    // Every loaded vesk.
    [[nodiscard]] virtual QList<VeskItem> loadedVesks() const = 0;
    // The vesks the user manages (own and team), the personal page included.
    [[nodiscard]] virtual QList<VeskItem> manageableVesks() const = 0;
    [[nodiscard]] virtual QList<TolvaneUser> activeVeskMembers() const = 0;
    [[nodiscard]] virtual QSet<QString> unavailableVeskIds() const = 0;
    // A restored vesk: the list revision and the vesk's revision go up (so
    // running loads treat their answers as outdated) and it may show again.
    virtual void markVeskRestored(const QString& veskId) = 0;

    [[nodiscard]] virtual QCoro::Task<void> loadVesks() = 0;
    [[nodiscard]] virtual QCoro::Task<void> loadCatalogRecentVeskDetails() = 0;
};

} // namespace vesk
