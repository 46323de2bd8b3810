#pragma once

#include "core/models/vesk_item.h"
#include "core/state/app_state_facet.h"

#include <QString>
#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The channel (vesk) part of the state as the state core uses it.
class AppStateVesks : public AppStateFacet {
public:
    // The vesks the user can manage (the personal page included) and the
    // discover vesks; fails with TolvaneApiException.
    [[nodiscard]] virtual QCoro::Task<void> loadVesks() = 0;
    // Fresh details of the recently visited catalog vesks.
    [[nodiscard]] virtual QCoro::Task<void> loadCatalogRecentVeskDetails() = 0;

    // ---- shared links: the vesk a link or a mention names ----
    // Among the known vesks by identifier or slug, else fetched and added to
    // them; none when not found.
    [[nodiscard]] virtual QCoro::Task<std::optional<VeskItem>> resolveSharedVesk(QString idOrSlug) = 0;
    // ---- in-app notification banner: channel role notifications ----
    // Reloads the channel lists of the state.
    [[nodiscard]] virtual QCoro::Task<void> refreshVesks() = 0;
    // The channels the state knows (managed, then discover), in its order.
    [[nodiscard]] virtual QList<VeskItem> knownVesks() const = 0;
};

} // namespace vesk
