#include "shared/navigation/route_list_model.h"

namespace vesk {

RouteListModel::RouteListModel(QObject* parent) : QAbstractListModel(parent) { }

int RouteListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant RouteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const RouteEntry& entry = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case RouteIdRole:
        return QVariant::fromValue<qlonglong>(static_cast<qlonglong>(entry.id));
    case UrlRole:
        return entry.request.url;
    case KindRole:
        return QVariant::fromValue(static_cast<int>(entry.request.kind));
    case PropertiesRole:
        return entry.request.properties;
    case NameRole:
        return entry.request.name;
    case ExitingRole:
        return entry.exiting;
    case EnteredRole:
        return entry.entered;
    case CurrentRole: {
        const RouteEntry* current = top();
        return current && current->id == entry.id;
    }
    case CoveredRole:
        return isCovered(index.row());
    case DismissibleRole:
        return entry.request.dismissible;
    case DraggableRole:
        return entry.request.draggable;
    case SheetHeightRole:
        return entry.request.sheetHeight;
    case SheetHeightFractionRole:
        return entry.request.sheetHeightFraction;
    case ScrollControlledRole:
        return entry.request.scrollControlled;
    case OpaqueRole:
        return entry.request.opaque;
    case BarrierColorRole:
        return entry.request.barrierColor;
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteListModel::roleNames() const
{
    return {
        {RouteIdRole, "routeId"},
        {UrlRole, "url"},
        {KindRole, "kind"},
        {PropertiesRole, "properties"},
        {NameRole, "name"},
        {ExitingRole, "exiting"},
        {EnteredRole, "entered"},
        {CurrentRole, "current"},
        {CoveredRole, "covered"},
        {DismissibleRole, "dismissible"},
        {DraggableRole, "draggable"},
        {SheetHeightRole, "sheetHeight"},
        {SheetHeightFractionRole, "sheetHeightFraction"},
        {ScrollControlledRole, "scrollControlled"},
        {OpaqueRole, "opaque"},
        {BarrierColorRole, "barrierColor"},
    };
}

void RouteListModel::append(RouteEntry entry)
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_entries.push_back(std::move(entry));
    endInsertRows();
    refresh();
}

RouteEntry RouteListModel::take(RouteId id)
{
    const int row = rowOf(id);
    if (row < 0) {
        return {};
    }
    beginRemoveRows({}, row, row);
    RouteEntry entry = std::move(m_entries[static_cast<std::size_t>(row)]);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
    refresh();
    return entry;
}

RouteEntry* RouteListModel::find(RouteId id)
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_entries[static_cast<std::size_t>(row)];
}

const RouteEntry* RouteListModel::find(RouteId id) const
{
    const int row = rowOf(id);
    return row < 0 ? nullptr : &m_entries[static_cast<std::size_t>(row)];
}

const RouteEntry* RouteListModel::top() const
{
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->exiting) {
            return &*it;
        }
    }
    return nullptr;
}

int RouteListModel::openCount() const
{
    int count = 0;
    for (const RouteEntry& entry : m_entries) {
        count += entry.exiting ? 0 : 1;
    }
    return count;
}

void RouteListModel::refresh()
{
    if (!m_entries.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1), {ExitingRole, EnteredRole, CurrentRole, CoveredRole});
    }
}

int RouteListModel::rowOf(RouteId id) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool RouteListModel::isCovered(int row) const
{
    // A page (or an opaque full-screen dialog) hides what lies below it once
    // it has fully opened; overlays leave the pages below them in view.
    for (std::size_t i = static_cast<std::size_t>(row) + 1; i < m_entries.size(); ++i) {
        const RouteEntry& above = m_entries[i];
        const bool opaqueFullScreen = above.request.kind == RouteKind::FullScreenDialog && above.request.opaque;
        if ((above.request.kind == RouteKind::Page || opaqueFullScreen) && above.entered && !above.exiting) {
            return true;
        }
    }
    return false;
}

} // namespace vesk
