#pragma once

#include "core/community/vesk_community_role_item.h"
#include "core/json/json_value.h"

#include <QString>

#include <vector>

namespace vesk {

// A member of a community with roles and standing.
class VeskCommunityMemberItem {
public:
    struct Fields {
        // A normalised user map (community::communityUser); empty when the
        // user's id was not a wire id.
        JsonObject user;
        std::vector<VeskCommunityRoleItem> roles;
        // "active", "timeout" or "banned".
        QString status = QStringLiteral("active");
        bool isOwner = false;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityMemberItem() = default;
    explicit VeskCommunityMemberItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static VeskCommunityMemberItem fromJson(const JsonObject& json);

    [[nodiscard]] const JsonObject& user() const noexcept { return m.user; }
    [[nodiscard]] const std::vector<VeskCommunityRoleItem>& roles() const noexcept { return m.roles; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] bool isOwner() const noexcept { return m.isOwner; }

    [[nodiscard]] QString userId() const;
    [[nodiscard]] QString username() const;
    // The normalised "name" (possibly empty), else "display_name", else the
    // user name.
    [[nodiscard]] QString name() const;

    friend bool operator==(const VeskCommunityMemberItem&, const VeskCommunityMemberItem&) = default;

private:
    Fields m;
};

// One page of a community's members.
class VeskCommunityMemberPage {
public:
    struct Fields {
        std::vector<VeskCommunityMemberItem> members;
        // All members that match.
        qint64 count = 0;
        qint64 offset = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    VeskCommunityMemberPage() = default;
    explicit VeskCommunityMemberPage(Fields fields) : m(std::move(fields)) {}

    // "limit" (50 by default, 1 … 200) bounds how many results are read.
    [[nodiscard]] static VeskCommunityMemberPage fromJson(const JsonObject& json);

    [[nodiscard]] const std::vector<VeskCommunityMemberItem>& members() const noexcept { return m.members; }
    [[nodiscard]] qint64 count() const noexcept { return m.count; }
    [[nodiscard]] qint64 offset() const noexcept { return m.offset; }

    friend bool operator==(const VeskCommunityMemberPage&, const VeskCommunityMemberPage&) = default;

private:
    Fields m;
};

} // namespace vesk
