#include "vesk_voice_codec/src/utf8_path.h"

#include "vesk_voice_codec/src/codec_error.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace vesk::voice {

namespace {

constexpr bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

} // namespace

bool isStrictUtf8(std::string_view bytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        // The second byte's range excludes overlong forms (E0, F0), surrogates
        // (ED) and code points above U+10FFFF (F4) — RFC 3629's table.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) {
                low = 0xA0;
            } else if (c == 0xED) {
                high = 0x9F;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) {
                low = 0x90;
            } else if (c == 0xF4) {
                high = 0x8F;
            }
        } else {
            return false;
        }
        if (n - i < length) {
            return false;
        }
        if (p[i + 1] < low || p[i + 1] > high) {
            return false;
        }
        for (size_t k = 2; k < length; ++k) {
            if (!isContinuation(p[i + k])) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

std::string checkedPath(const char* utf8)
{
    if (utf8 == nullptr || utf8[0] == '\0') {
        fail(status::kFileIo);
    }
    const size_t length = std::strlen(utf8);
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw InvalidPathError("path too long");
    }
    std::string path(utf8, length);
    if (!isStrictUtf8(path)) {
        throw InvalidPathError("path is not valid UTF-8");
    }
    return path;
}

} // namespace vesk::voice
