#include "shared/media_zoom/pinch_zoom_media_state.h"

#include "shared/media_zoom/media_zoom_controller.h"
#include "shared/media_zoom/media_zoom_math.h"

#include <QMatrix4x4>
#include <QQuickItem>

#include <algorithm>

namespace vesk {

namespace {

// Image.fillMode values.
constexpr int kStretch = 0;
constexpr int kPreserveAspectCrop = 2;
constexpr int kPad = 6;
// Image.status: Ready.
constexpr int kImageReady = 1;

[[nodiscard]] bool isLoadedImage(const QQuickItem* item)
{
    const QMetaObject* meta = item->metaObject();
    if (!meta->inherits(&QQuickItem::staticMetaObject) || meta->indexOfProperty("fillMode") < 0
        || meta->indexOfProperty("sourceSize") < 0 || meta->indexOfProperty("status") < 0) {
        return false;
    }
    return item->width() > 0 && item->height() > 0 && item->property("status").toInt() == kImageReady
           && !item->property("sourceSize").toSizeF().isEmpty();
}

} // namespace

PinchFocus pinchFocusOnBox(QSizeF baseSize, QPointF focal)
{
    PinchFocus focus;
    focus.contentSize = baseSize;
    if (!baseSize.isEmpty()) {
        focus.fraction = QPointF(focal.x() / baseSize.width(), focal.y() / baseSize.height());
    }
    return focus;
}

PinchFocus pinchFocusOnPicture(QSizeF pictureSize, int fillMode, QSizeF box, QPointF focal, QSizeF baseSize)
{
    PinchFocus fallback = pinchFocusOnBox(baseSize, focal);
    if (pictureSize.isEmpty() || box.isEmpty()) {
        return fallback;
    }
    // The source rectangle of the picture and where it lands in the box.
    QRectF source(QPointF(), pictureSize);
    QRectF destination;
    if (fillMode == kStretch) {
        destination = QRectF(QPointF(), box);
    } else if (fillMode == kPreserveAspectCrop) {
        const double scale = std::max(box.width() / pictureSize.width(), box.height() / pictureSize.height());
        const QSizeF shown = box / scale;
        source = QRectF(QPointF((pictureSize.width() - shown.width()) / 2, (pictureSize.height() - shown.height()) / 2),
                        shown);
        destination = QRectF(QPointF(), box);
    } else if (fillMode == kPad) {
        const QSizeF shown(std::min(pictureSize.width(), box.width()), std::min(pictureSize.height(), box.height()));
        source = QRectF(QPointF((pictureSize.width() - shown.width()) / 2, (pictureSize.height() - shown.height()) / 2),
                        shown);
        destination = QRectF(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2), shown);
    } else {
        destination = containRect(pictureSize, box);
    }
    if (destination.isEmpty()) {
        return fallback;
    }
    const QPointF inDestination((focal.x() - destination.x()) / destination.width(),
                                (focal.y() - destination.y()) / destination.height());
    const QPointF onSource(source.x() + inDestination.x() * source.width(),
                           source.y() + inDestination.y() * source.height());
    PinchFocus focus;
    focus.contentSize = pictureSize;
    focus.fraction = QPointF(onSource.x() / pictureSize.width(), onSource.y() / pictureSize.height());
    return focus;
}

QMatrix4x4 pinchZoomMatrix(const PinchFocus& focus, QSizeF viewport, QPointF focal, double scale, double minScale,
                           double maxScale)
{
    const QRectF fitted = containRect(focus.contentSize, viewport);
    const QPointF contentPoint(fitted.x() + focus.fraction.x() * fitted.width(),
                               fitted.y() + focus.fraction.y() * fitted.height());
    const double clamped = std::clamp(scale, minScale, std::max(minScale, maxScale));
    return mediaZoomTransform(contentPoint, focal, clamped);
}

QQuickItem* firstLoadedImage(QQuickItem* root)
{
    if (!root) {
        return nullptr;
    }
    if (isLoadedImage(root)) {
        return root;
    }
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = firstLoadedImage(child)) {
            return found;
        }
    }
    return nullptr;
}

PinchZoomMediaState::PinchZoomMediaState(QObject* parent)
    : QObject(parent)
    , m_controller(new MediaZoomController(this))
{
}

void PinchZoomMediaState::setMinScale(double scale)
{
    if (m_minScale != scale) {
        m_minScale = scale;
        Q_EMIT scalesChanged();
    }
}

void PinchZoomMediaState::setMaxScale(double scale)
{
    if (m_maxScale != scale) {
        m_maxScale = scale;
        Q_EMIT scalesChanged();
    }
}

bool PinchZoomMediaState::show(QQuickItem* child, QPointF focal, bool lookForImage)
{
    if (m_showing || !child || child->width() <= 0 || child->height() <= 0) {
        return false;
    }
    m_baseSize = child->size();
    m_focus = pinchFocusOnBox(m_baseSize, focal);
    if (lookForImage) {
        if (QQuickItem* image = firstLoadedImage(child)) {
            const QPointF onImage = image->mapFromItem(child, focal);
            m_focus = pinchFocusOnPicture(image->property("sourceSize").toSizeF(), image->property("fillMode").toInt(),
                                          image->size(), onImage, m_baseSize);
        }
    }
    m_controller->reset();
    m_showing = true;
    Q_EMIT showingChanged();
    return true;
}

void PinchZoomMediaState::pinch(QPointF focalInViewport, double scale, QSizeF viewport)
{
    if (!m_showing || viewport.isEmpty()) {
        return;
    }
    m_controller->setMatrix(pinchZoomMatrix(m_focus, viewport, focalInViewport, scale, m_minScale, m_maxScale));
}

void PinchZoomMediaState::hide()
{
    if (m_showing) {
        m_showing = false;
        Q_EMIT showingChanged();
    }
}

} // namespace vesk
