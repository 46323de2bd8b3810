#pragma once

#include <QList>

namespace vesk {

class StateHost;
class AppStateVesks;
class VeskItem;

// The vesks the user manages, split into owned ones and those where the
// user is a team member.
class OwnedVesks {
public:
    OwnedVesks(const StateHost& host, const AppStateVesks& vesks);

    [[nodiscard]] QList<VeskItem> ownedVesks() const;
    [[nodiscard]] QList<VeskItem> teamVesks() const;
    // Viewer role "owner" (trimmed, any case), else the same non-empty owner
    // id as the signed-in user.
    [[nodiscard]] bool isOwnedVeskForCurrentUser(const VeskItem& vesk) const;

private:
    const StateHost& m_host;
    const AppStateVesks& m_vesks;
};

} // namespace vesk
