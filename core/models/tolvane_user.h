#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>

namespace vesk {

// The one user record: every author, member, subscriber, participant,
// commenter and search result, read from whichever user shape the service
// embeds.
class TolvaneUser {
public:
    struct Fields {
        QString id;
        QString displayName;
        QString username;
        QString bio;
        QString avatarUrl;
        bool isCreator = false;
        qint64 followers = 0;
        qint64 following = 0;
        bool isVerified = false;
        QString country;
        QString city;
        std::optional<Instant> birthDate;
        bool isOnline = false;
        bool presenceVisible = true;
        std::optional<Instant> lastSeenAt;
        bool hasPresence = false;
        bool isActive = true;
        bool isDeleted = false;
        bool isBlocked = false;
        QString accountStatus;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    TolvaneUser() = default;
    explicit TolvaneUser(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static TolvaneUser fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& displayName() const noexcept { return m.displayName; }
    [[nodiscard]] const QString& username() const noexcept { return m.username; }
    [[nodiscard]] const QString& bio() const noexcept { return m.bio; }
    [[nodiscard]] const QString& avatarUrl() const noexcept { return m.avatarUrl; }
    [[nodiscard]] bool isCreator() const noexcept { return m.isCreator; }
    [[nodiscard]] qint64 followers() const noexcept { return m.followers; }
    [[nodiscard]] qint64 following() const noexcept { return m.following; }
    [[nodiscard]] bool isVerified() const noexcept { return m.isVerified; }
    [[nodiscard]] const QString& country() const noexcept { return m.country; }
    [[nodiscard]] const QString& city() const noexcept { return m.city; }
    [[nodiscard]] const std::optional<Instant>& birthDate() const noexcept { return m.birthDate; }
    [[nodiscard]] bool isOnline() const noexcept { return m.isOnline; }
    [[nodiscard]] bool presenceVisible() const noexcept { return m.presenceVisible; }
    [[nodiscard]] const std::optional<Instant>& lastSeenAt() const noexcept { return m.lastSeenAt; }
    [[nodiscard]] bool hasPresence() const noexcept { return m.hasPresence; }
    [[nodiscard]] bool isActive() const noexcept { return m.isActive; }
    [[nodiscard]] bool isDeleted() const noexcept { return m.isDeleted; }
    [[nodiscard]] bool isBlocked() const noexcept { return m.isBlocked; }
    [[nodiscard]] const QString& accountStatus() const noexcept { return m.accountStatus; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    // A findable account: a username, active, not deleted or blocked, and no
    // status that hides it.
    [[nodiscard]] bool canAppearInUserSearch() const;

    friend bool operator==(const TolvaneUser&, const TolvaneUser&) = default;

private:
    Fields m;
};

} // namespace vesk
