#pragma once

#include "core/util/errors.h"

#include <cstdint>

namespace vesk {

// A secure-store operation failed (never thrown for a missing key).
class SecureStoreError : public StateError {
public:
    enum class Kind : std::uint8_t {
        // The key keeper cannot be reached, is locked or timed out.
        Unavailable,
        // Stored data does not authenticate.
        Corrupted,
        // The store's files could not be read or written.
        Storage,
    };

    SecureStoreError(Kind kind, QString message);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

} // namespace vesk
