#include "tests/core/media/relay/chunked_test_media.h"

#include "core/util/errors.h"

#include <openssl/evp.h>

#include <memory>

namespace vesk::test {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray nonceFor(const QByteArray& prefix, qint64 index)
{
    QByteArray nonce = prefix;
    for (int shift = 24; shift >= 0; shift -= 8) {
        nonce.append(char((quint64(index) >> shift) & 0xff));
    }
    return nonce;
}

const QString kBadFrame = QStringLiteral("invalid attachment stream frame");

QCoro::Task<SecureBytes> decryptFrame(ChunkedTestKey key, QByteArray frame, qint64 index)
{
    if (frame.size() < 20) {
        throw FormatError(kBadFrame);
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.constData());
    const qsizetype length = qsizetype(bytes[0]) << 24 | qsizetype(bytes[1]) << 16 | qsizetype(bytes[2]) << 8 | bytes[3];
    if (length != frame.size() - 20) {
        throw FormatError(kBadFrame);
    }
    const QByteArray nonce = nonceFor(key.prefix, index);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    SecureBytes plain(length);
    int written = 0;
    int last = 0;
    QByteArray tag = frame.sliced(4 + length, 16);
    const bool opened =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData())) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &written, reinterpret_cast<const unsigned char*>(key.aad.constData()),
                          int(key.aad.size())) == 1 &&
        EVP_DecryptUpdate(context.get(), plain.data(), &written, bytes + 4, int(length)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plain.data() + written, &last) == 1;
    if (!opened) {
        throw FormatError(kBadFrame);
    }
    co_return plain;
}

} // namespace

QByteArray encryptChunked(const QByteArray& plain, qint64 chunkLength, const ChunkedTestKey& key)
{
    QByteArray out = QByteArrayLiteral("VESKE3F1");
    for (qint64 index = 0, offset = 0; offset < plain.size(); ++index, offset += chunkLength) {
        const QByteArray chunk = plain.mid(qsizetype(offset), qsizetype(chunkLength));
        const QByteArray nonce = nonceFor(key.prefix, index);
        CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
        QByteArray cipher(chunk.size(), '\0');
        QByteArray tag(16, '\0');
        int written = 0;
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr);
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.key.constData()),
                           reinterpret_cast<const unsigned char*>(nonce.constData()));
        EVP_EncryptUpdate(context.get(), nullptr, &written, reinterpret_cast<const unsigned char*>(key.aad.constData()),
                          int(key.aad.size()));
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written,
                          reinterpret_cast<const unsigned char*>(chunk.constData()), int(chunk.size()));
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(cipher.data()) + written, &written);
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data());
        const auto length = quint32(chunk.size());
        out.append(char(length >> 24)).append(char(length >> 16)).append(char(length >> 8)).append(char(length));
        out.append(cipher).append(tag);
    }
    return out;
}

ChunkedChatMediaCodec::FrameDecryptor chunkedTestDecryptor(ChunkedTestKey key)
{
    return [key](QByteArray frame, qint64 index) { return decryptFrame(key, std::move(frame), index); };
}

QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    quint32 state = 0x9e3779b9u;
    for (qsizetype i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

std::shared_ptr<MemoryBodyStream> MemoryBodyStream::split(const QByteArray& bytes, qsizetype piece)
{
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        chunks.append(bytes.mid(at, piece));
    }
    return std::make_shared<MemoryBodyStream>(std::move(chunks));
}

QCoro::Task<std::optional<QByteArray>> MemoryBodyStream::next()
{
    ++reads;
    if (m_chunks.isEmpty()) {
        co_return std::nullopt;
    }
    co_return m_chunks.takeFirst();
}

} // namespace vesk::test
