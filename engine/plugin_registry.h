#pragma once

#include "engine/plugin_component.h"
#include "engine/vesk_engine_export.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vesk {

// The registered plugin components, in registration order. Owns them and
// releases them in the reverse order.
class VESK_ENGINE_EXPORT PluginRegistry {
public:
    PluginRegistry();
    ~PluginRegistry();
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    // False (and logged) for a null component, an empty key or a key that is
    // already registered; the registry is then unchanged.
    [[nodiscard]] bool registerComponent(std::unique_ptr<PluginComponent> component);

    [[nodiscard]] QStringList registrarKeys() const;
    [[nodiscard]] PluginComponent* component(const QString& registrarKey) const;

    template<typename Interface>
    [[nodiscard]] Interface* component(const QString& registrarKey) const
    {
        return dynamic_cast<Interface*>(component(registrarKey));
    }

    // Releases every component, last registered first.
    void clear();

private:
    std::vector<std::unique_ptr<PluginComponent>> components_;
};

} // namespace vesk
