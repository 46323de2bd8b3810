#pragma once

#include <QLoggingCategory>

namespace vesk {

Q_DECLARE_LOGGING_CATEGORY(lcStorage)

} // namespace vesk
