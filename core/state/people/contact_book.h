#pragma once

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace vesk {

class PreferencesStore;
class StateHost;
class TolvaneUser;

// The signed-in user's two private address-book facts: which usernames are
// friends and which contacts carry an alias shown instead of their name.
// Both are kept per account in the preferences; every change replaces the
// set or map, so a screen holding the old value keeps a consistent one.
class ContactBook : public QObject {
public:
    static constexpr QStringView kFriendsKey = u"vesk_friend_usernames_v2";
    static constexpr QStringView kAliasesKey = u"vesk_contact_aliases_v2";

    explicit ContactBook(StateHost& host, QObject* parent = nullptr);

    [[nodiscard]] const QSet<QString>& friendUsernames() const noexcept { return m_friends; }
    [[nodiscard]] const QMap<QString, QString>& contactAliases() const noexcept { return m_aliases; }
    [[nodiscard]] bool isFriendUsername(const QString& username) const;

    // The user with the alias of its username as display name; the same
    // record without an alias or when the alias is the name.
    [[nodiscard]] TolvaneUser contactView(const TolvaneUser& user) const;
    // The alias when one is stored, else the display name.
    [[nodiscard]] QString contactName(const TolvaneUser& user) const;

    void setFriendUsernames(QSet<QString> friends) { m_friends = std::move(friends); }
    // Sets a trimmed, non-empty alias or removes it; nothing is saved.
    void setAlias(const QString& username, const QString& alias);
    // A blocked user leaves both; nothing is saved.
    void forgetUsername(const QString& normalizedUsername);
    // The account reset.
    void reset();

    // Start-up and every refresh: reads the account's two lists (and drops
    // the device-wide keys of the earlier format).
    [[nodiscard]] QCoro::Task<void> loadContactPrefs(std::shared_ptr<PreferencesStore> preferences);
    // Writes both lists sorted, only while the account that changed them is
    // still signed in. Never fails.
    [[nodiscard]] QCoro::Task<void> saveContactPrefs();

private:
    StateHost& m_host;
    QSet<QString> m_friends;
    QMap<QString, QString> m_aliases;
};

} // namespace vesk
