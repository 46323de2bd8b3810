// The library's one error type: every failed check throws it with its status.
#pragma once

#include <cstdint>

namespace vesk::voice {

namespace status {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kFileIo = 1;
inline constexpr int32_t kInvalid = 2;
inline constexpr int32_t kCodec = 3;
inline constexpr int32_t kMalformed = 4;
inline constexpr int32_t kLimit = 5;
inline constexpr int32_t kOutputNotCreated = 6;
inline constexpr int32_t kOther = 7;
} // namespace status

struct Error {
    int32_t code;
};

[[noreturn]] inline void fail(int32_t code)
{
    throw Error{code};
}

} // namespace vesk::voice
