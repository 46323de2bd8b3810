#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vesk::video_editor {

struct EditTransform;
struct VideoFrame;
struct VideoPicture;
class RowPool;

// Bilinear sample of the first three bytes (blue, green, red) at (x, y) in
// pixel units, pixel centres on whole numbers. Black outside the picture
// (beyond half a pixel past its edge, or at a NaN position); inside, the
// position is clamped to the edge pixels and interpolated as a + (b − a) × t,
// first along x on both rows, then along y.
[[nodiscard]] std::array<double, 3> SampleBilinear(const VideoFrame& frame, double x, double y);

// Whether rendering decoded through t gives back its own pixels: the
// output has the decoded size, the picture is unturned with square pixels,
// and placement, crop and colour are exactly the identity, with no detail
// pass. The renderer then copies instead of sampling.
[[nodiscard]] bool isIdentityRender(const EditTransform& t, const VideoFrame& decoded, const VideoPicture& picture);

// Renders decoded frames through an edit transform, in double precision,
// with the output rows spread over a small pool of threads it owns. Every
// row is computed by the same code whatever the thread count, so the bytes
// are the same for any count. An identity transform copies the picture
// (with the fourth byte set to 255, as rendering writes it). One renderer
// serves one job's frames; its buffers are reused between frames.
class FrameRenderer {
public:
    struct Settings {
        // Threads taking rows, the calling one included; 0 takes one per
        // hardware thread.
        unsigned threads = 0;
        // Off makes an identity transform go through full rendering (tests
        // and benchmarks compare the two).
        bool identityFastPath = true;
        // Called before each row of either pass is rendered, on the thread
        // rendering it (tests use it to cancel mid-frame); must not throw.
        std::function<void(std::uint32_t row)> rowHook = nullptr;
    };

    FrameRenderer();
    explicit FrameRenderer(Settings settings);
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    [[nodiscard]] unsigned threadCount() const;

    // Renders decoded (a frame of picture's decoded size) into output, which
    // is resized to the transform's size. The flag is read before every
    // row; once it is seen set, every thread stops at its next row and the
    // answer is false, with the output incomplete. True otherwise.
    bool RenderFrame(const EditTransform& transform, const VideoFrame& decoded, const VideoPicture& picture,
                     VideoFrame& output, const std::atomic<bool>& cancelled);

private:
    struct Scratch;

    // Fills the vignette's darkening of every pixel, unless it is already
    // there for this size and strength.
    void prepareVignette(const EditTransform& t);

    Settings m_settings;
    std::unique_ptr<RowPool> m_pool;
    std::unique_ptr<Scratch[]> m_scratch; // one per participant of the pool
    std::vector<std::uint8_t> m_firstPass;
    std::vector<double> m_columnX;
    std::vector<double> m_columnY;
    std::vector<double> m_vignette;
    std::uint32_t m_vignetteWidth = 0;
    std::uint32_t m_vignetteHeight = 0;
    double m_vignetteStrength = 0;
};

} // namespace vesk::video_editor
