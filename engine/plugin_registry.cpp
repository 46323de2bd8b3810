#include "engine/plugin_registry.h"

#include "engine/engine_log.h"

#include <algorithm>

namespace vesk {

PluginRegistry::PluginRegistry() = default;

PluginRegistry::~PluginRegistry()
{
    clear();
}

bool PluginRegistry::registerComponent(std::unique_ptr<PluginComponent> component)
{
    if (!component || component->registrarKey().isEmpty()) {
        qCWarning(lcEngine) << "A plugin component without a registrar key was refused";
        return false;
    }
    if (this->component(component->registrarKey())) {
        qCWarning(lcEngine) << "The plugin registrar key" << component->registrarKey()
                            << "is already registered; the second component was refused";
        return false;
    }
    components_.push_back(std::move(component));
    return true;
}

QStringList PluginRegistry::registrarKeys() const
{
    QStringList keys;
    keys.reserve(static_cast<qsizetype>(components_.size()));
    for (const auto& component : components_) {
        keys.append(component->registrarKey());
    }
    return keys;
}

PluginComponent* PluginRegistry::component(const QString& registrarKey) const
{
    const auto found = std::find_if(components_.cbegin(), components_.cend(), [&](const auto& component) {
        return component->registrarKey() == registrarKey;
    });
    return found == components_.cend() ? nullptr : found->get();
}

void PluginRegistry::clear()
{
    while (!components_.empty()) {
        components_.pop_back();
    }
}

} // namespace vesk
