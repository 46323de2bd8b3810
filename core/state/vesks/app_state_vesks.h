#pragma once

#include "core/models/vesk_item.h"
#include "core/state/app_state_facet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class TolvaneUser;

// The channel (vesk) part of the state: the one port through which the
// core, the screens and the other parts reach it.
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

    // ---- what the user manages ----
    // The vesks the user may manage (own and team), the personal page
    // included, each with the viewer's role.
    [[nodiscard]] virtual QList<VeskItem> manageableVesks() const = 0;
    // The managed vesk the user works in, if any.
    [[nodiscard]] virtual std::optional<VeskItem> activeVesk() const = 0;
    [[nodiscard]] virtual QList<TolvaneUser> activeVeskMembers() const = 0;
    [[nodiscard]] virtual QSet<QString> unavailableVeskIds() const = 0;
    // A restored vesk: the list revision and the vesk's revision go up (so
    // running loads treat their answers as outdated) and it may show again.
    virtual void markVeskRestored(const QString& veskId) = 0;
};

} // namespace vesk
