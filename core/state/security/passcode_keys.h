#pragma once

#include <QStringView>

namespace vesk::passcode_keys {

// Secure store; the same store as the session.
inline constexpr QStringView kSalt = u"vesk_app_passcode_salt";
inline constexpr QStringView kHash = u"vesk_app_passcode_hash";
inline constexpr QStringView kFailures = u"vesk_app_passcode_failures";
inline constexpr QStringView kBlockedUntil = u"vesk_app_passcode_blocked_until";

} // namespace vesk::passcode_keys
