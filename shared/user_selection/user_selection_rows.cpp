#include "shared/user_selection/user_selection_rows.h"

#include "core/models/tolvane_user.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr double kRowHeight = 89;
constexpr double kMaxListHeight = 320;

QString titleOf(const TolvaneUser& user)
{
    return user.displayName().isEmpty() ? QStringLiteral("@") + user.username() : user.displayName();
}

bool sameIdentities(const QList<TolvaneUser>& a, const QList<TolvaneUser>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TolvaneUser& x, const TolvaneUser& y) {
        return x.id() == y.id() && x.username() == y.username();
    });
}

} // namespace

double userSelectionListHeight(qsizetype people)
{
    return std::min(kRowHeight * double(std::max<qsizetype>(people, 0)), kMaxListHeight);
}

QString userSelectionRowKey(const TolvaneUser& user)
{
    return QStringLiteral("user-selection-") + user.id();
}

QVariantMap userSelectionRow(const TolvaneUser& user)
{
    return {
        {QStringLiteral("id"), user.id()},
        {QStringLiteral("displayName"), user.displayName()},
        {QStringLiteral("username"), user.username()},
        {QStringLiteral("avatarUrl"), user.avatarUrl()},
        {QStringLiteral("title"), titleOf(user)},
        {QStringLiteral("subtitle"), QStringLiteral("@") + user.username()},
        {QStringLiteral("key"), userSelectionRowKey(user)},
    };
}

TolvaneUser userFromSelectionRow(const QVariantMap& row)
{
    TolvaneUser::Fields fields;
    fields.id = row.value(QStringLiteral("id")).toString();
    fields.displayName = row.value(QStringLiteral("displayName")).toString();
    fields.username = row.value(QStringLiteral("username")).toString();
    fields.avatarUrl = row.value(QStringLiteral("avatarUrl")).toString();
    return TolvaneUser(std::move(fields));
}

QList<TolvaneUser> usersFromSelectionRows(const QVariantList& rows)
{
    QList<TolvaneUser> users;
    users.reserve(rows.size());
    for (const QVariant& row : rows) {
        users.append(userFromSelectionRow(row.toMap()));
    }
    return users;
}

UserSelectionModel::UserSelectionModel(QObject* parent) : QAbstractListModel(parent) {}

UserSelectionModel::~UserSelectionModel() = default;

void UserSelectionModel::setUsers(QList<TolvaneUser> users)
{
    if (sameIdentities(users, m_users)) {
        m_users = std::move(users);
        if (!m_users.isEmpty()) {
            Q_EMIT dataChanged(index(0), index(count() - 1));
        }
        return;
    }
    const int before = count();
    beginResetModel();
    m_users = std::move(users);
    endResetModel();
    if (before != count()) {
        Q_EMIT countChanged();
    }
}

int UserSelectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant UserSelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count()) {
        return {};
    }
    const TolvaneUser& user = m_users[index.row()];
    switch (role) {
    case IdRole: return user.id();
    case DisplayNameRole: return user.displayName();
    case UsernameRole: return user.username();
    case AvatarUrlRole: return user.avatarUrl();
    case TitleRole: return titleOf(user);
    case SubtitleRole: return QString(QStringLiteral("@") + user.username());
    case KeyRole: return userSelectionRowKey(user);
    default: return {};
    }
}

QHash<int, QByteArray> UserSelectionModel::roleNames() const
{
    return {{IdRole, "userId"},       {DisplayNameRole, "displayName"}, {UsernameRole, "username"},
            {AvatarUrlRole, "avatarUrl"}, {TitleRole, "title"},         {SubtitleRole, "subtitle"},
            {KeyRole, "rowKey"}};
}

} // namespace vesk
