#include "shared/media_viewer/mature_content_grain.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <random>

namespace vesk {

namespace {

constexpr double kAreaPerDot = 34;
constexpr int kMaximumDots = 6500;
constexpr unsigned kSeed = 31;

// std::mt19937's sequence is fixed by the standard; the mapping to [0, 1)
// is ours (24 high bits), so the pattern is the same everywhere.
[[nodiscard]] double unitInterval(std::mt19937& generator)
{
    return double(generator() >> 8) / double(1u << 24);
}

} // namespace

int matureGrainDotCount(double width, double height)
{
    if (!(width > 0) || !(height > 0)) {
        return 0;
    }
    return int(std::clamp(std::round(width * height / kAreaPerDot), 0.0, double(kMaximumDots)));
}

std::vector<GrainDot> matureGrainDots(double width, double height)
{
    const int count = matureGrainDotCount(width, height);
    std::vector<GrainDot> dots;
    dots.reserve(size_t(count));
    std::mt19937 generator(kSeed);
    const QColor light(255, 255, 255, 0x24);
    const QColor dark(0, 0, 0, 0x23);
    for (int i = 0; i < count; ++i) {
        const double x = unitInterval(generator) * width;
        const double y = unitInterval(generator) * height;
        const double radius = 0.35 + 0.85 * unitInterval(generator);
        dots.push_back({QPointF(x, y), radius, i % 2 == 0 ? light : dark});
    }
    return dots;
}

MatureContentGrain::MatureContentGrain(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void MatureContentGrain::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const GrainDot& dot : matureGrainDots(width(), height())) {
        painter->setBrush(dot.color);
        painter->drawEllipse(dot.centre, dot.radius, dot.radius);
    }
}

} // namespace vesk
