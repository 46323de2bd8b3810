#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// What the text fuzz targets share: outside bytes read as UTF-16LE (an odd
// last byte is dropped), and a check that stops the run where it fails.
namespace vesk::fuzz {

inline void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

[[nodiscard]] inline QString utf16LittleEndian(const uint8_t* data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        text[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    return text;
}

} // namespace vesk::fuzz
