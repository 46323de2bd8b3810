#pragma once

#include "engine/vesk_engine_export.h"

#include <memory>

namespace vesk {

class BinaryMessenger;
class PluginRegistry;

// The one engine instance of the process: the messenger that carries every
// channel and the plugin registry. Owned by vesk, lent to app. Plugins are
// released before the messenger.
class VESK_ENGINE_EXPORT VeskEngine {
public:
    VeskEngine();
    ~VeskEngine();
    VeskEngine(const VeskEngine&) = delete;
    VeskEngine& operator=(const VeskEngine&) = delete;

    [[nodiscard]] BinaryMessenger& messenger() noexcept { return *messenger_; }
    [[nodiscard]] PluginRegistry& plugins() noexcept { return *plugins_; }

private:
    std::unique_ptr<BinaryMessenger> messenger_;
    std::unique_ptr<PluginRegistry> plugins_;
};

} // namespace vesk
