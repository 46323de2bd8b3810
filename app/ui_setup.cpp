#include "app/ui_setup.h"

#include "core/api/user_facing_error.h"
#include "shared/services/trusted_media_network_access.h"
#include "shared/services/ui_services.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace vesk {

void prepareUiServices(QQmlEngine& engine, QQuickWindow& window)
{
    // Before anything is loaded: every image the engine fetches passes the media trust rules.
    installTrustedMediaNetworkAccess(engine);
    UiServices* services = UiServices::forEngine(&engine);
    services->attachWindow(&window);
    services->setErrorWording([](const QString& text) { return userFacingErrorText(text); });
}

} // namespace vesk
