#pragma once

#include "core/json/json_value.h"
#include "core/models/nested.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>
#include <QStringList>

namespace vesk {

// A member of a vesk's team.
class VeskMemberItem {
public:
    struct Fields {
        QString id;
        QString veskId;
        TolvaneUser user;
        QString role;
        QString status;
        QStringList permissions;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskMemberItem() = default;
    explicit VeskMemberItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskMemberItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const TolvaneUser& user() const noexcept { return m.user; }
    [[nodiscard]] const QString& role() const noexcept { return m.role; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QStringList& permissions() const noexcept { return m.permissions; }
    [[nodiscard]] bool isOwner() const noexcept { return m.role == QLatin1String("owner"); }

    friend bool operator==(const VeskMemberItem&, const VeskMemberItem&) = default;

private:
    Fields m;
};

class VeskSubscriberItem {
public:
    struct Fields {
        QString veskId;
        TolvaneUser user;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskSubscriberItem() = default;
    explicit VeskSubscriberItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskSubscriberItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const TolvaneUser& user() const noexcept { return m.user; }

    friend bool operator==(const VeskSubscriberItem&, const VeskSubscriberItem&) = default;

private:
    Fields m;
};

class VeskJoinRequestItem {
public:
    struct Fields {
        QString id;
        QString veskId;
        TolvaneUser user;
        QString status;
        QString message;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskJoinRequestItem() = default;
    explicit VeskJoinRequestItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskJoinRequestItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const TolvaneUser& user() const noexcept { return m.user; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& message() const noexcept { return m.message; }

    friend bool operator==(const VeskJoinRequestItem&, const VeskJoinRequestItem&) = default;

private:
    Fields m;
};

// The viewer's reading position in a vesk.
class VeskReadingState {
public:
    struct Fields {
        QString latestContentType;
        QString latestContentId;
        QString firstUnreadContentType;
        QString firstUnreadContentId;
        qint64 unreadCount = 0;
        qint64 totalCount = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskReadingState() = default;
    explicit VeskReadingState(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskReadingState fromJson(const JsonObject& json);

    [[nodiscard]] const QString& latestContentType() const noexcept { return m.latestContentType; }
    [[nodiscard]] const QString& latestContentId() const noexcept { return m.latestContentId; }
    [[nodiscard]] const QString& firstUnreadContentType() const noexcept { return m.firstUnreadContentType; }
    [[nodiscard]] const QString& firstUnreadContentId() const noexcept { return m.firstUnreadContentId; }
    [[nodiscard]] qint64 unreadCount() const noexcept { return m.unreadCount; }
    [[nodiscard]] qint64 totalCount() const noexcept { return m.totalCount; }

    friend bool operator==(const VeskReadingState&, const VeskReadingState&) = default;

private:
    Fields m;
};

// A post a reader suggested to a vesk.
class VeskPostSuggestionItem {
public:
    struct Fields {
        QString id;
        Nested<VeskItem> vesk;
        TolvaneUser submitter;
        QString title;
        QString caption;
        QString linkUrl;
        QString status;
        QString response;
        QStringList media;
        Instant createdAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskPostSuggestionItem() = default;
    explicit VeskPostSuggestionItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskPostSuggestionItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    // nullptr when the row names no vesk.
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const TolvaneUser& submitter() const noexcept { return m.submitter; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& caption() const noexcept { return m.caption; }
    [[nodiscard]] const QString& linkUrl() const noexcept { return m.linkUrl; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& response() const noexcept { return m.response; }
    [[nodiscard]] const QStringList& media() const noexcept { return m.media; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }

    friend bool operator==(const VeskPostSuggestionItem&, const VeskPostSuggestionItem&) = default;

private:
    Fields m;
};

// A status event about a vesk's content.
class VeskContentNotificationItem {
public:
    struct Fields {
        QString id;
        QString contentType;
        QString eventType;
        QString title;
        QString previousStatus;
        QString currentStatus;
        QString reason;
        Instant createdAt;
        QString actorName;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskContentNotificationItem() = default;
    explicit VeskContentNotificationItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static VeskContentNotificationItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& contentType() const noexcept { return m.contentType; }
    [[nodiscard]] const QString& eventType() const noexcept { return m.eventType; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& previousStatus() const noexcept { return m.previousStatus; }
    [[nodiscard]] const QString& currentStatus() const noexcept { return m.currentStatus; }
    [[nodiscard]] const QString& reason() const noexcept { return m.reason; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] const QString& actorName() const noexcept { return m.actorName; }

    friend bool operator==(const VeskContentNotificationItem&, const VeskContentNotificationItem&) = default;

private:
    Fields m;
};

// The text the sharing screen offers for a profile or a vesk invitation.
[[nodiscard]] QString veskProfileInvitation(bool isVesk, bool isOwnProfile, const QString& link,
                                            const QString& title);

} // namespace vesk
