#include "shared/media/round_video_seek_bar_state.h"

#include "shared/media/round_video_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace vesk {

void RoundVideoSeekBarState::setPositionMicros(qint64 micros)
{
    if (micros != m_position) {
        m_position = micros;
        Q_EMIT changed();
    }
}

void RoundVideoSeekBarState::setDurationMicros(qint64 micros)
{
    if (micros != m_duration) {
        m_duration = micros;
        Q_EMIT changed();
    }
}

void RoundVideoSeekBarState::setSide(double side)
{
    const double bounded = std::isfinite(side) ? std::max(0.0, side) : 0.0;
    if (bounded != m_side) {
        m_side = bounded;
        Q_EMIT changed();
    }
}

double RoundVideoSeekBarState::progress() const
{
    return m_drag.value_or(round_video::progress(m_position, m_duration));
}

void RoundVideoSeekBarState::start(QPointF point)
{
    Q_EMIT seekStarted();
    seek(point);
}

void RoundVideoSeekBarState::seek(QPointF point)
{
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return;
    }
    const double fraction = std::clamp(round_video::ringFraction(point, m_side), 0.0, 1.0);
    m_drag = fraction;
    Q_EMIT changed();
    Q_EMIT seekTo(fraction);
}

void RoundVideoSeekBarState::end()
{
    if (!m_drag) {
        return;
    }
    Q_EMIT seekEnded();
    m_drag.reset();
    Q_EMIT changed();
}

SeekRingPainter::SeekRingPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
}

void SeekRingPainter::setProgress(double progress)
{
    const double bounded = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
    if (bounded != m_progress) {
        m_progress = bounded;
        update();
        Q_EMIT progressChanged();
    }
}

void SeekRingPainter::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(Qt::white);
    painter->drawEllipse(round_video::thumbCentre(m_progress, width()), 5, 5);
}

bool SeekRingPainter::contains(const QPointF& point) const
{
    return round_video::ringHit(point, width());
}

} // namespace vesk
