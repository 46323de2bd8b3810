#include "core/models/chat_folder_item.h"

#include "core/models/json_readers.h"

#include <QSet>

#include <algorithm>

namespace vesk {

using namespace models;

namespace {

// Empty ones dropped, each once, first occurrence's place kept.
[[nodiscard]] QStringList uniqueIds(const QStringList& ids)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& id : ids) {
        if (!id.isEmpty() && !seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

} // namespace

ChatFolderItem::ChatFolderItem(Fields fields) : m(std::move(fields))
{
    m.chatIds = uniqueIds(m.chatIds);
}

ChatFolderItem ChatFolderItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"]);
    f.title = str(first(j, {u"title", u"name"}), QStringLiteral("Папка"));
    const JsonValue& ids = first(j, {u"chat_ids", u"chatIds"});
    if (ids.isArray()) {
        for (const JsonValue& element : ids.toArray()) {
            f.chatIds.append(textForm(element).trimmed());
        }
    }
    return ChatFolderItem(std::move(f));
}

JsonObject ChatFolderItem::toJson() const
{
    QStringList sorted = m.chatIds;
    std::sort(sorted.begin(), sorted.end());
    JsonArray ids;
    for (const QString& id : std::as_const(sorted)) {
        ids.append(id);
    }
    return JsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("title"), m.title},
        {QStringLiteral("chat_ids"), std::move(ids)},
    };
}

ChatFolderItem ChatFolderItem::copyWith(const Patch& p) const
{
    Fields f = m;
    if (p.title) {
        f.title = *p.title;
    }
    if (p.chatIds) {
        f.chatIds = *p.chatIds;
    }
    return ChatFolderItem(std::move(f));
}

bool ChatFolderItem::containsChat(const QString& chatId) const
{
    return m.chatIds.contains(chatId);
}

} // namespace vesk
