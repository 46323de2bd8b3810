#pragma once

#include <cstdint>

namespace vesk {

// What a confirmation step of sign-in, restore or reset led to.
enum class EmailAuthOutcome : std::uint8_t {
    signedIn,
    passwordRequired,
    mfaRequired,
    registrationRequired,
    accountRestoreRequired,
    failed,
};

} // namespace vesk
