#pragma once

#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vesk {

class MediaZoomController;

// The picture a pinch starts on: the size of what is shown and the point
// under the fingers as fractions of it.
struct PinchFocus {
    QSizeF contentSize;
    QPointF fraction{0.5, 0.5};
};

// Where the fingers were on the child: on the base box, or, when a picture
// with a known pixel size is drawn into it with a fill mode, on the
// picture's own pixels.
[[nodiscard]] PinchFocus pinchFocusOnBox(QSizeF baseSize, QPointF focal);
// fillMode follows Image.fillMode (Stretch 0, PreserveAspectFit 1,
// PreserveAspectCrop 2, Pad 6); other modes count as a fit. Centred.
[[nodiscard]] PinchFocus pinchFocusOnPicture(QSizeF pictureSize, int fillMode, QSizeF box, QPointF focal,
                                             QSizeF baseSize);
// The matrix of the full-screen view: the content fitted into the viewport
// ("contain", centred), the focal fraction's point of it kept under the
// fingers at the scale clamped to minScale…maxScale.
[[nodiscard]] QMatrix4x4 pinchZoomMatrix(const PinchFocus& focus, QSizeF viewport, QPointF focal, double scale,
                                         double minScale, double maxScale);
// The first Image in the tree (the item itself first, then its descendants
// in order) that is laid out and has a loaded picture; null when none has.
[[nodiscard]] QQuickItem* firstLoadedImage(QQuickItem* root);

// A picture inside a page that a two-finger pinch lifts into a full-screen
// view following the fingers; it stays there until closed.
class PinchZoomMediaState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)
    Q_PROPERTY(QSizeF baseSize READ baseSize NOTIFY showingChanged)
    Q_PROPERTY(double minScale READ minScale WRITE setMinScale NOTIFY scalesChanged)
    Q_PROPERTY(double maxScale READ maxScale WRITE setMaxScale NOTIFY scalesChanged)
    Q_PROPERTY(vesk::MediaZoomController* controller READ controller CONSTANT)

public:
    explicit PinchZoomMediaState(QObject* parent = nullptr);

    [[nodiscard]] bool showing() const { return m_showing; }
    [[nodiscard]] QSizeF baseSize() const { return m_baseSize; }
    [[nodiscard]] PinchFocus focus() const { return m_focus; }
    [[nodiscard]] double minScale() const { return m_minScale; }
    void setMinScale(double scale);
    [[nodiscard]] double maxScale() const { return m_maxScale; }
    void setMaxScale(double scale);
    [[nodiscard]] MediaZoomController* controller() const { return m_controller; }

    // At the pinch's start, focal in the child's coordinates; lookForImage
    // when a separate zoomed view is built (its picture is then matched).
    // False when already showing or the child has no size.
    Q_INVOKABLE bool show(QQuickItem* child, QPointF focal, bool lookForImage);
    Q_INVOKABLE void pinch(QPointF focalInViewport, double scale, QSizeF viewport);
    Q_INVOKABLE void hide();

Q_SIGNALS:
    void showingChanged();
    void scalesChanged();

private:
    MediaZoomController* m_controller;
    PinchFocus m_focus;
    QSizeF m_baseSize;
    double m_minScale = 1;
    double m_maxScale = 5;
    bool m_showing = false;
};

} // namespace vesk
