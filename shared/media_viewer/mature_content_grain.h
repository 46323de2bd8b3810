#pragma once

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace vesk {

struct GrainDot {
    QPointF centre;
    double radius = 0;
    QColor color;
};

// w·h ÷ 34 dots, rounded, at most 6500; none for an empty box.
[[nodiscard]] int matureGrainDotCount(double width, double height);
// The same dots on every call: a fixed generator seeded 31, three numbers
// in [0, 1) per dot (x, y, radius 0.35 + 0.85·t), even dots white at alpha
// 0x24, odd ones black at alpha 0x23.
[[nodiscard]] std::vector<GrainDot> matureGrainDots(double width, double height);

// The grain over a mature cover; it takes no input and repaints only when
// its size changes.
class MatureContentGrain : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit MatureContentGrain(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace vesk
