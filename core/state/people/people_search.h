#pragma once

#include "core/state/people/mention_target.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class ContactBook;
class PeopleDirectory;
class StateHost;
class TolvaneUser;
class AppStateVesks;

// Finding persons (not vesks) by username or name: what the state knows,
// the service's user search under whichever of its paths answers, and a
// direct lookup for an exact username; exact and prefix matches first.
// Mention suggestions use the service's mention search and fall back to
// vesks and people search. Nothing of a previous account is ever answered.
class PeopleSearch : public QObject {
public:
    static constexpr qsizetype kMaxQueryLength = 120;
    static constexpr int kMaxLimit = 40;
    static constexpr int kMentionLimit = 12;

    PeopleSearch(StateHost& host, PeopleDirectory& people, const ContactBook& contacts, const AppStateVesks& vesks,
                 QObject* parent = nullptr);

    [[nodiscard]] QCoro::Task<QList<TolvaneUser>> searchUsers(QString query, int limit = 10,
                                                              bool throwOnRemoteError = false);
    // Local only.
    [[nodiscard]] QList<TolvaneUser> searchKnownUsers(const QString& query) const;
    // Every searchable known person once per username (contact aliases
    // applied), sorted by the name shown, then by username.
    [[nodiscard]] QList<TolvaneUser> searchableKnownUsers() const;
    // Exact username, username prefix, exact name, name prefix, the rest;
    // equal ranks by username.
    [[nodiscard]] static QList<TolvaneUser> rankUserSearchResults(const QList<TolvaneUser>& users,
                                                                  const QString& query);
    [[nodiscard]] bool isSearchablePersonUser(const TolvaneUser& user) const;
    // At most 12; never fails.
    [[nodiscard]] QCoro::Task<QList<MentionTarget>> searchMentionTargets(QString query);

private:
    // Known searchable people, once per username, that `keep` accepts.
    [[nodiscard]] QList<TolvaneUser> knownPeopleMatching(const std::function<bool(const TolvaneUser&)>& keep) const;
    [[nodiscard]] QList<MentionTarget> localVeskTargets(const QString& query) const;

    StateHost& m_host;
    PeopleDirectory& m_people;
    const ContactBook& m_contacts;
    const AppStateVesks& m_vesks;
};

} // namespace vesk
