#pragma once

#include "core/models/block_list_items.h"
#include "core/state/security/security_access.h"

#include <QList>

namespace vesk {

// A stand-in for the security part where other parts are tested alone: the
// close-friend list in memory, a snapshot reload that does nothing and the
// shared user-facing texts.
class NeutralSecurityAccess : public SecurityAccess {
public:
    [[nodiscard]] QCoro::Task<void> loadSecuritySnapshot() override;
    [[nodiscard]] QString friendlySecurityError(const QString& errorText) const override;
    void filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep) override;

    QList<CloseFriendInfo> closeFriends;
};

} // namespace vesk
