#pragma once

#include "core/json/json_value.h"
#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace vesk::chunked_file {

inline constexpr QStringView kScheme = u"aes-256-gcm-chunked-v4";
inline constexpr QStringView kContext = u"vesk-chat-attachment-file-v4";
inline constexpr QStringView kFileFormat = u"vesk-chunked-aes-gcm-v1";
inline constexpr qint64 kMaxChunkSize = 1'048'576;
inline constexpr qint64 kMaxStreamPlaintextSize = 2'147'483'648;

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
// `layout.plaintextSize` bytes) to `output`; one chunk of plaintext in
// memory at a time, wiped after use, while two more threads hash and write
// the frames sealed before it. Returns the SHA-256 of everything written.
// FormatError "attachment changed during encryption" when a read comes out
// short or long or a byte is left over; StorageIoError for a failed read or
// write, in whichever thread it happened.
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

// The SHA-256 of everything `descriptor` holds from its start, read ahead
// on a second thread while it is hashed. StorageIoError for a failed read.
[[nodiscard]] QByteArray sha256OfDescriptor(int descriptor);
// Whether a raw SHA-256 is the binding's "ciphertext_sha256".
[[nodiscard]] bool digestMatchesBinding(const QByteArray& digest, const JsonObject& binding);

// What the caller of a whole-file or frame decryption expects.
struct Expectation {
    QString clientMessageId;
    QString conversationId;
    QString messageType;
};

// The declared layout when a v4 binding, the key and the nonce prefix pass
// every check of whole-file decryption that comes before the digest.
[[nodiscard]] std::optional<Layout> checkedFileLayout(const JsonObject& binding, const SecureBytes& key,
                                                      QByteArrayView prefix, const Expectation& expected);

// Decrypts `input` into the new file `output` (0600, never an existing
// name). On any failure the output is removed and the answer is false.
[[nodiscard]] bool decryptInto(const QString& input, const QString& output, const SecureBytes& key,
                               QByteArrayView prefix, const JsonObject& binding, const Layout& layout);

// Decrypts the file behind `input`, read from its start, into the new file
// `output` (0600, never an existing name). The plaintext goes into an
// unnamed file that takes the name only once every frame opened, where the
// file system has unnamed files. On any failure no file is left and the
// answer is false.
[[nodiscard]] bool decryptIntoNew(int input, const QString& output, const SecureBytes& key, QByteArrayView prefix,
                                  const JsonObject& binding, const Layout& layout);

enum class Verified { Written, DigestMismatch, Failed };

// Hashes the whole of `input` and, only when the digest equals the
// binding's "ciphertext_sha256", decrypts it through the same descriptor
// with decryptIntoNew; a mismatch decrypts nothing and makes no file. A
// read error while hashing throws StorageIoError.
[[nodiscard]] Verified decryptVerified(const QString& input, const QString& output, const SecureBytes& key,
                                       QByteArrayView prefix, const JsonObject& binding, const Layout& layout);

// The plaintext of one whole stored frame of a video. FormatError "invalid
// attachment stream binding" / "invalid attachment stream frame";
// AeadAuthenticationError for a wrong tag.
[[nodiscard]] SecureBytes openStreamFrame(const JsonObject& binding, const SecureBytes& key, QByteArrayView prefix,
                                          const Expectation& expected, QByteArrayView frame, qint64 index);

// The layout as the binding declares it, through positiveInt.
[[nodiscard]] Layout declaredLayout(const JsonObject& binding);

// Whether the text is exactly 64 lower-case hex digits.
[[nodiscard]] bool isLowerHexDigest(const QString& text);

// Writes all of `bytes`; StorageIoError otherwise.
void writeAll(int descriptor, QByteArrayView bytes, const QString& path = {});

} // namespace vesk::chunked_file
