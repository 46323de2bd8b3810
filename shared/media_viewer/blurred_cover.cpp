#include "shared/media_viewer/blurred_cover.h"

#include "shared/media_viewer/cover_blur.h"

#include <QMetaMethod>
#include <QPainter>
#include <QQuickItemGrabResult>
#include <QQuickWindow>

namespace vesk {

namespace {

// Soon, not at once: several changes in one turn make one grab.
constexpr int kGrabDelayMs = 16;

} // namespace

BlurredCover::BlurredCover(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    m_soon.setSingleShot(true);
    m_soon.setInterval(kGrabDelayMs);
    connect(&m_soon, &QTimer::timeout, this, &BlurredCover::grab);
}

BlurredCover::~BlurredCover() = default;

void BlurredCover::setSourceItem(QQuickItem* item)
{
    if (m_source == item) {
        return;
    }
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
    m_watches.clear();
    m_watched.clear();
    m_source = item;
    if (item) {
        m_watches << connect(item, &QQuickItem::widthChanged, this, &BlurredCover::refresh);
        m_watches << connect(item, &QQuickItem::heightChanged, this, &BlurredCover::refresh);
        watchStatusChanges(item);
    }
    Q_EMIT sourceItemChanged();
    refresh();
}

void BlurredCover::watchStatusChanges(QQuickItem* item)
{
    // Images and loaders announce a loaded picture through "statusChanged";
    // children that arrive later are watched too.
    if (m_watched.contains(item)) {
        return;
    }
    m_watched.insert(item);
    static const QMetaMethod grabLater = metaObject()->method(metaObject()->indexOfSlot("refresh()"));
    const QMetaObject* meta = item->metaObject();
    const int status = meta->indexOfSignal("statusChanged()");
    if (status >= 0) {
        m_watches << connect(item, meta->method(status), this, grabLater);
    }
    m_watches << connect(item, &QQuickItem::childrenChanged, this, [this, item] {
        watchStatusChanges(item);
        refresh();
    });
    for (QQuickItem* child : item->childItems()) {
        watchStatusChanges(child);
    }
}

void BlurredCover::setSigma(double sigma)
{
    if (m_sigma != sigma) {
        m_sigma = sigma;
        Q_EMIT sigmaChanged();
        refresh();
    }
}

void BlurredCover::refresh()
{
    if (!m_soon.isActive()) {
        m_soon.start();
    }
}

void BlurredCover::grab()
{
    if (!m_source || !window() || !isVisible() || m_source->width() < 1 || m_source->height() < 1) {
        return;
    }
    if (m_pending) {
        refresh();
        return;
    }
    m_pending = m_source->grabToImage();
    if (!m_pending) {
        return;
    }
    connect(m_pending.data(), &QQuickItemGrabResult::ready, this, &BlurredCover::grabbed);
}

void BlurredCover::grabbed()
{
    const QImage snapshot = m_pending ? m_pending->image() : QImage();
    m_pending.reset();
    if (snapshot.isNull()) {
        return;
    }
    const bool wasReady = ready();
    // The snapshot is in device pixels; the sigma is in logical ones.
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    m_blurred = blurForCover(snapshot, m_sigma * ratio);
    update();
    if (!wasReady) {
        Q_EMIT readyChanged();
    }
}

void BlurredCover::paint(QPainter* painter)
{
    if (!m_blurred.isNull()) {
        painter->drawImage(QRectF(0, 0, width(), height()), m_blurred);
    }
}

void BlurredCover::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        refresh();
    }
}

void BlurredCover::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged) {
        refresh();
    }
}

} // namespace vesk
