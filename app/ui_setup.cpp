#include "app/ui_setup.h"

#include "core/api/user_facing_error.h"
#include "shared/services/ui_services.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vesk {

void prepareUiServices(QQmlEngine& engine, QQuickWindow& window)
{
    UiServices* services = UiServices::forEngine(&engine);
    services->attachWindow(&window);
    services->setErrorWording([](const QString& text) { return userFacingErrorText(text); });
}

} // namespace vesk
