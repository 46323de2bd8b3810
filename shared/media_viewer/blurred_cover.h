#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QQuickPaintedItem>
#include <QSharedPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QQuickItemGrabResult;

namespace vesk {

// A blurred snapshot of another item, made on the CPU: the software
// renderer draws no shader blur, and a cover that hides content must not
// depend on one. The source is grabbed (it may be hidden from the scene by
// a ShaderEffectSource with hideSource, which grabs still render), blurred
// with cover_blur.h and painted. It grabs again when either size changes
// and when an image or loader inside the source changes its status.
class BlurredCover : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* sourceItem READ sourceItem WRITE setSourceItem NOTIFY sourceItemChanged)
    Q_PROPERTY(double sigma READ sigma WRITE setSigma NOTIFY sigmaChanged)
    // A blurred snapshot is painted.
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    explicit BlurredCover(QQuickItem* parent = nullptr);
    ~BlurredCover() override;

    [[nodiscard]] QQuickItem* sourceItem() const { return m_source; }
    void setSourceItem(QQuickItem* item);
    [[nodiscard]] double sigma() const { return m_sigma; }
    void setSigma(double sigma);
    [[nodiscard]] bool ready() const { return !m_blurred.isNull(); }

    // Grab and blur again soon.
    Q_INVOKABLE void refresh();

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void sourceItemChanged();
    void sigmaChanged();
    void readyChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void grab();
    void grabbed();
    void watchStatusChanges(QQuickItem* item);

    QPointer<QQuickItem> m_source;
    QSharedPointer<QQuickItemGrabResult> m_pending;
    QImage m_blurred;
    QTimer m_soon;
    QList<QMetaObject::Connection> m_watches;
    // Items whose changes are watched (never dereferenced: only compared).
    QSet<const QQuickItem*> m_watched;
    double m_sigma = 22;
};

} // namespace vesk
