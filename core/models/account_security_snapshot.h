#pragma once

#include "core/json/json_value.h"
#include "core/models/block_list_items.h"
#include "core/models/privacy_settings.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// One sign-in session of the account.
class AccountSessionItem {
public:
    struct Fields {
        QString id;
        QString deviceLabel = QStringLiteral("Vesk");
        QString platform;
        Instant lastSeenAt;
        // The session of this device.
        bool isCurrent = false;
        bool isActive = true;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    AccountSessionItem() = default;
    explicit AccountSessionItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static AccountSessionItem fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& deviceLabel() const noexcept { return m.deviceLabel; }
    [[nodiscard]] const QString& platform() const noexcept { return m.platform; }
    [[nodiscard]] Instant lastSeenAt() const noexcept { return m.lastSeenAt; }
    [[nodiscard]] bool isCurrent() const noexcept { return m.isCurrent; }
    [[nodiscard]] bool isActive() const noexcept { return m.isActive; }

    friend bool operator==(const AccountSessionItem&, const AccountSessionItem&) = default;

private:
    Fields m;
};

// The account's security page as the service's security object gives it.
class AccountSecuritySnapshot {
public:
    struct Fields {
        // False only in the empty snapshot held until the object is loaded.
        bool loaded = false;
        bool passwordEnabled = false;
        bool mfaEnabled = false;
        bool mfaAvailable = false;
        qint64 mfaBackupCodesRemaining = 0;
        QString recoveryEmail;
        bool recoveryEmailVerified = false;
        PrivacySettings privacy;
        std::vector<AccountSessionItem> sessions;
        std::vector<BlockedUserItem> blockedUsers;
        std::vector<BlockedVeskItem> blockedVesks;
        bool deletionPending = false;
        std::optional<Instant> restoreUntil;
        qint64 deletionGraceDays = 30;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    struct Patch {
        std::optional<PrivacySettings> privacy{};
        std::optional<std::vector<BlockedUserItem>> blockedUsers{};
    };

    // The empty snapshot.
    AccountSecuritySnapshot() = default;
    explicit AccountSecuritySnapshot(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static AccountSecuritySnapshot fromJson(const JsonObject& json);
    [[nodiscard]] AccountSecuritySnapshot copyWith(const Patch& patch) const;

    [[nodiscard]] bool loaded() const noexcept { return m.loaded; }
    [[nodiscard]] bool passwordEnabled() const noexcept { return m.passwordEnabled; }
    [[nodiscard]] bool mfaEnabled() const noexcept { return m.mfaEnabled; }
    [[nodiscard]] bool mfaAvailable() const noexcept { return m.mfaAvailable; }
    [[nodiscard]] qint64 mfaBackupCodesRemaining() const noexcept { return m.mfaBackupCodesRemaining; }
    [[nodiscard]] const QString& recoveryEmail() const noexcept { return m.recoveryEmail; }
    [[nodiscard]] bool recoveryEmailVerified() const noexcept { return m.recoveryEmailVerified; }
    [[nodiscard]] const PrivacySettings& privacy() const noexcept { return m.privacy; }
    [[nodiscard]] const std::vector<AccountSessionItem>& sessions() const noexcept { return m.sessions; }
    [[nodiscard]] const std::vector<BlockedUserItem>& blockedUsers() const noexcept { return m.blockedUsers; }
    [[nodiscard]] const std::vector<BlockedVeskItem>& blockedVesks() const noexcept { return m.blockedVesks; }
    [[nodiscard]] bool deletionPending() const noexcept { return m.deletionPending; }
    [[nodiscard]] const std::optional<Instant>& restoreUntil() const noexcept { return m.restoreUntil; }
    [[nodiscard]] qint64 deletionGraceDays() const noexcept { return m.deletionGraceDays; }

    friend bool operator==(const AccountSecuritySnapshot&, const AccountSecuritySnapshot&) = default;

private:
    Fields m;
};

} // namespace vesk
