#include "shared/theme/tolvane_palette.h"

#include "shared/theme/brightness.h"

#include <algorithm>
#include <cmath>

namespace vesk {

QColor argb(quint32 value)
{
    return QColor::fromRgba(value);
}

QColor withAlpha(const QColor& color, double opacity)
{
    QColor result = color;
    result.setAlpha(std::clamp(static_cast<int>(std::lround(opacity * 255.0)), 0, 255));
    return result;
}

QColor lerpColor(const QColor& a, const QColor& b, double t)
{
    const auto channel = [t](int from, int to) {
        return std::clamp(static_cast<int>(std::lround(from + (to - from) * t)), 0, 255);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

TolvanePalette::TolvanePalette() : TolvanePalette(dark()) { }

TolvanePalette::TolvanePalette(QColor bg, QColor surface, QColor surfaceSoft, QColor glass, QColor glassStrong,
                               QColor glassLine, QColor ink, QColor muted, QColor mutedSoft, QColor line, QColor shadow)
    : m_bg(bg), m_surface(surface), m_surfaceSoft(surfaceSoft), m_glass(glass), m_glassStrong(glassStrong),
      m_glassLine(glassLine), m_ink(ink), m_muted(muted), m_mutedSoft(mutedSoft), m_line(line), m_shadow(shadow)
{
}

TolvanePalette TolvanePalette::dark()
{
    return TolvanePalette(argb(0xFF0F1012), argb(0xFF191A1D), argb(0xFF222327), argb(0xFF191A1D), argb(0xFF202125),
                          argb(0xFF2C2D31), argb(0xFFF2F3F5), argb(0xFFA6ABB2), argb(0xFF777C84), argb(0xFF2C2D31),
                          argb(0xFF000000));
}

TolvanePalette TolvanePalette::lightBase()
{
    return TolvanePalette(argb(0xFFF2F3F7), argb(0xFFFFFFFF), argb(0xFFF7F8FA), argb(0xFFFFFFFF), argb(0xFFFFFFFF),
                          argb(0xFFE7E8EC), argb(0xFF19191A), argb(0xFF6C7784), argb(0xFF99A2AD), argb(0xFFE6E8EB),
                          argb(0xFF001D3D));
}

TolvanePalette TolvanePalette::copyWith(const Patch& patch) const
{
    return TolvanePalette(patch.bg.value_or(m_bg), patch.surface.value_or(m_surface),
                          patch.surfaceSoft.value_or(m_surfaceSoft), patch.glass.value_or(m_glass),
                          patch.glassStrong.value_or(m_glassStrong), patch.glassLine.value_or(m_glassLine),
                          patch.ink.value_or(m_ink), patch.muted.value_or(m_muted), patch.mutedSoft.value_or(m_mutedSoft),
                          patch.line.value_or(m_line), patch.shadow.value_or(m_shadow));
}

TolvanePalette TolvanePalette::lerp(const TolvanePalette* other, double t) const
{
    if (!other) {
        return *this;
    }
    return TolvanePalette(lerpColor(m_bg, other->m_bg, t), lerpColor(m_surface, other->m_surface, t),
                          lerpColor(m_surfaceSoft, other->m_surfaceSoft, t), lerpColor(m_glass, other->m_glass, t),
                          lerpColor(m_glassStrong, other->m_glassStrong, t),
                          lerpColor(m_glassLine, other->m_glassLine, t), lerpColor(m_ink, other->m_ink, t),
                          lerpColor(m_muted, other->m_muted, t), lerpColor(m_mutedSoft, other->m_mutedSoft, t),
                          lerpColor(m_line, other->m_line, t), lerpColor(m_shadow, other->m_shadow, t));
}

bool TolvanePalette::isDark() const
{
    return estimateBrightness(m_bg) == Brightness::Dark;
}

} // namespace vesk
