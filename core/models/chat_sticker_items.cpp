#include "core/models/chat_sticker_items.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

ChatStickerItem ChatStickerItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.code = str(j[u"code"]);
    f.imageUrl = mediaUrl(first(j, {u"image_url", u"image"}));
    f.collectionTitle = str(j[u"collection_title"]);
    return ChatStickerItem(std::move(f));
}

ChatStickerPackItem ChatStickerPackItem::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = models::id(j[u"id"], {.allowEmpty = true});
    f.title = str(first(j, {u"title", u"name"}), QStringLiteral("Stickerpack"));
    f.access = str(first(j, {u"access", u"visibility"}), QStringLiteral("public"));
    for (const JsonObject& row : list(first(j, {u"stickers", u"items"}))) {
        ChatStickerItem sticker = ChatStickerItem::fromJson(row);
        if (!sticker.id().isEmpty() || !sticker.imageUrl().isEmpty()) {
            f.stickers.push_back(std::move(sticker));
        }
    }
    return ChatStickerPackItem(std::move(f));
}

JsonObject ChatStickerPackItem::toJson() const
{
    JsonArray stickers;
    for (const ChatStickerItem& s : m.stickers) {
        stickers.append(JsonObject{
            {QStringLiteral("id"), s.id()},
            {QStringLiteral("code"), s.code()},
            {QStringLiteral("image_url"), s.imageUrl()},
            {QStringLiteral("collection_title"), s.collectionTitle()},
        });
    }
    return JsonObject{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("title"), m.title},
        {QStringLiteral("access"), m.access},
        {QStringLiteral("stickers"), std::move(stickers)},
    };
}

} // namespace vesk
