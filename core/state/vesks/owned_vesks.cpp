#include "core/state/vesks/owned_vesks.h"

#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/state/host/state_host.h"
#include "core/state/vesks/app_state_vesks.h"

namespace vesk {

OwnedVesks::OwnedVesks(const StateHost& host, const AppStateVesks& vesks) : m_host(host), m_vesks(vesks) {}

bool OwnedVesks::isOwnedVeskForCurrentUser(const VeskItem& vesk) const
{
    if (vesk.viewerRole().trimmed().toLower() == u"owner") {
        return true;
    }
    const QString ownerId = vesk.ownerId().trimmed();
    return !ownerId.isEmpty() && ownerId == m_host.user().id().trimmed();
}

QList<VeskItem> OwnedVesks::ownedVesks() const
{
    QList<VeskItem> owned;
    for (const VeskItem& vesk : m_vesks.manageableVesks()) {
        if (isOwnedVeskForCurrentUser(vesk)) {
            owned.append(vesk);
        }
    }
    return owned;
}

QList<VeskItem> OwnedVesks::teamVesks() const
{
    QList<VeskItem> team;
    for (const VeskItem& vesk : m_vesks.manageableVesks()) {
        if (!isOwnedVeskForCurrentUser(vesk)) {
            team.append(vesk);
        }
    }
    return team;
}

} // namespace vesk
