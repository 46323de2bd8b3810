#pragma once

#include "engine/vesk_engine_export.h"

#include <QString>

namespace vesk {

// Base of every native plugin component that vesk registers. Each component's
// own interface derives from this one (in the engine, so both sides share its
// type) and is found by key, then by dynamic_cast.
class VESK_ENGINE_EXPORT PluginComponent {
public:
    explicit PluginComponent(QString registrarKey);
    virtual ~PluginComponent();
    PluginComponent(const PluginComponent&) = delete;
    PluginComponent& operator=(const PluginComponent&) = delete;

    [[nodiscard]] const QString& registrarKey() const noexcept { return registrarKey_; }
    // False for a component this platform cannot offer; its users fall back.
    [[nodiscard]] virtual bool isAvailable() const = 0;

private:
    QString registrarKey_;
};

} // namespace vesk
