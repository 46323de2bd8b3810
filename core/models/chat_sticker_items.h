#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// A sticker of the catalogue or of a pack assembled on this device.
class ChatStickerItem {
public:
    struct Fields {
        QString id;
        // Short code of a built-in sticker; also finds its emoji.
        QString code;
        QString imageUrl;
        QString collectionTitle;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ChatStickerItem() = default;
    explicit ChatStickerItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ChatStickerItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& code() const noexcept { return m.code; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& collectionTitle() const noexcept { return m.collectionTitle; }

    friend bool operator==(const ChatStickerItem&, const ChatStickerItem&) = default;

private:
    Fields m;
};

// A sticker pack: the service's ("public") or one built from local images
// ("device"); the state keeps the packs in its preferences through toJson.
class ChatStickerPackItem {
public:
    struct Fields {
        QString id;
        QString title = QStringLiteral("Stickerpack");
        QString access = QStringLiteral("public");
        std::vector<ChatStickerItem> stickers;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    ChatStickerPackItem() = default;
    explicit ChatStickerPackItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static ChatStickerPackItem fromJson(const JsonObject& json);
    // "id", "title", "access", "stickers" in this order; each sticker with
    // exactly "id", "code", "image_url", "collection_title".
    [[nodiscard]] JsonObject toJson() const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& access() const noexcept { return m.access; }
    [[nodiscard]] const std::vector<ChatStickerItem>& stickers() const noexcept { return m.stickers; }

    friend bool operator==(const ChatStickerPackItem&, const ChatStickerPackItem&) = default;

private:
    Fields m;
};

} // namespace vesk
