#pragma once

#include "core/json/json_value.h"
#include "core/models/tolvane_user.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// The account's nineteen privacy settings. Texts are kept as the service
// sends them ("everyone", "followers", "nobody"; invitations also
// "selected"). Public profile: both flags false; followers only:
// privateProfile; hidden: profileHidden.
class PrivacySettings {
public:
    struct Fields {
        bool privateProfile = false;
        bool profileHidden = false;
        bool showFollowersList = false;
        QString presenceVisibility = QStringLiteral("everyone");
        QString profilePhotoVisibility = QStringLiteral("everyone");
        QString bioVisibility = QStringLiteral("everyone");
        QString birthdayVisibility = QStringLiteral("nobody");
        QString countryVisibility = QStringLiteral("everyone");
        QString cityVisibility = QStringLiteral("everyone");
        QString messagePrivacy = QStringLiteral("everyone");
        QString forwardsPrivacy = QStringLiteral("everyone");
        QString voiceMessagesPrivacy = QStringLiteral("everyone");
        QString groupInvitePrivacy = QStringLiteral("everyone");
        std::vector<TolvaneUser> groupInviteAllowedUsers;
        QString veskRoleInvitePrivacy = QStringLiteral("everyone");
        std::vector<TolvaneUser> veskRoleInviteAllowedUsers;
        QString callsPrivacy = QStringLiteral("everyone");
        bool shareTypingStatus = true;
        bool shareReadReceipts = true;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    struct Patch {
        std::optional<bool> privateProfile{};
        std::optional<bool> profileHidden{};
        std::optional<bool> showFollowersList{};
        std::optional<QString> presenceVisibility{};
        std::optional<QString> profilePhotoVisibility{};
        std::optional<QString> bioVisibility{};
        std::optional<QString> birthdayVisibility{};
        std::optional<QString> countryVisibility{};
        std::optional<QString> cityVisibility{};
        std::optional<QString> messagePrivacy{};
        std::optional<QString> forwardsPrivacy{};
        std::optional<QString> voiceMessagesPrivacy{};
        std::optional<QString> groupInvitePrivacy{};
        std::optional<std::vector<TolvaneUser>> groupInviteAllowedUsers{};
        std::optional<QString> veskRoleInvitePrivacy{};
        std::optional<std::vector<TolvaneUser>> veskRoleInviteAllowedUsers{};
        std::optional<QString> callsPrivacy{};
        std::optional<bool> shareTypingStatus{};
        std::optional<bool> shareReadReceipts{};
    };

    // The defaults: what fromJson of an empty map gives.
    PrivacySettings() = default;
    explicit PrivacySettings(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static PrivacySettings fromJson(const JsonObject& json);
    // The security update's nineteen keys, in their fixed order; the
    // allowed users are written as their integer ids.
    [[nodiscard]] JsonObject toJson() const;
    [[nodiscard]] PrivacySettings copyWith(const Patch& patch) const;

    [[nodiscard]] bool privateProfile() const noexcept { return m.privateProfile; }
    [[nodiscard]] bool profileHidden() const noexcept { return m.profileHidden; }
    [[nodiscard]] bool showFollowersList() const noexcept { return m.showFollowersList; }
    [[nodiscard]] const QString& presenceVisibility() const noexcept { return m.presenceVisibility; }
    [[nodiscard]] const QString& profilePhotoVisibility() const noexcept { return m.profilePhotoVisibility; }
    [[nodiscard]] const QString& bioVisibility() const noexcept { return m.bioVisibility; }
    [[nodiscard]] const QString& birthdayVisibility() const noexcept { return m.birthdayVisibility; }
    [[nodiscard]] const QString& countryVisibility() const noexcept { return m.countryVisibility; }
    [[nodiscard]] const QString& cityVisibility() const noexcept { return m.cityVisibility; }
    [[nodiscard]] const QString& messagePrivacy() const noexcept { return m.messagePrivacy; }
    [[nodiscard]] const QString& forwardsPrivacy() const noexcept { return m.forwardsPrivacy; }
    [[nodiscard]] const QString& voiceMessagesPrivacy() const noexcept { return m.voiceMessagesPrivacy; }
    [[nodiscard]] const QString& groupInvitePrivacy() const noexcept { return m.groupInvitePrivacy; }
    [[nodiscard]] const std::vector<TolvaneUser>& groupInviteAllowedUsers() const noexcept
    {
        return m.groupInviteAllowedUsers;
    }
    [[nodiscard]] const QString& veskRoleInvitePrivacy() const noexcept { return m.veskRoleInvitePrivacy; }
    [[nodiscard]] const std::vector<TolvaneUser>& veskRoleInviteAllowedUsers() const noexcept
    {
        return m.veskRoleInviteAllowedUsers;
    }
    [[nodiscard]] const QString& callsPrivacy() const noexcept { return m.callsPrivacy; }
    [[nodiscard]] bool shareTypingStatus() const noexcept { return m.shareTypingStatus; }
    [[nodiscard]] bool shareReadReceipts() const noexcept { return m.shareReadReceipts; }
    [[nodiscard]] const Fields& fields() const noexcept { return m; }

    friend bool operator==(const PrivacySettings&, const PrivacySettings&) = default;

private:
    Fields m;
};

} // namespace vesk
