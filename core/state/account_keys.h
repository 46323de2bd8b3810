#pragma once

#include <QString>
#include <QStringView>

namespace vesk {

class TolvaneUser;

// The username as the service compares it: trimmed, leading "@" removed,
// white space removed, lower case; "" unless it is only a-z, 0-9, "_", "."
// and "-".
[[nodiscard]] QString normalizeUsername(QStringView text);

// What tells one account's stored data from another's: "id:" and the user
// identifier, else "user:" and the normalised username, else "anonymous".
[[nodiscard]] QString accountPrefsSuffixFor(const TolvaneUser& user);
// base + ":" + the suffix of `user`.
[[nodiscard]] QString accountPrefsKeyFor(QStringView base, const TolvaneUser& user);

} // namespace vesk
