#pragma once

#include "core/community/community_readers.h"
#include "core/community/vesk_community_channel_item.h"
#include "core/community/vesk_community_role_item.h"
#include "core/json/json_value.h"

#include <QMap>
#include <QString>

#include <vector>

namespace vesk {

// A vesk's community space as the service describes it for the viewer: its
// channels (sorted for display), sections, roles, limits and what the
// viewer may do. The client never combines roles and overrides itself.
class VeskCommunityManifest {
public:
    struct Fields {
        QString veskId;
        bool enabled = false;
        community::CommunityPermissionMap viewerPermissions;
        std::vector<VeskCommunityRoleItem> roles;
        std::vector<VeskCommunitySectionItem> sections;
        std::vector<VeskCommunityChannelItem> channels;
        qint64 unreadCount = 0;
        // Named by the service; "voice_members" is the largest user limit of
        // a voice channel.
        QMap<QString, qint64> limits;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityManifest() = default;
    explicit VeskCommunityManifest(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunityManifest fromJson(const JsonObject& json);
    // The manifest shown before one is loaded: that vesk, not enabled,
    // nothing in it.
    [[nodiscard]] static VeskCommunityManifest empty(const QString& veskId);

    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] bool enabled() const noexcept { return m.enabled; }
    [[nodiscard]] const community::CommunityPermissionMap& viewerPermissions() const noexcept
    {
        return m.viewerPermissions;
    }
    [[nodiscard]] const std::vector<VeskCommunityRoleItem>& roles() const noexcept { return m.roles; }
    [[nodiscard]] const std::vector<VeskCommunitySectionItem>& sections() const noexcept { return m.sections; }
    // Text-like channels before voice ones, then by position, then by name
    // in UTF-16 order; ties keep the service's order.
    [[nodiscard]] const std::vector<VeskCommunityChannelItem>& channels() const noexcept { return m.channels; }
    [[nodiscard]] qint64 unreadCount() const noexcept { return m.unreadCount; }
    [[nodiscard]] const QMap<QString, qint64>& limits() const noexcept { return m.limits; }

    // The viewer's permission as sent; false for a missing or unknown name.
    [[nodiscard]] bool can(QStringView name) const;

    friend bool operator==(const VeskCommunityManifest&, const VeskCommunityManifest&) = default;

private:
    Fields m;
};

} // namespace vesk
