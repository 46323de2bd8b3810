#pragma once

#include "engine/mpv_player.h"
#include "plugins/mpv/mpv_settings.h"

#include <atomic>
#include <memory>

struct mpv_handle;

namespace vesk {

class LibMpvFrames;

// The libmpv core of one player. The last owner (the player or a surface
// still drawing it) ends it: mpv_terminate_destroy blocks, so it runs on a
// worker thread.
class LibMpvCore {
public:
    explicit LibMpvCore(mpv_handle* handle) : m_handle(handle) {}
    ~LibMpvCore();
    LibMpvCore(const LibMpvCore&) = delete;
    LibMpvCore& operator=(const LibMpvCore&) = delete;
    [[nodiscard]] mpv_handle* handle() const noexcept { return m_handle; }

private:
    mpv_handle* m_handle;
};

// MpvPlayer over libmpv. The wakeup callback only queues one drain of
// mpv_wait_event onto the player's thread; teardown removes it first.
class LibMpvPlayer final : public MpvPlayer {
    Q_OBJECT

public:
    // Null when libmpv cannot be made or refuses the options.
    [[nodiscard]] static std::unique_ptr<LibMpvPlayer> create(const LinuxMpvSettings& settings,
                                                              const MpvPlayerOptions& options);
    explicit LibMpvPlayer(std::shared_ptr<LibMpvCore> core);
    ~LibMpvPlayer() override;

    [[nodiscard]] VideoOutcome setProperty(const QString& name, const QVariant& value) override;
    [[nodiscard]] QVariant property(const QString& name) const override;
    [[nodiscard]] VideoOutcome command(const QStringList& arguments) override;
    void observe(const QString& name) override;
    [[nodiscard]] std::shared_ptr<VideoFrameSource> frames() override;
    void dispose() override;

private:
    static void wakeup(void* self);
    void drain();

    std::shared_ptr<LibMpvCore> m_core;
    std::shared_ptr<LibMpvFrames> m_frames;
    std::atomic_bool m_drainQueued{false};
    bool m_disposed = false;
};

} // namespace vesk
