#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The update folder: "Vesk/updates" under dataHome (the user's XDG data
// home when empty), each missing folder created with mode 0700. Absent when
// a folder cannot be created or opened, when "Vesk" or "updates" is a
// symbolic link or not a directory, or when either belongs to another user.
// A folder of ours that others may read or write is narrowed to 0700.
// The answer is weakly canonical (the links of dataHome resolved).
[[nodiscard]] std::optional<QString> updateDirectory(const QString& dataHome = {});

} // namespace vesk
