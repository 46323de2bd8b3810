#include "shared/theme/platform_brightness.h"

#include <QGuiApplication>
#include <QPalette>

namespace vesk {

Brightness paletteBrightness()
{
    if (!qGuiApp) {
        return Brightness::Light;
    }
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? Brightness::Dark : Brightness::Light;
}

} // namespace vesk
