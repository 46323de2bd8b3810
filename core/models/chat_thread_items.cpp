#include "core/models/chat_thread_items.h"

#include "core/models/json_readers.h"

namespace vesk {

bool GroupChatSpaceChannelInfo::isVoice() const
{
    return m.kind == QLatin1String("voice");
}

bool GroupChatSpaceChannelInfo::adminsOnly() const
{
    return m.access == QLatin1String("admins");
}

ChatTopic ChatTopic::fromJson(const JsonObject&)
{
    return ChatTopic();
}

VeskInboxQuickReplyInfo VeskInboxQuickReplyInfo::fromJson(const JsonObject&)
{
    return VeskInboxQuickReplyInfo();
}

VeskInboxStateInfo VeskInboxStateInfo::fromJson(const JsonObject& j)
{
    return VeskInboxStateInfo(models::id(j[u"thread_id"]));
}

} // namespace vesk
