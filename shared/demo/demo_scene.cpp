#include "shared/demo/demo_scene.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <array>

namespace vesk {

namespace {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, float(opacity));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, float(opacity));
}

QColor withOpacity(QRgb rgb, double opacity)
{
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(float(opacity));
    return color;
}

std::array<QRgb, 3> gradientOf(DemoTheme theme)
{
    switch (theme) {
    case DemoTheme::City: return {0xFF0F2A5F, 0xFF2A6FBB, 0xFFFF7A59};
    case DemoTheme::Stage: return {0xFF12122F, 0xFF6F2BFF, 0xFFFF2D8A};
    case DemoTheme::Mountains: return {0xFF0E4E7E, 0xFF6AC6FF, 0xFFF8FBFF};
    case DemoTheme::Kitchen: return {0xFFFF8A3D, 0xFFFFD36A, 0xFF58C996};
    case DemoTheme::Studio: break;
    }
    return {0xFF0D47A1, 0xFF6044FF, 0xFFFF2D8A};
}

void circle(QPainter& p, QPointF centre, double radius, const QColor& color)
{
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

void polygon(QPainter& p, std::initializer_list<QPointF> points, const QColor& color)
{
    p.setBrush(color);
    p.drawPolygon(QPolygonF(QList<QPointF>(points)));
}

void roundedRect(QPainter& p, QRectF rect, double radius, const QColor& color)
{
    // A radius past half the shorter side rounds fully, as a pill.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    p.setBrush(color);
    p.drawRoundedRect(rect, r, r);
}

void paintCity(QPainter& p, double w, double h, double shorter)
{
    for (int i = 0; i < 8; ++i) {
        const double left = (0.04 + 0.12 * i) * w;
        const double width = (0.08 + 0.018 * (i % 3)) * w;
        const double height = (0.20 + 0.08 * (i % 4)) * h;
        const double top = 0.78 * h - height;
        roundedRect(p, QRectF(left, top, width, height), 5, black(0.3));
        for (const double below : {14.0, 30.0, 46.0}) {
            circle(p, QPointF(left + 0.32 * width, top + below), 2.2, white(0.36));
        }
    }
    circle(p, QPointF(0.78 * w, 0.2 * h), 0.08 * shorter, white(0.3));
}

void paintStage(QPainter& p, double w, double h, double shorter)
{
    polygon(p, {{0.12 * w, 0}, {0.42 * w, h}, {0.56 * w, h}, {0.28 * w, 0}}, white(0.18));
    polygon(p, {{0.88 * w, 0}, {0.62 * w, h}, {0.46 * w, h}, {0.72 * w, 0}}, white(0.18));
    p.setBrush(black(0.3));
    p.drawEllipse(QPointF(0.5 * w, 0.78 * h), 0.26 * w, 0.08 * h);
    circle(p, QPointF(0.5 * w, 0.54 * h), 0.1 * shorter, white(0.22));
}

void paintMountains(QPainter& p, double w, double h)
{
    polygon(p, {{-0.08 * w, h}, {0.28 * w, 0.34 * h}, {0.62 * w, h}}, white(0.4));
    polygon(p, {{0.24 * w, h}, {0.62 * w, 0.22 * h}, {1.08 * w, h}}, withOpacity(0xFF0F2A45, 0.62));
    polygon(p, {{0.48 * w, 0.5 * h}, {0.62 * w, 0.22 * h}, {0.76 * w, 0.5 * h}}, white(0.82));
}

void paintKitchen(QPainter& p, double w, double h, double shorter)
{
    circle(p, QPointF(0.34 * w, 0.46 * h), 0.22 * shorter, white(0.7));
    circle(p, QPointF(0.36 * w, 0.46 * h), 0.12 * shorter, withOpacity(0xFFE56B2E, 0.65));
    roundedRect(p, QRectF(0.58 * w, 0.22 * h, 0.18 * w, 0.52 * h), 999, white(0.32));
}

void paintStudio(QPainter& p, double w, double h, double shorter)
{
    for (int i = 0; i < 3; ++i) {
        roundedRect(p, QRectF((0.16 + 0.18 * i) * w, (0.26 + 0.12 * i) * h, 0.46 * w, 0.13 * h), 12, white(0.34));
    }
    circle(p, QPointF(0.78 * w, 0.24 * h), 0.14 * shorter, white(0.24));
}

} // namespace

DemoTheme demoThemeOf(QStringView reference)
{
    const QString text = reference.toString().toLower();
    const auto has = [&text](const char* word) { return text.contains(QLatin1String(word)); };
    if (has("city")) {
        return DemoTheme::City;
    }
    if (has("stage") || has("music")) {
        return DemoTheme::Stage;
    }
    if (has("mountain") || has("north") || has("snow")) {
        return DemoTheme::Mountains;
    }
    if (has("kitchen") || has("home")) {
        return DemoTheme::Kitchen;
    }
    return DemoTheme::Studio;
}

QUrl demoSpriteUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/assets/demo/vesk_demo_sprite.png"));
}

void paintDemoScene(QPainter& painter, QSizeF size, DemoTheme theme)
{
    const double w = size.width();
    const double h = size.height();
    if (!(w > 0) || !(h > 0)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const auto colors = gradientOf(theme);
    QLinearGradient background(QPointF(0, 0), QPointF(w, h));
    background.setColorAt(0, QColor::fromRgba(colors[0]));
    background.setColorAt(0.5, QColor::fromRgba(colors[1]));
    background.setColorAt(1, QColor::fromRgba(colors[2]));
    painter.fillRect(QRectF(0, 0, w, h), background);

    const double shorter = std::min(w, h);
    switch (theme) {
    case DemoTheme::City: paintCity(painter, w, h, shorter); break;
    case DemoTheme::Stage: paintStage(painter, w, h, shorter); break;
    case DemoTheme::Mountains: paintMountains(painter, w, h); break;
    case DemoTheme::Kitchen: paintKitchen(painter, w, h, shorter); break;
    case DemoTheme::Studio: paintStudio(painter, w, h, shorter); break;
    }

    QLinearGradient shade(QPointF(0, 0), QPointF(0, h));
    shade.setColorAt(0, black(0));
    shade.setColorAt(1, black(0.18));
    painter.fillRect(QRectF(0, 0, w, h), shade);
    painter.restore();
}

} // namespace vesk
