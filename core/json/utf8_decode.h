#pragma once

// One step of a UTF-8 decoder that knows exactly which sequences are well
// formed (no overlong forms, no encoded surrogates, nothing above U+10FFFF).

#include <cstddef>

namespace vesk::json_detail {

struct Utf8Step {
    char32_t codePoint = 0;
    // Bytes consumed; for a malformed sequence, its maximal well-formed prefix
    // (at least one byte), so each bad stretch becomes one U+FFFD.
    int length = 1;
    bool valid = false;
};

// `p` points at a byte of 0x80 or above, before `end`.
[[nodiscard]] inline Utf8Step decodeUtf8Sequence(const unsigned char* p, const unsigned char* end) noexcept
{
    const unsigned char lead = *p;
    int need = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2;
        cp = lead & 0x0Fu;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3;
        cp = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return {};
    }
    Utf8Step step;
    for (int i = 1; i <= need; ++i) {
        if (p + i >= end || p[i] < low || p[i] > high) {
            step.length = i;
            return step;
        }
        cp = (cp << 6) | (p[i] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    step.codePoint = cp;
    step.length = need + 1;
    step.valid = true;
    return step;
}

} // namespace vesk::json_detail
