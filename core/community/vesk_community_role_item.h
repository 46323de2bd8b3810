#pragma once

#include "core/community/community_readers.h"
#include "core/json/json_value.h"

#include <QString>

namespace vesk {

// A role of a vesk's community space. Its permission map serves the
// management pages; what the viewer may do comes from the manifest.
class VeskCommunityRoleItem {
public:
    struct Fields {
        QString id;
        QString name = QStringLiteral("Роль");
        quint32 color = community::kDefaultCommunityColor;
        community::CommunityPermissionMap permissions;
        bool displaySeparately = false;
        bool mentionable = false;
        bool selfAssignable = false;
        qint64 memberCount = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityRoleItem() = default;
    explicit VeskCommunityRoleItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunityRoleItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& name() const noexcept { return m.name; }
    [[nodiscard]] quint32 color() const noexcept { return m.color; }
    [[nodiscard]] const community::CommunityPermissionMap& permissions() const noexcept { return m.permissions; }
    [[nodiscard]] bool displaySeparately() const noexcept { return m.displaySeparately; }
    [[nodiscard]] bool mentionable() const noexcept { return m.mentionable; }
    [[nodiscard]] bool selfAssignable() const noexcept { return m.selfAssignable; }
    [[nodiscard]] qint64 memberCount() const noexcept { return m.memberCount; }

    friend bool operator==(const VeskCommunityRoleItem&, const VeskCommunityRoleItem&) = default;

private:
    Fields m;
};

} // namespace vesk
