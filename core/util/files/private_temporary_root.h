#pragma once

#include "core/util/files/file_safety.h"

#include <QString>

#include <optional>

namespace vesk {

// The one temporary folder of host and application: "tmp" in the
// application's cache folder (QStandardPaths::CacheLocation), 0700, ours and
// no link, checked on every call. Never $XDG_RUNTIME_DIR (a small tmpfs that
// a long recording would fill) and never a fixed name in the shared /tmp.
// None, with `reason` set, when it cannot be made or fails a check.
[[nodiscard]] std::optional<CheckedFolder> openPrivateTemporaryRoot(QString* reason = nullptr);

// Its canonical path, checked now.
[[nodiscard]] std::optional<QString> privateTemporaryRoot(QString* reason = nullptr);

} // namespace vesk
