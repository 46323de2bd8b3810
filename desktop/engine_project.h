#pragma once

#include <QString>
#include <QStringList>

namespace vesk {

// What the window starts the engine on: the data folder (holding libapp.so)
// and the arguments for app's entry point.
struct EngineProject {
    QString dataFolder;
    QStringList arguments;
};

} // namespace vesk
