#include "engine/secure_store_component.h"

namespace vesk {

SecureStoreComponent::~SecureStoreComponent() = default;

} // namespace vesk
