#pragma once

#include <QSizeF>

#include <functional>
#include <optional>

namespace vesk {

// The natural video surface's size: the box starts from the hint and takes
// the size the playing video reports, applied after the current frame.
class NaturalVideoSize {
public:
    // Runs a callback after the current frame (the surface's frame clock).
    using AfterFrame = std::function<void(std::function<void()>)>;

    explicit NaturalVideoSize(AfterFrame afterFrame) : m_afterFrame(std::move(afterFrame)) {}

    // Width and height both finite and above 0.
    [[nodiscard]] static bool valid(QSizeF size);

    void report(QSizeF size);
    // A new hint from the owner clears what was reported.
    void setHint(QSizeF hint);
    [[nodiscard]] double aspectRatio(double fallback) const;
    [[nodiscard]] std::optional<QSizeF> reported() const { return m_reported; }
    [[nodiscard]] int rebuilds() const { return m_rebuilds; }
    void unmount() { m_mounted = false; }

private:
    AfterFrame m_afterFrame;
    QSizeF m_hint;
    std::optional<QSizeF> m_reported;
    std::optional<QSizeF> m_pending;
    int m_rebuilds = 0;
    bool m_mounted = true;
};

} // namespace vesk
