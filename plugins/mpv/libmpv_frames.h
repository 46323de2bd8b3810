#pragma once

#include "engine/video_player_backend.h"

#include <QMutex>

#include <map>
#include <memory>

struct mpv_render_context;

namespace vesk {

class LibMpvCore;

// The OpenGL pictures of one libmpv player: one render context, made on the
// render thread by the first surface that draws and freed there, with its
// context current, when the last surface detaches. It holds the core, so
// the core always outlives the render context.
class LibMpvFrames final : public VideoFrameSource {
public:
    explicit LibMpvFrames(std::shared_ptr<LibMpvCore> core);
    ~LibMpvFrames() override;

    [[nodiscard]] int attach(std::function<void()> frameReady) override;
    bool render(ProcAddress procAddress, void* procContext, int framebuffer, QSize size) override;
    void detach(int token) override;
    [[nodiscard]] QSize videoSize() const override;

private:
    static void onUpdate(void* self);
    void freeRenderer();

    std::shared_ptr<LibMpvCore> m_core;
    mutable QMutex m_mutex;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextToken = 1;
    mpv_render_context* m_renderer = nullptr; // render thread only
};

} // namespace vesk
