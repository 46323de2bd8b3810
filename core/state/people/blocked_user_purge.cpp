#include "core/state/people/blocked_user_purge.h"

#include "core/models/block_list_items.h"
#include "core/models/chat_message.h"
#include "core/models/chat_thread.h"
#include "core/models/comment_item.h"
#include "core/models/creator_channel_post_item.h"
#include "core/models/in_app_notification_item.h"
#include "core/models/live_stream_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/models/tolvane_user.h"
#include "core/state/account_keys.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/community/app_state_community.h"
#include "core/state/content/app_state_content.h"
#include "core/state/security/security_access.h"
#include "core/state/people/contact_book.h"
#include "core/state/people/people_directory.h"

#include <QSet>

#include <vector>

namespace vesk {

namespace {

std::vector<CommentItem> keptReplies(const std::vector<CommentItem>& replies,
                                     const std::function<bool(const TolvaneUser&)>& matches, bool& changed,
                                     bool& removed);

// The comment with its replies filtered, or the same comment when none of
// them changed.
CommentItem filteredComment(const CommentItem& comment, const std::function<bool(const TolvaneUser&)>& matches,
                            bool& changed)
{
    bool repliesChanged = false;
    bool repliesRemoved = false;
    std::vector<CommentItem> replies = keptReplies(comment.replies(), matches, repliesChanged, repliesRemoved);
    if (!repliesChanged) {
        return comment;
    }
    changed = true;
    CommentItem::Patch patch;
    if (repliesRemoved) {
        patch.repliesCount = qint64(replies.size());
    }
    patch.replies = std::move(replies);
    return comment.copyWith(patch);
}

std::vector<CommentItem> keptReplies(const std::vector<CommentItem>& replies,
                                     const std::function<bool(const TolvaneUser&)>& matches, bool& changed,
                                     bool& removed)
{
    std::vector<CommentItem> kept;
    kept.reserve(replies.size());
    for (const CommentItem& reply : replies) {
        if (matches(reply.author())) {
            changed = true;
            removed = true;
            continue;
        }
        kept.push_back(filteredComment(reply, matches, changed));
    }
    return kept;
}

} // namespace

BlockedUserPurge::BlockedUserPurge(AppStateContent& content, AppStateCommunity& community, AppStateChat& chat,
                                   SecurityAccess& security, ContactBook& contacts, PeopleDirectory& people)
    : m_content(content)
    , m_community(community)
    , m_chat(chat)
    , m_security(security)
    , m_contacts(contacts)
    , m_people(people)
{
}

bool BlockedUserPurge::isBlockedUser(const TolvaneUser& record, const QString& blockedId, const QString& blockedUsername)
{
    return (!blockedId.isEmpty() && blockedId == record.id().trimmed())
        || (!blockedUsername.isEmpty() && blockedUsername == normalizeUsername(record.username()));
}

QList<CommentItem> BlockedUserPurge::withoutAuthor(const QList<CommentItem>& comments,
                                                   const std::function<bool(const TolvaneUser&)>& matches)
{
    QList<CommentItem> kept;
    kept.reserve(comments.size());
    for (const CommentItem& comment : comments) {
        if (matches(comment.author())) {
            continue;
        }
        bool changed = false;
        kept.append(filteredComment(comment, matches, changed));
    }
    return kept;
}

void BlockedUserPurge::purgeBlockedUserContent(const TolvaneUser& user)
{
    const QString blockedId = user.id().trimmed();
    const QString blockedUsername = normalizeUsername(user.username());
    const std::function<bool(const TolvaneUser&)> matches = [&](const TolvaneUser& record) {
        return isBlockedUser(record, blockedId, blockedUsername);
    };

    m_content.filterPosts([&](const PostItem& post) { return !matches(post.author()); });
    m_content.filterClips([&](const ShortItem& clip) { return !matches(clip.author()); });
    m_content.filterStories([&](const StoryItem& story) { return !matches(story.author()); });
    m_content.filterStoryHighlights([&](const StoryHighlightItem& highlight) {
        return !highlight.author() || !matches(*highlight.author());
    });

    const AppStateCommunity::CommentTransform commentFilter = [&matches](const QList<CommentItem>& comments) {
        return withoutAuthor(comments, matches);
    };
    m_community.setComments(commentFilter(m_community.comments()));
    m_community.transformCommentCollections(commentFilter, {.blockedAuthorId = blockedId});
    m_community.filterLiveStreams([&](const LiveStreamItem& stream) { return !matches(stream.author()); });

    m_content.filterChannelPosts([&](const CreatorChannelPostItem& post) { return !matches(post.author()); });
    m_chat.filterInAppNotifications([&](const InAppNotificationItem& notification) {
        return !notification.actor() || !matches(*notification.actor());
    });

    QSet<QString> directThreads;
    for (const ChatThread& thread : m_chat.inboxThreads()) {
        if (thread.isGroup()) {
            continue;
        }
        for (const TolvaneUser& participant : thread.participants()) {
            if (matches(participant)) {
                directThreads.insert(thread.id());
                break;
            }
        }
    }
    if (!directThreads.isEmpty()) {
        m_chat.removeChatThreads(directThreads);
    }
    if (!blockedId.isEmpty()) {
        m_chat.filterChatMessages([&](const ChatMessage& message) { return message.senderId().trimmed() != blockedId; });
    }

    m_security.filterCloseFriends([&](const CloseFriendInfo& entry) { return !matches(entry.user()); });
    m_contacts.forgetUsername(blockedUsername);
    m_people.forgetBlockedUser(matches, blockedUsername);
}

} // namespace vesk
