#pragma once

#include "shared/navigation/pop_guard.h"
#include "shared/navigation/route_request.h"

#include "core/util/async/one_shot.h"

#include <QAbstractListModel>
#include <QVariant>

#include <vector>

namespace vesk {

// One open or closing route of a navigator.
struct RouteEntry {
    RouteId id = 0;
    RouteRequest request;
    PopGuard guard;
    bool entered = false; // its opening transition has ended
    bool exiting = false; // closed; its closing transition runs
    QVariant result;
    OneShot<QVariant> closed;
};

// The navigator's routes as its view draws them, oldest first. Rows are
// keyed by route id: a route keeps its row (and its item) from push until
// its closing transition ends.
class RouteListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        RouteIdRole = Qt::UserRole + 1,
        UrlRole,
        KindRole,
        PropertiesRole,
        NameRole,
        ExitingRole,
        EnteredRole,
        CurrentRole,
        CoveredRole,
        DismissibleRole,
        DraggableRole,
        SheetHeightRole,
        SheetHeightFractionRole,
        ScrollControlledRole,
        OpaqueRole,
        BarrierColorRole,
    };

    explicit RouteListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void append(RouteEntry entry);
    // Removes the row and hands back its entry.
    RouteEntry take(RouteId id);
    [[nodiscard]] RouteEntry* find(RouteId id);
    [[nodiscard]] const RouteEntry* find(RouteId id) const;
    [[nodiscard]] const std::vector<RouteEntry>& entries() const { return m_entries; }
    [[nodiscard]] std::vector<RouteEntry>& entries() { return m_entries; }

    // The newest route that is not closing.
    [[nodiscard]] const RouteEntry* top() const;
    [[nodiscard]] int openCount() const;
    // After a change of a route's flags: the derived roles of every row.
    void refresh();

private:
    [[nodiscard]] int rowOf(RouteId id) const;
    [[nodiscard]] bool isCovered(int row) const;

    std::vector<RouteEntry> m_entries;
};

} // namespace vesk
