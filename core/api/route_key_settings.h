#pragma once

#include <QString>

namespace vesk {

// The pinned Ed25519 keys of the signed route manifest, fixed at build time.
// Production values come from the CMake cache; a test executable links the
// object library vesk_route_keys_test, whose definition of
// activeRouteKeySettings() replaces the production one at link time.
struct RouteKeySettings {
    // Comma-separated "keyid:base64url" entries.
    QString pinnedKeys;
    // One key without an id, used only when the list yields none.
    QString singleKey;
};

[[nodiscard]] const RouteKeySettings& activeRouteKeySettings();

} // namespace vesk
