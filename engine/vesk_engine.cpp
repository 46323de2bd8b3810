#include "engine/vesk_engine.h"

#include "engine/binary_messenger.h"
#include "engine/plugin_registry.h"

namespace vesk {

VeskEngine::VeskEngine()
    : messenger_(std::make_unique<BinaryMessenger>()), plugins_(std::make_unique<PluginRegistry>())
{
}

VeskEngine::~VeskEngine()
{
    plugins_.reset();
    messenger_.reset();
}

} // namespace vesk
