#include "shared/brand/brand_mark_item.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

#include <cmath>

namespace vesk {

BrandMarkItem::BrandMarkItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QString BrandMarkItem::filePath() const
{
    if (m_source.scheme() == u"qrc") {
        return u':' + m_source.path();
    }
    return m_source.isLocalFile() ? m_source.toLocalFile() : QString();
}

void BrandMarkItem::setSource(const QUrl& source)
{
    if (m_source != source) {
        m_source = source;
        Q_EMIT sourceChanged();
        update();
    }
}

void BrandMarkItem::setTint(const QColor& tint)
{
    if (m_tint != tint) {
        m_tint = tint;
        Q_EMIT tintChanged();
        update();
    }
}

double BrandMarkItem::aspectRatio() const
{
    QSvgRenderer renderer(filePath());
    const QSizeF size = renderer.viewBoxF().size();
    return renderer.isValid() && size.height() > 0 ? size.width() / size.height() : 0;
}

void BrandMarkItem::paint(QPainter* painter)
{
    QSvgRenderer renderer(filePath());
    if (!renderer.isValid() || width() <= 0 || height() <= 0) {
        return;
    }
    const QSizeF art = renderer.viewBoxF().size();
    const QSizeF fitted = art.scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    if (!m_tint.isValid() || m_tint.alpha() == 0) {
        renderer.render(painter, target);
        return;
    }
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image(QSize(static_cast<int>(std::ceil(fitted.width() * dpr)), static_cast<int>(std::ceil(fitted.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter imagePainter(&image);
        renderer.render(&imagePainter, QRectF(QPointF(0, 0), QSizeF(image.size())));
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), m_tint);
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}

} // namespace vesk
