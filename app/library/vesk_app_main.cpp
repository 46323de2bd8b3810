#include "app/application_start.h"
#include "engine/vesk_app_entry.h"

#include <QtQml/qqmlextensionplugin.h>

// The static QML modules' registrations are dropped by the linker unless
// they are referenced from here.
Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_LegalPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_AuthPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_SupportPlugin)

extern "C" int vesk_app_main(const vesk::VeskAppHost* host)
{
    return vesk::startApplication(host, vesk::applicationRootUrl());
}
