#include "desktop/unavailable_plugin_component.h"

namespace vesk {

UnavailablePluginComponent::~UnavailablePluginComponent() = default;

bool UnavailablePluginComponent::isAvailable() const
{
    return false;
}

} // namespace vesk
