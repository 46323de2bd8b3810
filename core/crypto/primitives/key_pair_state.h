#pragma once

#include "core/util/errors.h"
#include "core/util/secure_bytes.h"

namespace vesk::crypto_detail {

// Every use of a destroyed (or moved-from) key pair ends here.
[[noreturn]] inline void throwDestroyedKey()
{
    throw StateError(QStringLiteral("Key pair has been destroyed"));
}

// `value`, while the pair still holds its secret.
template <typename T>
const T& whileLive(const SecureBytes& secret, const T& value)
{
    if (secret.isEmpty()) {
        throwDestroyedKey();
    }
    return value;
}

} // namespace vesk::crypto_detail
