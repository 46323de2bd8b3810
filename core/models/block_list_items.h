#pragma once

#include "core/json/json_value.h"

#include <QString>

namespace vesk {

class TolvaneUser;

// An entry of the viewer's close-friends list; it can stand in for a user.
class CloseFriendInfo {
public:
    struct Fields {
        qint64 id = 0;
        QString username;
        QString avatarUrl;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CloseFriendInfo() = default;
    explicit CloseFriendInfo(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static CloseFriendInfo fromJson(const JsonObject& json);

    [[nodiscard]] qint64 id() const noexcept { return m.id; }
    [[nodiscard]] const QString& username() const noexcept { return m.username; }
    [[nodiscard]] const QString& avatarUrl() const noexcept { return m.avatarUrl; }

    // The user this entry stands for, with the id "close-friend-" + id.
    [[nodiscard]] TolvaneUser user() const;

    friend bool operator==(const CloseFriendInfo&, const CloseFriendInfo&) = default;

private:
    Fields m;
};

// An entry of the viewer's blocked-users list.
class BlockedUserItem {
public:
    struct Fields {
        QString id;
        QString displayName;
        QString username;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    BlockedUserItem() = default;
    explicit BlockedUserItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static BlockedUserItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& displayName() const noexcept { return m.displayName; }
    [[nodiscard]] const QString& username() const noexcept { return m.username; }

    friend bool operator==(const BlockedUserItem&, const BlockedUserItem&) = default;

private:
    Fields m;
};

// An entry of the viewer's blocked-vesks list.
class BlockedVeskItem {
public:
    struct Fields {
        QString id;
        QString title;
        QString slug;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    BlockedVeskItem() = default;
    explicit BlockedVeskItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static BlockedVeskItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& slug() const noexcept { return m.slug; }

    friend bool operator==(const BlockedVeskItem&, const BlockedVeskItem&) = default;

private:
    Fields m;
};

} // namespace vesk
