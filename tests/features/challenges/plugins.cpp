#include <QtQml/qqmlextensionplugin.h>

// The static modules' types are registered only when referenced.
Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vesk_ChallengesPlugin)
