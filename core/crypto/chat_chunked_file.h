#pragma once

#include "core/json/json_value.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace vesk::chunked_file {

// The sizes of a chunked file, as its binding declares them.
struct Layout {
    qint64 plaintextSize = 0;
    qint64 chunkSize = 0;
    qint64 chunkCount = 0;

    // The plaintext length of chunk `index`.
    [[nodiscard]] qint64 expectedLength(qint64 index) const
    {
        return index + 1 == chunkCount ? plaintextSize - chunkSize * index : chunkSize;
    }
};

// ceil(plaintext / chunk) for positive sizes, else 0.
[[nodiscard]] qint64 chunkCountOf(qint64 plaintextSize, qint64 chunkSize);

// Writes the magic and every frame of `source` (expected to hold exactly
// `layout.plaintextSize` bytes) to `output`; one chunk in memory at a time,
// wiped after use. Returns the SHA-256 of everything written. FormatError
// "attachment changed during encryption" when a read comes out short or
// long or a byte is left over; StorageIoError for a failed read or write.
[[nodiscard]] QByteArray encryptFrames(int source, int output, const SecureBytes& key, QByteArrayView prefix,
                                       const JsonObject& binding, const Layout& layout,
                                       const std::function<void(qint64)>& afterRead);

// Reads the magic and every frame of `input`, writing the plaintext to
// `output`. Throws the format errors of the layout ("invalid encrypted
// attachment header", "... frame", "... length", "truncated encrypted
// attachment", "encrypted attachment size mismatch"), AeadAuthenticationError
// or StorageIoError.
void decryptFrames(int input, int output, const SecureBytes& key, QByteArrayView prefix, const JsonObject& binding,
                   const Layout& layout);

// 64 lower-case hex digits of the file's SHA-256, read as a stream.
// StorageIoError when it cannot be read.
[[nodiscard]] QString sha256HexOfFile(const QString& path);

// Whether the text is exactly 64 lower-case hex digits.
[[nodiscard]] bool isLowerHexDigest(const QString& text);

// Writes all of `bytes`; StorageIoError otherwise.
void writeAll(int descriptor, QByteArrayView bytes, const QString& path = {});

} // namespace vesk::chunked_file
