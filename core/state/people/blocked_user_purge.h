#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace vesk {

class AppStateChat;
class CommentItem;
class AppStateCommunity;
class ContactBook;
class AppStateContent;
class PeopleDirectory;
class SecurityAccess;
class TolvaneUser;

// Removes everything a blocked user wrote from what the state holds now, in
// one synchronous pass: posts, clips, stories, comments, live streams,
// channel posts, notifications, direct chats, close friends, friends and
// aliases, lookups. It does not notify; its callers do.
class BlockedUserPurge {
public:
    BlockedUserPurge(AppStateContent& content, AppStateCommunity& community, AppStateChat& chat, SecurityAccess& security,
                     ContactBook& contacts, PeopleDirectory& people);

    void purgeBlockedUserContent(const TolvaneUser& user);

    // The blocked id (trimmed) equals the record's trimmed id, or the blocked
    // username (normalised) equals the record's normalised username; empty
    // values match nothing.
    [[nodiscard]] static bool isBlockedUser(const TolvaneUser& record, const QString& blockedId,
                                            const QString& blockedUsername);
    // Comments by matching authors leave at every depth; a comment whose
    // replies changed becomes a copy (with the kept number as its reply count
    // when replies were removed); the others stay as they are.
    [[nodiscard]] static QList<CommentItem> withoutAuthor(const QList<CommentItem>& comments,
                                                          const std::function<bool(const TolvaneUser&)>& matches);

private:
    AppStateContent& m_content;
    AppStateCommunity& m_community;
    AppStateChat& m_chat;
    SecurityAccess& m_security;
    ContactBook& m_contacts;
    PeopleDirectory& m_people;
};

} // namespace vesk
