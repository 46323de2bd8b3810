#include "shared/media/video_surface_item.h"

#include "core/media/playback/video_controller.h"
#include "engine/video_player_backend.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPointer>

namespace vesk {

// Carries "a new frame is ready" from libmpv's thread to the item on the
// GUI thread; it outlives the item for callbacks still in flight.
class VideoSurfaceUpdates : public QObject {
public:
    explicit VideoSurfaceUpdates(VideoSurfaceItem* item) : m_item(item) {}
    void post()
    {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_item) {
                    m_item->update();
                }
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<VideoSurfaceItem> m_item;
};

namespace {

void* procAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

} // namespace

class VideoSurfaceRenderer final : public QQuickFramebufferObject::Renderer {
public:
    ~VideoSurfaceRenderer() override { release(); }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        return new QOpenGLFramebufferObject(size);
    }

    // Render thread, GUI thread blocked, context current.
    void synchronize(QQuickFramebufferObject* item) override
    {
        auto* surface = static_cast<VideoSurfaceItem*>(item);
        if (surface->m_frames == m_frames) {
            return;
        }
        release();
        m_frames = surface->m_frames;
        if (m_frames) {
            std::shared_ptr<VideoSurfaceUpdates> updates = surface->m_updates;
            m_token = m_frames->attach([updates] { updates->post(); });
        }
    }

    void render() override
    {
        QOpenGLFramebufferObject* target = framebufferObject();
        if (m_frames && m_frames->render(&procAddress, nullptr, int(target->handle()), target->size())) {
            return;
        }
        QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

private:
    void release()
    {
        if (m_frames) {
            m_frames->detach(m_token);
            m_frames.reset();
        }
    }

    std::shared_ptr<VideoFrameSource> m_frames;
    int m_token = 0;
};

VideoSurfaceItem::VideoSurfaceItem(QQuickItem* parent)
    : QQuickFramebufferObject(parent), m_updates(std::make_shared<VideoSurfaceUpdates>(this))
{
    // libmpv draws the first row at the bottom of the framebuffer.
    setMirrorVertically(true);
}

VideoSurfaceItem::~VideoSurfaceItem() = default;

QQuickFramebufferObject::Renderer* VideoSurfaceItem::createRenderer() const
{
    return new VideoSurfaceRenderer();
}

void VideoSurfaceItem::setFrames(std::shared_ptr<VideoFrameSource> frames)
{
    if (frames == m_frames) {
        return;
    }
    m_frames = std::move(frames);
    update();
    Q_EMIT framesChanged();
}

VideoController* VideoSurfaceItem::controller() const
{
    return m_controller;
}

void VideoSurfaceItem::setController(VideoController* controller)
{
    if (controller == m_controller) {
        return;
    }
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
    }
    m_controller = controller;
    if (controller) {
        // The player appears once initialised and goes at dispose; both
        // come with a value change.
        connect(controller, &VideoController::valueChanged, this, &VideoSurfaceItem::followController);
        connect(controller, &QObject::destroyed, this, [this] { setFrames(nullptr); });
    }
    followController();
    Q_EMIT controllerChanged();
}

void VideoSurfaceItem::followController()
{
    setFrames(m_controller ? m_controller->view().frames : nullptr);
}

} // namespace vesk
