#pragma once

#include "core/community/community_readers.h"
#include "core/json/json_value.h"

namespace vesk {

// A community's access policy as the management pages edit it.
class VeskCommunitySettings {
public:
    struct Fields {
        bool enabled = false;
        qint64 permissionRevision = 1;
        community::CommunityPermissionMap visitorPermissions;
        community::CommunityPermissionMap subscriberPermissions;
        community::CommunityPermissionMap teamPermissions;
        bool canEditEnabled = false;
        bool canEditPolicies = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunitySettings() = default;
    explicit VeskCommunitySettings(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunitySettings fromJson(const JsonObject& json);

    [[nodiscard]] bool enabled() const noexcept { return m.enabled; }
    [[nodiscard]] qint64 permissionRevision() const noexcept { return m.permissionRevision; }
    [[nodiscard]] const community::CommunityPermissionMap& visitorPermissions() const noexcept
    {
        return m.visitorPermissions;
    }
    [[nodiscard]] const community::CommunityPermissionMap& subscriberPermissions() const noexcept
    {
        return m.subscriberPermissions;
    }
    [[nodiscard]] const community::CommunityPermissionMap& teamPermissions() const noexcept { return m.teamPermissions; }
    [[nodiscard]] bool canEditEnabled() const noexcept { return m.canEditEnabled; }
    [[nodiscard]] bool canEditPolicies() const noexcept { return m.canEditPolicies; }

    friend bool operator==(const VeskCommunitySettings&, const VeskCommunitySettings&) = default;

private:
    Fields m;
};

} // namespace vesk
