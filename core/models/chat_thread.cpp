#include "core/models/chat_thread.h"

#include "core/models/patch_apply.h"

namespace vesk {

bool GroupChatMemberInfo::isOwner() const
{
    return m.role == QLatin1String("owner");
}

bool GroupChatMemberInfo::isAdmin() const
{
    return m.role == QLatin1String("admin");
}

ChatThread ChatThread::copyWith(const Patch& p) const
{
    Fields f = m;
    applyPatch(f.title, p.title);
    applyPatch(f.subtitle, p.subtitle);
    applyPatch(f.unread, p.unread);
    applyPatch(f.muted, p.muted);
    applyPatch(f.mutedUntil, p.mutedUntil);
    applyPatch(f.notificationMode, p.notificationMode);
    applyPatch(f.readReceiptsOverride, p.readReceiptsOverride);
    applyPatch(f.archived, p.archived);
    applyPatch(f.pinned, p.pinned);
    applyPatch(f.requestStatus, p.requestStatus);
    applyPatch(f.markedUnread, p.markedUnread);
    applyPatch(f.draftPreview, p.draftPreview);
    applyPatch(f.isOnline, p.isOnline);
    applyPatch(f.isTyping, p.isTyping);
    applyPatch(f.typingActivity, p.typingActivity);
    applyPatch(f.typingName, p.typingName);
    applyPatch(f.presenceVisible, p.presenceVisible);
    applyPatch(f.lastSeenAt, p.lastSeenAt);
    applyPatch(f.updatedAt, p.updatedAt);
    applyPatch(f.participants, p.participants);
    if (p.lastMessage) {
        f.lastMessage = Nested<ChatMessage>(*p.lastMessage);
    }
    applyPatch(f.localTitle, p.localTitle);
    applyPatch(f.recipientKey, p.recipientKey);
    applyPatch(f.participantKeys, p.participantKeys);
    if (p.clearMutedUntil) {
        f.mutedUntil.reset();
    }
    if (p.clearLastSeenAt) {
        f.lastSeenAt.reset();
    }
    if (p.clearLastMessage) {
        f.lastMessage = Nested<ChatMessage>();
    }
    return ChatThread(std::move(f));
}

QString ChatThread::displayTitle() const
{
    return m.localTitle.trimmed().isEmpty() ? m.title : m.localTitle;
}

bool ChatThread::isSecret() const
{
    return !m.isGroup && m.encryptionMode == QLatin1String("secret");
}

bool ChatThread::isVeskInbox() const
{
    return m.kind == QLatin1String("vesk_inbox") || m.kind == QLatin1String("vesk_inbox_customer");
}

bool ChatThread::isVeskInboxTeam() const
{
    return isVeskInbox() && m.canManage;
}

bool ChatThread::isVeskInboxCustomer() const
{
    return isVeskInbox() && !m.canManage && !m.veskId.isEmpty();
}

bool ChatThread::isVeskCommunityThread() const
{
    return m.kind == QLatin1String("vesk_discussion");
}

bool ChatThread::isCommunityChannel() const
{
    return !m.communityChannelId.isEmpty();
}

bool ChatThread::isGroupConversation() const
{
    return m.isGroup && !isVeskInbox();
}

bool ChatThread::isGroupSpaceChild() const
{
    return m.isGroup && !m.spaceChannelId.isEmpty() && !m.isRoot;
}

bool ChatThread::isGroupSpaceVoice() const
{
    return isGroupSpaceChild() && m.channelKind == QLatin1String("voice");
}

QString ChatThread::groupSpaceRootId() const
{
    return m.rootThreadId.isEmpty() ? m.id : m.rootThreadId;
}

bool ChatThread::isIncomingRequest() const
{
    return m.requestStatus == QLatin1String("incoming");
}

qint64 ChatThread::groupMemberCount() const
{
    return m.memberCount > 0 ? m.memberCount : static_cast<qint64>(m.participants.size());
}

bool ChatThread::canDeleteGroup() const
{
    return m.isGroup && m.kind != QLatin1String("vesk_discussion") && m.viewerRole == QLatin1String("owner");
}

bool ChatThread::groupRight(QStringView key) const
{
    if (m.kind != QLatin1String("vesk_discussion") && m.canManage) {
        return true;
    }
    return m.effectivePermissions.value(key.toString(), false);
}

bool ChatThread::canEditGroup() const
{
    return groupRight(u"can_edit_group");
}

bool ChatThread::canAddGroupMembers() const
{
    return groupRight(u"can_add_members");
}

bool ChatThread::canDeleteGroupMessages() const
{
    return groupRight(u"can_delete_messages");
}

bool ChatThread::canReviewGroupJoinRequests() const
{
    return groupRight(u"can_review_join_requests");
}

bool ChatThread::canManageGroupInviteLinks() const
{
    return groupRight(u"can_manage_invite_links");
}

} // namespace vesk
