#pragma once

#include "core/app_update/app_installation_info.h"
#include "core/app_update/app_update_offer.h"
#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// The offer the "app_release" policy makes to this installation, or none
// when the policy is incomplete for it. No side effects.
[[nodiscard]] std::optional<AppUpdateOffer> updateFromPolicy(const JsonObject& release, const AppInstallationInfo& info);

// https on the channel's own host and path, no user information, port,
// fragment or (but for Google Play) query.
[[nodiscard]] bool isTrustedUpdateUrl(const QString& url, AppUpdateChannel channel);

// −1, 0 or 1 by the digit runs before the first "-" or "+".
[[nodiscard]] int compareReleaseVersions(const QString& first, const QString& second);

// The file-name pattern of the Windows installer (whole name).
[[nodiscard]] bool isInstallerFileName(const QString& name);

inline constexpr char16_t kDefaultMandatoryMessage[] =
    u"Вышла новая версия VESK. Чтобы продолжить, обновите приложение.";
inline constexpr char16_t kDefaultOptionalMessage[] =
    u"Доступна новая версия VESK. Обновите приложение, чтобы получить улучшения и исправления.";

} // namespace vesk
