#pragma once

namespace vesk {

class TolvaneUser;

// One record of two copies of a person: the newer copy's non-empty texts
// (the known ones where it has none), the larger follower and following
// counts, and the presence of whichever copy was seen more recently.
[[nodiscard]] TolvaneUser mergeChatUser(const TolvaneUser& known, const TolvaneUser& newer);

} // namespace vesk
