#pragma once

#include <QLoggingCategory>

namespace vesk {

// Messages of the engine itself (not exported: app logs under its own).
Q_DECLARE_LOGGING_CATEGORY(lcEngine)

} // namespace vesk
