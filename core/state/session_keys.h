#pragma once

#include <QStringView>

namespace vesk::session_keys {

// Secure store.
inline constexpr QStringView kToken = u"tolvane_token";
inline constexpr QStringView kRefreshToken = u"tolvane_refresh_token";
inline constexpr QStringView kSessionId = u"tolvane_session_id";
inline constexpr QStringView kIdentity = u"vesk_session_identity_v1";

// Preferences.
inline constexpr QStringView kAuthScheme = u"tolvane_auth_scheme";
inline constexpr QStringView kLogoutPending = u"vesk_session_logout_pending_v1";
inline constexpr QStringView kDirectCallDeviceId = u"vesk_direct_call_device_id_v1";
inline constexpr QStringView kChatInboxCache = u"vesk_chat_inbox_v3";

// The three session values, in the order they are read, migrated and
// removed; older builds also kept them in the preferences under these keys.
inline constexpr QStringView kSessionValues[] = {kToken, kRefreshToken, kSessionId};

} // namespace vesk::session_keys
