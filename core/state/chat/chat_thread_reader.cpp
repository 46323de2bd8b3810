#include "core/state/chat/chat_thread_reader.h"

#include "core/models/json_readers.h"

namespace vesk {

ChatThread chatFromJson(const JsonObject& thread)
{
    ChatThread::Fields fields;
    const QString id = models::str(thread.value(u"id")).trimmed();
    fields.isGroup = models::isExactlyTrue(thread.value(u"is_group"));
    fields.id = fields.isGroup && !id.isEmpty() ? QStringLiteral("group-") + groupChatServerId(id) : id;
    fields.title = models::str(thread.value(u"title"), fields.title);
    fields.kind = models::str(thread.value(u"kind"), fields.kind).trimmed().toLower();
    const JsonValue& vesk = thread.value(u"vesk");
    fields.veskId = models::str(thread.value(u"vesk_id")).trimmed();
    if (fields.veskId.isEmpty() && vesk.isObject()) {
        fields.veskId = models::str(vesk.toObject().value(u"id")).trimmed();
    }
    return ChatThread(std::move(fields));
}

QString groupChatServerId(const QString& threadId)
{
    return threadId.startsWith(u"group-") ? threadId.mid(6) : threadId;
}

} // namespace vesk
