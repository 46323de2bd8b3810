#include "core/storage/secure_store_error.h"

namespace vesk {

SecureStoreError::SecureStoreError(Kind kind, QString message) : StateError(std::move(message)), m_kind(kind) {}

} // namespace vesk
