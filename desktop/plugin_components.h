#pragma once

#include <QStringList>

namespace vesk {

class PluginRegistry;

// The registrar keys of the native plugin components, in registration order.
[[nodiscard]] QStringList pluginComponentOrder();

// Registers the twelve native plugin components, in that order.
void registerPluginComponents(PluginRegistry& registry);

} // namespace vesk
