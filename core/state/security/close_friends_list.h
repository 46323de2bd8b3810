#pragma once

#include "core/models/block_list_items.h"
#include "core/state/auth/facet_lifetime.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class StateHost;

// The viewer's close friends: entries with an id above 0 and a username.
class CloseFriendsList {
public:
    explicit CloseFriendsList(StateHost& host);
    CloseFriendsList(const CloseFriendsList&) = delete;
    CloseFriendsList& operator=(const CloseFriendsList&) = delete;

    [[nodiscard]] const QList<CloseFriendInfo>& entries() const noexcept { return m_entries; }

    [[nodiscard]] QCoro::Task<void> loadCloseFriends(bool silent = false);
    // The new entry goes first; one already listed moves there.
    [[nodiscard]] QCoro::Task<bool> addCloseFriend(QString username);
    [[nodiscard]] QCoro::Task<bool> removeCloseFriend(CloseFriendInfo entry);
    // Keeps the entries `keep` answers true for (blocking removes the blocked).
    void filterCloseFriends(const std::function<bool(const CloseFriendInfo&)>& keep);
    void clear() { m_entries.clear(); }

private:
    void fail(const std::exception_ptr& failure);

    StateHost& m_host;
    QList<CloseFriendInfo> m_entries;
    FacetLifetime m_lifetime;
};

} // namespace vesk
