#pragma once

#include "core/util/errors.h"

namespace vesk::crypto_detail {

// Every use of a destroyed (or moved-from) key pair ends here.
[[noreturn]] inline void throwDestroyedKey()
{
    throw StateError(QStringLiteral("Key pair has been destroyed"));
}

} // namespace vesk::crypto_detail
