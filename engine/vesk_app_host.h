#pragma once

#include <QStringList>

class QQmlEngine;
class QQuickWindow;

namespace vesk {

class BinaryMessenger;
class PluginRegistry;

// Raised whenever the layout or meaning of VeskAppHost changes; app refuses
// a host of another version.
inline constexpr int kVeskAppHostAbiVersion = 1;

// What vesk hands to app's entry point. Everything here is owned by vesk and
// outlives every object app creates under the window.
struct VeskAppHost {
    int abiVersion = kVeskAppHostAbiVersion; // first, so any version can read it
    QStringList arguments;                   // the command line without the program path
    QQmlEngine* qmlEngine = nullptr;
    QQuickWindow* window = nullptr;
    BinaryMessenger* messenger = nullptr; // the channel registry
    PluginRegistry* plugins = nullptr;
};

} // namespace vesk
