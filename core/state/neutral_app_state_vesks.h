#pragma once

#include "core/state/app_state_vesks.h"

namespace vesk {

// The channel part until it is built: knows no vesks, loads nothing.
class NeutralAppStateVesks final : public AppStateVesks {
public:
    void resetAccountStep(AccountResetStep) override {}
    [[nodiscard]] QCoro::Task<void> loadVesks() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecentVeskDetails() override;
    [[nodiscard]] QCoro::Task<std::optional<VeskItem>> resolveSharedVesk(QString idOrSlug) override;
    [[nodiscard]] QCoro::Task<void> refreshVesks() override;
    [[nodiscard]] QList<VeskItem> knownVesks() const override { return {}; }
};

} // namespace vesk
