#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class TolvaneUser;

// 89 pixels per person, at most 320.
[[nodiscard]] double userSelectionListHeight(qsizetype people);
// The element key of a person's row: "user-selection-" and the identifier.
[[nodiscard]] QString userSelectionRowKey(const TolvaneUser& user);
// A person as QML and sheet results carry it: "id", "displayName",
// "username", "avatarUrl", plus the shown "title" (the display name, or "@"
// and the username) and "subtitle" ("@" and the username), and the "key".
[[nodiscard]] QVariantMap userSelectionRow(const TolvaneUser& user);
// The fields read back; anything else in the map is ignored.
[[nodiscard]] TolvaneUser userFromSelectionRow(const QVariantMap& row);
[[nodiscard]] QList<TolvaneUser> usersFromSelectionRows(const QVariantList& rows);

// The rows of a person list, keyed by position: an unchanged list of
// identities only refreshes its rows, so delegates survive a rebuild.
class UserSelectionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the suggestions")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, DisplayNameRole, UsernameRole, AvatarUrlRole, TitleRole, SubtitleRole, KeyRole };

    explicit UserSelectionModel(QObject* parent = nullptr);
    ~UserSelectionModel() override;

    void setUsers(QList<TolvaneUser> users);
    [[nodiscard]] const QList<TolvaneUser>& users() const { return m_users; }
    [[nodiscard]] int count() const { return int(m_users.size()); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    QList<TolvaneUser> m_users;
};

} // namespace vesk
