#pragma once

#include "core/json/json_value.h"

#include <optional>

namespace vesk {

// Unread notification counters per category.
class NotificationCounts {
public:
    struct Fields {
        qint64 total = 0;
        qint64 social = 0;
        qint64 moderation = 0;
        qint64 messages = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    NotificationCounts() = default;
    explicit NotificationCounts(Fields fields) : m(fields) {}

    [[nodiscard]] static NotificationCounts fromJson(const JsonObject& json);

    [[nodiscard]] qint64 total() const noexcept { return m.total; }
    [[nodiscard]] qint64 social() const noexcept { return m.social; }
    [[nodiscard]] qint64 moderation() const noexcept { return m.moderation; }
    [[nodiscard]] qint64 messages() const noexcept { return m.messages; }

    friend bool operator==(const NotificationCounts&, const NotificationCounts&) = default;

private:
    Fields m;
};

// The account's fifteen notification switches; a missing key means on.
class NotificationSettingsSnapshot {
public:
    struct Fields {
        bool pushEnabled = true;
        bool socialEnabled = true;
        bool messagesEnabled = true;
        bool messagePreviewsEnabled = true;
        bool callsEnabled = true;
        bool followsEnabled = true;
        bool reactionsEnabled = true;
        bool commentsEnabled = true;
        bool mentionsEnabled = true;
        bool repostsEnabled = true;
        bool veskUpdatesEnabled = true;
        bool donationsEnabled = true;
        bool groupInvitesEnabled = true;
        bool veskRoleInvitesEnabled = true;
        bool moderationEnabled = true;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // Reposts, donations and moderation cannot be switched by a copy.
    struct Patch {
        std::optional<bool> pushEnabled{};
        std::optional<bool> socialEnabled{};
        std::optional<bool> messagesEnabled{};
        std::optional<bool> messagePreviewsEnabled{};
        std::optional<bool> callsEnabled{};
        std::optional<bool> followsEnabled{};
        std::optional<bool> reactionsEnabled{};
        std::optional<bool> commentsEnabled{};
        std::optional<bool> mentionsEnabled{};
        std::optional<bool> veskUpdatesEnabled{};
        std::optional<bool> groupInvitesEnabled{};
        std::optional<bool> veskRoleInvitesEnabled{};
    };

    // Every switch on, as the application state starts.
    NotificationSettingsSnapshot() = default;
    explicit NotificationSettingsSnapshot(Fields fields) : m(fields) {}

    [[nodiscard]] static NotificationSettingsSnapshot fromJson(const JsonObject& json);
    // All fifteen keys in the order of Fields: the settings update's body.
    [[nodiscard]] JsonObject toJson() const;
    [[nodiscard]] NotificationSettingsSnapshot copyWith(const Patch& patch) const;

    [[nodiscard]] bool pushEnabled() const noexcept { return m.pushEnabled; }
    [[nodiscard]] bool socialEnabled() const noexcept { return m.socialEnabled; }
    [[nodiscard]] bool messagesEnabled() const noexcept { return m.messagesEnabled; }
    [[nodiscard]] bool messagePreviewsEnabled() const noexcept { return m.messagePreviewsEnabled; }
    [[nodiscard]] bool callsEnabled() const noexcept { return m.callsEnabled; }
    [[nodiscard]] bool followsEnabled() const noexcept { return m.followsEnabled; }
    [[nodiscard]] bool reactionsEnabled() const noexcept { return m.reactionsEnabled; }
    [[nodiscard]] bool commentsEnabled() const noexcept { return m.commentsEnabled; }
    [[nodiscard]] bool mentionsEnabled() const noexcept { return m.mentionsEnabled; }
    [[nodiscard]] bool repostsEnabled() const noexcept { return m.repostsEnabled; }
    [[nodiscard]] bool veskUpdatesEnabled() const noexcept { return m.veskUpdatesEnabled; }
    [[nodiscard]] bool donationsEnabled() const noexcept { return m.donationsEnabled; }
    [[nodiscard]] bool groupInvitesEnabled() const noexcept { return m.groupInvitesEnabled; }
    [[nodiscard]] bool veskRoleInvitesEnabled() const noexcept { return m.veskRoleInvitesEnabled; }
    [[nodiscard]] bool moderationEnabled() const noexcept { return m.moderationEnabled; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    friend bool operator==(const NotificationSettingsSnapshot&, const NotificationSettingsSnapshot&) = default;

private:
    Fields m;
};

} // namespace vesk
