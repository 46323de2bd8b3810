#include "core/storage/secure_store.h"

namespace vesk {

SecureStore::~SecureStore() = default;

} // namespace vesk
