// Caller paths: non-empty, strictly valid UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), kept as the validated bytes.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vesk::voice {

// Not an Error: the export boundary reports it as "any other failure".
class InvalidPathError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[nodiscard]] bool isStrictUtf8(std::string_view bytes) noexcept;

// Null or empty -> Error 1; too long or not valid UTF-8 -> InvalidPathError.
[[nodiscard]] std::string checkedPath(const char* utf8);

} // namespace vesk::voice
