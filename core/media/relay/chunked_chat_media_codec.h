#pragma once

#include "core/util/secure_bytes.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class ContentMediaStream;
struct ContentMediaResponse;

// Inclusive byte offsets.
struct MediaByteRange {
    qint64 first = 0;
    qint64 last = 0;
    [[nodiscard]] qint64 length() const noexcept { return last - first + 1; }
    friend bool operator==(const MediaByteRange&, const MediaByteRange&) = default;
};

// The plaintext of one chunked request as a pull stream: one fresh array per
// covered chunk, together exactly the requested range. Fails once with the
// format error of the body or the decryptor's failure; after that, and after
// the end, it answers none.
class ChunkedChatMediaStream {
public:
    virtual ~ChunkedChatMediaStream();
    [[nodiscard]] virtual QCoro::Task<std::optional<SecureBytes>> next() = 0;
    // Stops reading and cancels the upstream body.
    virtual void cancel() = 0;
};

// Range arithmetic and ranged decoding of an encrypted chat attachment in the
// chunked layout: an 8-byte header, then per chunk its ciphertext and a
// 20-byte frame overhead. Holds no changing state: one codec serves every
// request of its relay at once.
class ChunkedChatMediaCodec {
public:
    static constexpr qint64 kMaxPlainLength = 2'147'483'648;
    static constexpr qint64 kMaxChunkLength = 1'048'576;
    static constexpr qint64 kFrameOverhead = 20;
    static constexpr qint64 kHeaderLength = 8;

    // (whole frame, chunk index) → that chunk's plaintext.
    using FrameDecryptor = std::function<QCoro::Task<SecureBytes>(QByteArray, qint64)>;

    ChunkedChatMediaCodec(qint64 plainLength, qint64 chunkLength, const QString& mimeType,
                          FrameDecryptor frameDecryptor);

    [[nodiscard]] qint64 plainLength() const noexcept { return m_plainLength; }
    [[nodiscard]] qint64 chunkLength() const noexcept { return m_chunkLength; }
    [[nodiscard]] const QString& servedType() const noexcept { return m_servedType; }
    // Only meaningful once bounds() accepted the sizes.
    [[nodiscard]] qint64 chunkCount() const noexcept;
    [[nodiscard]] qint64 storedSize() const noexcept;

    // The plaintext range of a player's Range value (none: the whole file).
    // FormatError "invalid stream size" / "invalid stream range".
    [[nodiscard]] MediaByteRange bounds(const std::optional<QString>& rangeHeader) const;
    [[nodiscard]] MediaByteRange cipherBounds(MediaByteRange plain) const;
    // "bytes=first-last" of cipherBounds.
    [[nodiscard]] QString ciphertextRange(MediaByteRange plain) const;
    // FormatError "attachment stream response mismatch" unless the answer is
    // exactly the 206 of the covering frames.
    void verifyResponse(const ContentMediaResponse& response, MediaByteRange plain) const;
    // Reads the covering frames from `body` and yields the range's plaintext.
    [[nodiscard]] std::shared_ptr<ChunkedChatMediaStream> decode(std::shared_ptr<ContentMediaStream> body,
                                                                 MediaByteRange plain) const;

private:
    qint64 m_plainLength;
    qint64 m_chunkLength;
    QString m_servedType;
    FrameDecryptor m_frameDecryptor;
};

} // namespace vesk
