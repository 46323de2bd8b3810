#pragma once

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vesk {

class VideoController;
class VideoFrameSource;
class VideoSurfaceUpdates;

// Draws one player's pictures through the backend's view, into a
// framebuffer object on the window's render thread. The player is separate
// from the surface: handing the same frames to another surface moves a
// playing video without reloading it. Needs the OpenGL scene graph; under
// the software one the QML around it stays black. Given a controller, it
// draws that controller's player and follows it through dispose.
class VideoSurfaceItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasVideo READ hasVideo NOTIFY framesChanged)
    Q_PROPERTY(vesk::VideoController* controller READ controller WRITE setController NOTIFY controllerChanged)

public:
    explicit VideoSurfaceItem(QQuickItem* parent = nullptr);
    ~VideoSurfaceItem() override;

    [[nodiscard]] Renderer* createRenderer() const override;

    // The pictures to draw; none draws black.
    void setFrames(std::shared_ptr<VideoFrameSource> frames);
    [[nodiscard]] std::shared_ptr<VideoFrameSource> frames() const { return m_frames; }
    [[nodiscard]] bool hasVideo() const { return m_frames != nullptr; }

    [[nodiscard]] VideoController* controller() const;
    void setController(VideoController* controller);

Q_SIGNALS:
    void framesChanged();
    void controllerChanged();

private:
    friend class VideoSurfaceRenderer;
    void followController();

    QPointer<VideoController> m_controller;
    std::shared_ptr<VideoFrameSource> m_frames;
    std::shared_ptr<VideoSurfaceUpdates> m_updates;
};

} // namespace vesk
