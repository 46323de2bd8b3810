#include "plugins/mpv/libmpv_frames.h"

#include "plugins/mpv/libmpv_player.h"

#include <QMutexLocker>

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace vesk {

LibMpvFrames::LibMpvFrames(std::shared_ptr<LibMpvCore> core) : m_core(std::move(core)) {}

LibMpvFrames::~LibMpvFrames()
{
    // Surfaces detach before they let go; a renderer left here has lost its
    // context, and freeing it would touch a dead one.
    Q_ASSERT(!m_renderer);
}

int LibMpvFrames::attach(std::function<void()> frameReady)
{
    QMutexLocker lock(&m_mutex);
    const int token = m_nextToken++;
    m_listeners.emplace(token, std::move(frameReady));
    return token;
}

void LibMpvFrames::onUpdate(void* self)
{
    auto* frames = static_cast<LibMpvFrames*>(self);
    QMutexLocker lock(&frames->m_mutex);
    for (const auto& [token, listener] : frames->m_listeners) {
        listener();
    }
}

bool LibMpvFrames::render(ProcAddress procAddress, void* procContext, int framebuffer, QSize size)
{
    if (!m_renderer) {
        mpv_opengl_init_params init{procAddress, procContext};
        const char* api = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(api)},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (mpv_render_context_create(&m_renderer, m_core->handle(), params) < 0) {
            m_renderer = nullptr;
            return false;
        }
        mpv_render_context_set_update_callback(m_renderer, &LibMpvFrames::onUpdate, this);
        // Until a surface drew, pictures went to the null output: selecting
        // the track again makes the output anew, now this one.
        const char* off[] = {"set", "vid", "no", nullptr};
        const char* on[] = {"set", "vid", "auto", nullptr};
        mpv_command_async(m_core->handle(), 0, off);
        mpv_command_async(m_core->handle(), 0, on);
    }
    mpv_opengl_fbo target{framebuffer, size.width(), size.height(), 0};
    int flip = 1;
    mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                 {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                 {MPV_RENDER_PARAM_INVALID, nullptr}};
    mpv_render_context_update(m_renderer);
    return mpv_render_context_render(m_renderer, params) >= 0;
}

void LibMpvFrames::detach(int token)
{
    bool last = false;
    {
        QMutexLocker lock(&m_mutex);
        m_listeners.erase(token);
        last = m_listeners.empty();
    }
    if (last) {
        freeRenderer();
    }
}

void LibMpvFrames::freeRenderer()
{
    if (m_renderer) {
        mpv_render_context_free(m_renderer);
        m_renderer = nullptr;
    }
}

QSize LibMpvFrames::videoSize() const
{
    qint64 width = 0;
    qint64 height = 0;
    mpv_get_property(m_core->handle(), "dwidth", MPV_FORMAT_INT64, &width);
    mpv_get_property(m_core->handle(), "dheight", MPV_FORMAT_INT64, &height);
    return {static_cast<int>(width), static_cast<int>(height)};
}

} // namespace vesk
