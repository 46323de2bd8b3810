#include "shared/media/floating_media_dock_state.h"

#include "shared/media/floating_call_dock_controller.h"

#include <algorithm>
#include <cmath>

namespace vesk {
namespace {

double finite(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

} // namespace

FloatingMediaDockState::FloatingMediaDockState(QObject* parent) : QObject(parent) {}

FloatingDockLayout FloatingMediaDockState::layout(const FloatingDockArea& area)
{
    const double width = finite(area.width);
    const double height = finite(area.height);
    const double safeLeft = finite(area.safeLeft);
    const double safeRight = finite(area.safeRight);
    FloatingDockLayout result;
    result.width = std::clamp(width - safeLeft - safeRight - 24, 0.0, kMaxWidth);
    result.left = safeLeft + (width - safeLeft - safeRight - result.width) / 2;
    result.topLimit = std::max(0.0, std::min(finite(area.topInset), height - kHeight));
    const double reserve = kBottomReserve + std::max(finite(area.safeBottom), finite(area.keyboard));
    result.travel = std::max(0.0, height - reserve - kHeight - result.topLimit);
    return result;
}

double FloatingMediaDockState::anchor() const
{
    return m_controller && m_controller->y() >= 0.5 ? 1.0 : 0.0;
}

double FloatingMediaDockState::top(const FloatingDockLayout& layout) const
{
    return layout.topLimit + layout.travel * m_fraction.value_or(anchor());
}

double FloatingMediaDockState::topFor(double width, double height, double safeLeft, double safeRight, double safeBottom,
                                      double keyboard, double topInset) const
{
    return top(layout({width, height, safeLeft, safeRight, safeBottom, keyboard, topInset}));
}

// Out of line: the controller's class is complete only here.
FloatingCallDockController* FloatingMediaDockState::controller() const
{
    return m_controller;
}

void FloatingMediaDockState::setController(FloatingCallDockController* controller)
{
    if (controller == m_controller) {
        return;
    }
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
    }
    m_controller = controller;
    if (controller) {
        connect(controller, &FloatingCallDockController::changed, this, &FloatingMediaDockState::changed);
    }
    m_fraction.reset();
    m_distance = 0;
    Q_EMIT controllerChanged();
    Q_EMIT changed();
}

void FloatingMediaDockState::start()
{
    m_fraction = anchor();
    m_distance = 0;
    Q_EMIT changed();
}

void FloatingMediaDockState::update(double movement, double travel)
{
    if (!m_fraction || !(travel > 0) || !std::isfinite(movement) || !std::isfinite(travel)) {
        return;
    }
    m_distance += movement;
    m_fraction = std::clamp(*m_fraction + movement / travel, 0.0, 1.0);
    Q_EMIT changed();
}

void FloatingMediaDockState::finish(double velocity)
{
    if (!m_fraction) {
        return;
    }
    const double speed = finite(velocity);
    double target = 0;
    if (std::abs(speed) >= kFlingVelocity) {
        target = speed > 0 ? 1 : 0;
    } else if (std::abs(m_distance) >= kDragDistance) {
        target = m_distance > 0 ? 1 : 0;
    } else {
        target = *m_fraction >= 0.5 ? 1 : 0;
    }
    m_fraction.reset();
    m_distance = 0;
    if (m_controller) {
        m_controller->move(0.5, target);
    }
    Q_EMIT changed();
}

void FloatingMediaDockState::setArea(double& field, double value)
{
    if (field == value) {
        return;
    }
    field = value;
    Q_EMIT changed();
}

void FloatingMediaDockState::cancel()
{
    m_fraction.reset();
    m_distance = 0;
    Q_EMIT changed();
}

} // namespace vesk
