#include "engine/plugin_component.h"

namespace vesk {

PluginComponent::PluginComponent(QString registrarKey) : registrarKey_(std::move(registrarKey)) { }

PluginComponent::~PluginComponent() = default;

} // namespace vesk
