#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

// A user-defined folder of chats, kept per account in the preferences and on
// the service; one reader serves both.
class ChatFolderItem {
public:
    struct Fields {
        QString id;
        QString title = QStringLiteral("Папка");
        // A set in insertion order: no repeats, no empty ids.
        QStringList chatIds;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    struct Patch {
        std::optional<QString> title{};
        std::optional<QStringList> chatIds{};
    };

    ChatFolderItem() = default;
    explicit ChatFolderItem(Fields fields);

    [[nodiscard]] static ChatFolderItem fromJson(const JsonObject& json);
    // "id", "title", "chat_ids" in this order, the ids sorted by UTF-16 code
    // units (so "10" before "9").
    [[nodiscard]] JsonObject toJson() const;
    // The id is always kept; chat ids are made a set again.
    [[nodiscard]] ChatFolderItem copyWith(const Patch& patch) const;

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QStringList& chatIds() const noexcept { return m.chatIds; }
    [[nodiscard]] bool containsChat(const QString& chatId) const;

    friend bool operator==(const ChatFolderItem&, const ChatFolderItem&) = default;

private:
    Fields m;
};

} // namespace vesk
