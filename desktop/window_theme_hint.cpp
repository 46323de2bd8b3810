#include "desktop/window_theme_hint.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWindow>

#if defined(VESK_HAVE_XCB) && QT_CONFIG(xcb)
#define VESK_X11_HINT 1
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace vesk {

WindowThemeHint::~WindowThemeHint() = default;

DesktopWindowThemeHint::DesktopWindowThemeHint(QWindow* window) : m_window(window) { }

void DesktopWindowThemeHint::setDarkFrame(bool dark)
{
    if (!m_window) {
        return;
    }
    // Kept on the window too, so the request is visible without X11.
    m_window->setProperty("veskDarkFrame", dark);
#ifdef VESK_X11_HINT
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    static constexpr char kAtomName[] = "_GTK_THEME_VARIANT";
    const xcb_intern_atom_cookie_t atomCookie = xcb_intern_atom(connection, 0, std::strlen(kAtomName), kAtomName);
    const xcb_intern_atom_cookie_t typeCookie = xcb_intern_atom(connection, 0, 11, "UTF8_STRING");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, atomCookie, nullptr);
    xcb_intern_atom_reply_t* type = xcb_intern_atom_reply(connection, typeCookie, nullptr);
    if (atom && type) {
        const char* variant = dark ? "dark" : "light";
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(m_window->winId()), atom->atom,
                            type->atom, 8, static_cast<uint32_t>(std::strlen(variant)), variant);
        xcb_flush(connection);
    }
    std::free(atom);
    std::free(type);
#endif
}

} // namespace vesk
