#pragma once

#include "shared/media/natural_video_size.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The natural surface's state for QML: the box's aspect ratio from the
// reported size, else the hint, else the fallback; reports are applied after
// the current frame, on the engine's frame clock.
class NaturalVideoSurfaceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF hint READ hint WRITE setHint NOTIFY hintChanged)
    Q_PROPERTY(double fallbackAspectRatio READ fallbackAspectRatio WRITE setFallbackAspectRatio NOTIFY sizeChanged)
    Q_PROPERTY(double aspectRatio READ aspectRatio NOTIFY sizeChanged)
    Q_PROPERTY(QSizeF reportedSize READ reportedSize NOTIFY sizeChanged)
    Q_PROPERTY(int rebuilds READ rebuilds NOTIFY sizeChanged)

public:
    explicit NaturalVideoSurfaceState(QObject* parent = nullptr);

    [[nodiscard]] QSizeF hint() const { return m_hint; }
    void setHint(QSizeF hint);
    [[nodiscard]] double fallbackAspectRatio() const { return m_fallback; }
    // Non-finite or non-positive ratios are ignored.
    void setFallbackAspectRatio(double ratio);
    [[nodiscard]] double aspectRatio() const { return m_size.aspectRatio(m_fallback); }
    [[nodiscard]] QSizeF reportedSize() const { return m_size.reported().value_or(QSizeF()); }
    [[nodiscard]] int rebuilds() const { return m_size.rebuilds(); }

    Q_INVOKABLE void report(QSizeF size);

Q_SIGNALS:
    void hintChanged();
    void sizeChanged();

private:
    void afterFrame(std::function<void()> apply);

    NaturalVideoSize m_size;
    QSizeF m_hint;
    double m_fallback = 16.0 / 9.0;
};

class VideoGeometry;

// `VideoGeometry.report(size)` from any item inside a natural surface.
class VideoGeometryReport : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit VideoGeometryReport(QObject* item) : QObject(item) {}
    Q_INVOKABLE void report(QSizeF size) const;
    Q_INVOKABLE [[nodiscard]] static bool valid(QSizeF size) { return NaturalVideoSize::valid(size); }
};

// The scope around a natural surface's content that holds its state;
// players inside report their video's size to the nearest one above them.
class VideoGeometry : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(VideoGeometryReport)
    Q_PROPERTY(vesk::NaturalVideoSurfaceState* surfaceState READ surfaceState WRITE setSurfaceState NOTIFY surfaceStateChanged)

public:
    explicit VideoGeometry(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    static VideoGeometryReport* qmlAttachedProperties(QObject* object) { return new VideoGeometryReport(object); }

    [[nodiscard]] NaturalVideoSurfaceState* surfaceState() const { return m_state; }
    // Notifies only for a different state object.
    void setSurfaceState(NaturalVideoSurfaceState* state);

    // The nearest scope above the context (the context itself excluded), read
    // without subscribing; null when there is none.
    [[nodiscard]] static VideoGeometry* nearest(const QQuickItem* context);
    // Hands the size to the nearest scope's state; false when there is none.
    static bool report(const QQuickItem* context, QSizeF size);

Q_SIGNALS:
    void surfaceStateChanged();

private:
    QPointer<NaturalVideoSurfaceState> m_state;
};

} // namespace vesk
