#include <QtQml/qqmlextensionplugin.h>

// The static module's types are registered only when referenced.
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
