#pragma once

#include "engine/vesk_engine_export.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <optional>

namespace vesk {

// The byte form of a channel value. Values are QVariants of exactly these
// types; anything else (QStringList, uint, float, QDateTime …) is refused.
//
//   tag   type            payload
//   0x00  null            none (an invalid QVariant or std::nullptr_t)
//   0x01  false           none
//   0x02  true            none
//   0x10  int32  (int)    4 bytes, two's complement, little-endian
//   0x11  int64  (qlonglong) 8 bytes, two's complement, little-endian
//   0x12  double          8 bytes, IEEE-754 binary64 bits, little-endian
//   0x20  string          size, then that many bytes of UTF-8 (strict on read)
//   0x21  bytes           size, then the raw bytes
//   0x30  int32 list      count, then count × 4 bytes as for int32
//   0x31  int64 list      count, then count × 8 bytes as for int64
//   0x32  double list     count, then count × 8 bytes as for double
//   0x40  list            count, then count values
//   0x41  map             count, then count pairs: key (size + UTF-8, no tag)
//                         and value; keys ascending (QVariantMap order)
//
// Sizes and counts are unsigned LEB128 varints: 7 bits per byte, least
// significant group first, high bit set on every byte but the last; the
// shortest form only, at most 5 bytes and at most INT32_MAX. No alignment padding. The tag fixes the type,
// so an int32 and an int64 stay distinct even when the number fits 32 bits.
// Nesting deeper than kMaxDepth lists and maps is refused both ways.
class VESK_ENGINE_EXPORT StandardMessageCodec {
public:
    static constexpr int kMaxDepth = 512;

    // The whole message for one value; nullopt when the value (or a nested
    // one) is not of the value set or nests too deep.
    [[nodiscard]] static std::optional<QByteArray> encode(const QVariant& value);
    // Exactly one value filling all of bytes; nullopt on any malformation.
    [[nodiscard]] static std::optional<QVariant> decode(QByteArrayView bytes);

    // Building blocks for envelopes that hold several values in a row.
    [[nodiscard]] static bool writeValue(QByteArray& out, const QVariant& value);
    // Reads one value at pos and advances pos past it.
    [[nodiscard]] static std::optional<QVariant> readValue(QByteArrayView bytes, qsizetype& pos);

    // Whether value is null in the codec's sense.
    [[nodiscard]] static bool isNull(const QVariant& value);
};

} // namespace vesk
