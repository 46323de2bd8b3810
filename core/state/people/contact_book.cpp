#include "core/state/people/contact_book.h"

#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/host/state_host.h"
#include "core/storage/preferences_store.h"

#include <QStringList>

namespace vesk {

namespace {

const QString kLegacyFriendsKey = QStringLiteral("vesk_friend_usernames");
const QString kLegacyAliasesKey = QStringLiteral("vesk_contact_aliases");

} // namespace

ContactBook::ContactBook(StateHost& host, QObject* parent) : QObject(parent), m_host(host) {}

bool ContactBook::isFriendUsername(const QString& username) const
{
    const QString name = normalizeUsername(username);
    return !name.isEmpty() && m_friends.contains(name);
}

TolvaneUser ContactBook::contactView(const TolvaneUser& user) const
{
    const QString alias = m_aliases.value(normalizeUsername(user.username()));
    if (alias.isEmpty() || alias == user.displayName()) {
        return user;
    }
    TolvaneUser::Fields fields = user.fields();
    fields.displayName = alias;
    return TolvaneUser(std::move(fields));
}

QString ContactBook::contactName(const TolvaneUser& user) const
{
    const QString alias = m_aliases.value(normalizeUsername(user.username()));
    return alias.isEmpty() ? user.displayName() : alias;
}

void ContactBook::setAlias(const QString& username, const QString& alias)
{
    const QString name = normalizeUsername(username);
    if (name.isEmpty()) {
        return;
    }
    QMap<QString, QString> aliases = m_aliases;
    const QString trimmed = alias.trimmed();
    if (trimmed.isEmpty()) {
        aliases.remove(name);
    } else {
        aliases.insert(name, trimmed);
    }
    m_aliases = std::move(aliases);
}

void ContactBook::forgetUsername(const QString& normalizedUsername)
{
    if (normalizedUsername.isEmpty()) {
        return;
    }
    if (m_friends.contains(normalizedUsername)) {
        QSet<QString> friends = m_friends;
        friends.remove(normalizedUsername);
        m_friends = std::move(friends);
    }
    if (m_aliases.contains(normalizedUsername)) {
        QMap<QString, QString> aliases = m_aliases;
        aliases.remove(normalizedUsername);
        m_aliases = std::move(aliases);
    }
}

void ContactBook::reset()
{
    m_friends = {};
    m_aliases = {};
}

QCoro::Task<void> ContactBook::loadContactPrefs(std::shared_ptr<PreferencesStore> preferences)
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString friendsKey = m_host.accountPrefsKey(kFriendsKey);
    const QString aliasesKey = m_host.accountPrefsKey(kAliasesKey);
    preferences->remove(kLegacyFriendsKey);
    preferences->remove(kLegacyAliasesKey);
    if (!m_host.isCurrentAccountBoundary(boundary)) {
        co_return;
    }
    QSet<QString> friends;
    for (const QString& stored : preferences->getStringList(friendsKey).value_or(QStringList())) {
        const QString name = normalizeUsername(stored);
        if (!name.isEmpty()) {
            friends.insert(name);
        }
    }
    QMap<QString, QString> aliases;
    for (const QString& entry : preferences->getStringList(aliasesKey).value_or(QStringList())) {
        const qsizetype tab = entry.indexOf(u'\t');
        if (tab < 1) {
            continue;
        }
        const QString name = normalizeUsername(QStringView(entry).left(tab));
        const QString alias = entry.mid(tab + 1).trimmed();
        if (!name.isEmpty() && !alias.isEmpty()) {
            aliases.insert(name, alias);
        }
    }
    m_friends = std::move(friends);
    m_aliases = std::move(aliases);
}

QCoro::Task<void> ContactBook::saveContactPrefs()
{
    const AppAccountBoundary boundary = m_host.captureAccountBoundary();
    const QString friendsKey = m_host.accountPrefsKey(kFriendsKey);
    const QString aliasesKey = m_host.accountPrefsKey(kAliasesKey);
    QStringList friends(m_friends.cbegin(), m_friends.cend());
    friends.sort();
    QStringList aliases;
    for (auto it = m_aliases.cbegin(); it != m_aliases.cend(); ++it) {
        if (!it.key().isEmpty() && !it.value().isEmpty()) {
            aliases.append(it.key() + u'\t' + it.value());
        }
    }
    aliases.sort();
    const std::shared_ptr<PreferencesStore> preferences = m_host.preferences();
    if (m_host.isCurrentAccountBoundary(boundary)) {
        preferences->setStringList(friendsKey, friends);
        if (m_host.isCurrentAccountBoundary(boundary)) {
            preferences->setStringList(aliasesKey, aliases);
        }
    }
    co_return;
}

} // namespace vesk
