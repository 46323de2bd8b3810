#pragma once

#include "engine/plugin_component.h"

namespace vesk {

// Holds a component's place in the registry until its Linux layer exists:
// registered under its key, reporting itself unavailable.
class UnavailablePluginComponent final : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    ~UnavailablePluginComponent() override;

    [[nodiscard]] bool isAvailable() const override;
};

} // namespace vesk
