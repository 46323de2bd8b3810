#include "app/application_start.h"
#include "engine/vesk_app_entry.h"

#include <QtQml/qqmlextensionplugin.h>

// The static QML module's registration is dropped by the linker unless it
// is referenced from here.
Q_IMPORT_QML_PLUGIN(Vesk_AppPlugin)

extern "C" int vesk_app_main(const vesk::VeskAppHost* host)
{
    return vesk::startApplication(host, vesk::applicationRootUrl());
}
