#pragma once

#include "core/json/json_value.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// One entry of a community's action log.
class VeskCommunityAuditEventItem {
public:
    struct Fields {
        QString id;
        // As the service names it; not restricted to a set.
        QString action = QStringLiteral("unknown");
        // A normalised user map; empty when the actor's id was not a wire id.
        JsonObject actor;
        QString targetType;
        QString targetId;
        QString reason;
        // The moment as written; whoever shows it converts it to local time.
        std::optional<Instant> createdAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityAuditEventItem() = default;
    explicit VeskCommunityAuditEventItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunityAuditEventItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& action() const noexcept { return m.action; }
    [[nodiscard]] const JsonObject& actor() const noexcept { return m.actor; }
    [[nodiscard]] const QString& targetType() const noexcept { return m.targetType; }
    [[nodiscard]] const QString& targetId() const noexcept { return m.targetId; }
    [[nodiscard]] const QString& reason() const noexcept { return m.reason; }
    [[nodiscard]] const std::optional<Instant>& createdAt() const noexcept { return m.createdAt; }

    friend bool operator==(const VeskCommunityAuditEventItem&, const VeskCommunityAuditEventItem&) = default;

private:
    Fields m;
};

// A community's action log: at most 200 events, in the service's order.
class VeskCommunityAuditPage {
public:
    VeskCommunityAuditPage() = default;
    explicit VeskCommunityAuditPage(std::vector<VeskCommunityAuditEventItem> events) : m_events(std::move(events)) {}

    [[nodiscard]] static VeskCommunityAuditPage fromJson(const JsonObject& json);

    [[nodiscard]] const std::vector<VeskCommunityAuditEventItem>& events() const noexcept { return m_events; }

    friend bool operator==(const VeskCommunityAuditPage&, const VeskCommunityAuditPage&) = default;

private:
    std::vector<VeskCommunityAuditEventItem> m_events;
};

} // namespace vesk
