#pragma once

#include "core/models/tolvane_user.h"
#include "core/state/vesks/app_state_vesks.h"

#include <QHash>

namespace vesk {

// The channel part until it is built: its lists held in memory (tests fill
// them directly), no active vesk, loads that do nothing, no vesk resolved.
class NeutralAppStateVesks : public AppStateVesks {
public:
    void resetAccountStep(AccountResetStep) override {}
    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;
    [[nodiscard]] QCoro::Task<std::optional<VeskItem>> resolveSharedVesk(QString idOrSlug) override;
    [[nodiscard]] QCoro::Task<void> refreshVesks() override;
    [[nodiscard]] QList<VeskItem> knownVesks() const override { return vesks; }

    [[nodiscard]] QList<VeskItem> manageableVesks() const override { return manageable; }
    [[nodiscard]] std::optional<VeskItem> activeVesk() const override { return active; }
    [[nodiscard]] QList<TolvaneUser> activeVeskMembers() const override { return members; }
    [[nodiscard]] QSet<QString> unavailableVeskIds() const override { return unavailable; }
    void markVeskRestored(const QString& veskId) override;

    QList<VeskItem> vesks;
    QList<VeskItem> manageable;
    std::optional<VeskItem> active;
    QList<TolvaneUser> members;
    QSet<QString> unavailable;
    qint64 listRevision = 0;
    QHash<QString, qint64> veskRevisions;
};

} // namespace vesk
