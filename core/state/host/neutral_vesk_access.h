#pragma once

#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/state/host/vesk_access.h"

#include <QHash>

namespace vesk {

// The vesk part until it is built: lists held in memory, loads that do nothing.
class NeutralVeskAccess : public VeskAccess {
public:
    [[nodiscard]] QList<VeskItem> loadedVesks() const override { return vesks; }
    [[nodiscard]] QList<VeskItem> manageableVesks() const override { return manageable; }
    [[nodiscard]] QList<TolvaneUser> activeVeskMembers() const override { return members; }
    [[nodiscard]] QSet<QString> unavailableVeskIds() const override { return unavailable; }
    void markVeskRestored(const QString& veskId) override;
    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;

    QList<VeskItem> vesks;
    QList<VeskItem> manageable;
    QList<TolvaneUser> members;
    QSet<QString> unavailable;
    qint64 listRevision = 0;
    QHash<QString, qint64> veskRevisions;
};

} // namespace vesk
