#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vesk {

// The eleven colours every screen takes its background, surface, text and
// line colours from. Immutable.
class TolvanePalette {
    Q_GADGET
    QML_VALUE_TYPE(tolvanePalette)
    Q_PROPERTY(QColor bg READ bg CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceSoft READ surfaceSoft CONSTANT)
    Q_PROPERTY(QColor glass READ glass CONSTANT)
    Q_PROPERTY(QColor glassStrong READ glassStrong CONSTANT)
    Q_PROPERTY(QColor glassLine READ glassLine CONSTANT)
    Q_PROPERTY(QColor ink READ ink CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor mutedSoft READ mutedSoft CONSTANT)
    Q_PROPERTY(QColor line READ line CONSTANT)
    Q_PROPERTY(QColor shadow READ shadow CONSTANT)
    Q_PROPERTY(bool isDark READ isDark CONSTANT)

public:
    struct Patch {
        std::optional<QColor> bg = std::nullopt;
        std::optional<QColor> surface = std::nullopt;
        std::optional<QColor> surfaceSoft = std::nullopt;
        std::optional<QColor> glass = std::nullopt;
        std::optional<QColor> glassStrong = std::nullopt;
        std::optional<QColor> glassLine = std::nullopt;
        std::optional<QColor> ink = std::nullopt;
        std::optional<QColor> muted = std::nullopt;
        std::optional<QColor> mutedSoft = std::nullopt;
        std::optional<QColor> line = std::nullopt;
        std::optional<QColor> shadow = std::nullopt;
    };

    // The dark palette's values.
    TolvanePalette();
    TolvanePalette(QColor bg, QColor surface, QColor surfaceSoft, QColor glass, QColor glassStrong, QColor glassLine,
                   QColor ink, QColor muted, QColor mutedSoft, QColor line, QColor shadow);

    [[nodiscard]] static TolvanePalette dark();
    // The light palette before the desktop's white page background.
    [[nodiscard]] static TolvanePalette lightBase();

    [[nodiscard]] TolvanePalette copyWith(const Patch& patch) const;
    // Every field interpolated channel by channel; this palette when other is null.
    [[nodiscard]] TolvanePalette lerp(const TolvanePalette* other, double t) const;
    [[nodiscard]] bool isDark() const;

    [[nodiscard]] QColor bg() const { return m_bg; }
    [[nodiscard]] QColor surface() const { return m_surface; }
    [[nodiscard]] QColor surfaceSoft() const { return m_surfaceSoft; }
    [[nodiscard]] QColor glass() const { return m_glass; }
    [[nodiscard]] QColor glassStrong() const { return m_glassStrong; }
    [[nodiscard]] QColor glassLine() const { return m_glassLine; }
    [[nodiscard]] QColor ink() const { return m_ink; }
    [[nodiscard]] QColor muted() const { return m_muted; }
    [[nodiscard]] QColor mutedSoft() const { return m_mutedSoft; }
    [[nodiscard]] QColor line() const { return m_line; }
    [[nodiscard]] QColor shadow() const { return m_shadow; }

    friend bool operator==(const TolvanePalette&, const TolvanePalette&) = default;

private:
    QColor m_bg, m_surface, m_surfaceSoft, m_glass, m_glassStrong, m_glassLine, m_ink, m_muted, m_mutedSoft, m_line,
        m_shadow;
};

// Linear interpolation of two ARGB colours, each 8-bit channel rounded.
[[nodiscard]] QColor lerpColor(const QColor& a, const QColor& b, double t);

// An opaque ARGB value as a QColor.
[[nodiscard]] QColor argb(quint32 value);

// color with its alpha replaced by opacity (0..1).
[[nodiscard]] QColor withAlpha(const QColor& color, double opacity);

} // namespace vesk
