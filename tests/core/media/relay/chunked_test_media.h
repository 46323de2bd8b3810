#pragma once

#include "core/api/media/content_media_response.h"
#include "core/media/relay/chunked_chat_media_codec.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace vesk::test {

// The chunked layout the tests produce: "VESKE3F1", then per chunk a 4-byte
// big-endian length, the AES-256-GCM ciphertext and its tag; the nonce is an
// 8-byte prefix and the big-endian chunk index.
struct ChunkedTestKey {
    QByteArray key = QByteArray(32, '\x5a');
    QByteArray prefix = QByteArrayLiteral("noncepfx");
    QByteArray aad = QByteArrayLiteral("vesk-test-aad");
};

[[nodiscard]] QByteArray encryptChunked(const QByteArray& plain, qint64 chunkLength, const ChunkedTestKey& key = {});
// Decrypts one frame; a wrong length or tag fails with FormatError
// "invalid attachment stream frame".
[[nodiscard]] ChunkedChatMediaCodec::FrameDecryptor chunkedTestDecryptor(ChunkedTestKey key = {});
// Deterministic bytes of a given size.
[[nodiscard]] QByteArray patternBytes(qsizetype size);

// A body that hands out the given chunks, then ends (or fails when told).
class MemoryBodyStream final : public ContentMediaStream {
public:
    explicit MemoryBodyStream(QList<QByteArray> chunks) : m_chunks(std::move(chunks)) {}
    // `bytes` in pieces of `piece` bytes.
    static std::shared_ptr<MemoryBodyStream> split(const QByteArray& bytes, qsizetype piece);

    QCoro::Task<std::optional<QByteArray>> next() override;
    void cancel() override { ++cancelled; }

    int cancelled = 0;
    int reads = 0;

private:
    QList<QByteArray> m_chunks;
};

} // namespace vesk::test
