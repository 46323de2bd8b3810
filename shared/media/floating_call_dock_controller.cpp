#include "shared/media/floating_call_dock_controller.h"

#include <algorithm>
#include <cmath>

namespace vesk {

FloatingCallDockController::FloatingCallDockController(QObject* parent) : QObject(parent) {}

void FloatingCallDockController::move(double x, double y)
{
    if (!std::isnan(x)) {
        m_x = std::clamp(x, 0.0, 1.0);
    }
    if (!std::isnan(y)) {
        m_y = std::clamp(y, 0.0, 1.0);
    }
    Q_EMIT changed();
}

} // namespace vesk
