#include "shared/demo/demo_media_painter.h"

#include "core/media/app_media_url.h"

#include <QPainter>

#include <cmath>

namespace vesk {

DemoMediaPainter::DemoMediaPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    connect(this, &QQuickItem::widthChanged, this, [this] { update(); });
    connect(this, &QQuickItem::heightChanged, this, [this] { update(); });
}

void DemoMediaPainter::setReference(const QString& reference)
{
    if (reference == m_reference) {
        return;
    }
    m_reference = reference;
    const DemoTheme theme = demoThemeOf(reference);
    const bool repaint = theme != m_theme;
    m_theme = theme;
    Q_EMIT referenceChanged();
    if (repaint) {
        update();
    }
}

void DemoMediaPainter::paint(QPainter* painter)
{
    paintDemoScene(*painter, size(), m_theme);
}

bool DemoMediaRules::isDemo(const QString& reference) const
{
    return isDemoMediaUrl(reference);
}

bool DemoMediaRules::spriteFits(double width, double height) const
{
    return std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0;
}

} // namespace vesk
