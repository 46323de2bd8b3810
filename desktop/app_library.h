#pragma once

#include "engine/vesk_app_entry.h"

#include <QString>

namespace vesk {

// Loads app's shared library from libraryPath (kept loaded for the life of
// the process) and resolves vesk_app_main. Null, with error filled, when the
// library cannot be loaded or has no such entry.
[[nodiscard]] VeskAppMainFunction loadAppEntry(const QString& libraryPath, QString* error);

} // namespace vesk
