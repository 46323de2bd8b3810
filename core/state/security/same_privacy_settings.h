#pragma once

namespace vesk {

class PrivacySettings;

// Whether two settings agree on everything the service stores: the
// visibility mode, the follower-list flag, every visibility and privacy
// choice, the typing and read-receipt flags, and the two allowed-user lists
// as sets of trimmed identifiers (order, repetition and empty ids ignored).
[[nodiscard]] bool samePrivacySettings(const PrivacySettings& a, const PrivacySettings& b);

} // namespace vesk
