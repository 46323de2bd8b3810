#pragma once

#include <QPointer>

class QWindow;

namespace vesk {

// Asks the window manager to draw a window's frame dark or light.
class WindowThemeHint {
public:
    WindowThemeHint() = default;
    WindowThemeHint(const WindowThemeHint&) = delete;
    WindowThemeHint& operator=(const WindowThemeHint&) = delete;
    virtual ~WindowThemeHint();

    virtual void setDarkFrame(bool dark) = 0;
};

// On X11 the hint is the "_GTK_THEME_VARIANT" property, which GNOME's and
// other GTK-aware window managers follow for the frames they draw; elsewhere
// (Wayland, offscreen) there is no such hint and this does nothing.
class DesktopWindowThemeHint final : public WindowThemeHint {
public:
    explicit DesktopWindowThemeHint(QWindow* window);

    void setDarkFrame(bool dark) override;

private:
    QPointer<QWindow> m_window;
};

} // namespace vesk
