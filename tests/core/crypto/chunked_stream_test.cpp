// The ranged codec of the media relay with the service's real frame
// decryption, over files the Python reference made.
#include "core/api/media/content_media_response.h"
#include "core/crypto/chat_crypto_service.h"
#include "core/crypto/chat_crypto_service_video.h"
#include "core/crypto/primitives/aes_gcm.h"
#include "core/media/relay/chunked_chat_media_codec.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"
#include "tests/core/crypto/chunked_file_fixture.h"
#include "tests/core/crypto/crypto_test_support.h"

#include <QRandomGenerator>

namespace vesk::test {
namespace {

// The upstream body in pieces of the given sizes.
class PiecesBody final : public ContentMediaStream {
public:
    explicit PiecesBody(QList<QByteArray> pieces) : m_pieces(std::move(pieces)) {}
    QCoro::Task<std::optional<QByteArray>> next() override
    {
        if (m_pieces.isEmpty()) {
            co_return std::nullopt;
        }
        co_return m_pieces.takeFirst();
    }
    void cancel() override { m_pieces.clear(); }

private:
    QList<QByteArray> m_pieces;
};

QCoro::Task<QByteArray> drain(std::shared_ptr<ChunkedChatMediaStream> stream)
{
    QByteArray out;
    for (;;) {
        QCoro::Task<std::optional<SecureBytes>> pulling = stream->next();
        std::optional<SecureBytes> piece = co_await std::move(pulling);
        if (!piece) {
            co_return out;
        }
        out.append(piece->view());
    }
}

class ReferenceStream : public ChunkedFileFixture, public ::testing::WithParamInterface<qint64> {
protected:
    void SetUp() override
    {
        plain = seededBytes(300'001, quint32(GetParam()));
        const QString stored = folder.filePath(QStringLiteral("reference.e2ee4"));
        made = askCryptoReference(JsonObject{
            {QStringLiteral("op"), QStringLiteral("encrypt_file_v4")},
            {QStringLiteral("source"), writeSource(plain)},
            {QStringLiteral("output"), stored},
            {QStringLiteral("chunk_size"), GetParam()},
            {QStringLiteral("conversation_id"), QStringLiteral("c-1")},
            {QStringLiteral("client_message_id"), QStringLiteral("m-1")},
            {QStringLiteral("message_type"), QStringLiteral("video")},
        });
        ciphertext = readAll(stored);
        key = QByteArray::fromHex(made.value(u"key_hex").toString().toLatin1());
    }

    std::shared_ptr<ChunkedChatMediaCodec> codec()
    {
        const JsonObject binding = made.value(u"binding").toObject();
        const QString nonce = made.value(u"nonce_text").toString();
        return std::make_shared<ChunkedChatMediaCodec>(
            binding.value(u"plaintext_size").toInt(), binding.value(u"chunk_size").toInt(), QStringLiteral("video/mp4"),
            [this, binding, nonce](QByteArray frame, qint64 index) {
                return service.decryptFileV4Frame(binding, SecureBytes(key), QStringLiteral("m-1"),
                                                  QStringLiteral("c-1"), std::move(frame), index, nonce);
            });
    }

    // The codec's three steps against the stored bytes, the body cut into
    // random pieces.
    QByteArray serve(const ChunkedChatMediaCodec& codec, const QString& range, QRandomGenerator& pick)
    {
        const MediaByteRange plainRange = codec.bounds(range);
        const MediaByteRange cipher = codec.cipherBounds(plainRange);
        EXPECT_EQ(codec.ciphertextRange(plainRange),
                  QStringLiteral("bytes=%1-%2").arg(cipher.first).arg(cipher.last));
        QList<QByteArray> pieces;
        for (qint64 at = cipher.first; at <= cipher.last;) {
            const qint64 take = std::min<qint64>(1 + pick.bounded(90'000), cipher.last - at + 1);
            pieces.append(ciphertext.sliced(at, take));
            at += take;
        }
        ContentMediaResponse response;
        response.statusCode = 206;
        response.contentLength = cipher.length();
        response.contentRange = QStringLiteral("bytes %1-%2/%3").arg(cipher.first).arg(cipher.last).arg(ciphertext.size());
        codec.verifyResponse(response, plainRange);
        return blockingWait(drain(codec.decode(std::make_shared<PiecesBody>(std::move(pieces)), plainRange)));
    }

    QByteArray plain;
    JsonObject made;
    QByteArray ciphertext;
    QByteArray key;
};

TEST_P(ReferenceStream, AThousandRandomRangesGiveThePlaintextSlices)
{
    const auto chunked = codec();
    QRandomGenerator pick{quint32(GetParam())};
    const qint64 size = plain.size();
    for (int i = 0; i < 1000; ++i) {
        qint64 first = pick.bounded(size);
        qint64 last = first + pick.bounded(std::min<qint64>(size - first, 200'000));
        QString header = QStringLiteral("bytes=%1-%2").arg(first).arg(last);
        if (i % 10 == 0) { // open-ended and suffix forms too
            header = QStringLiteral("bytes=%1-").arg(first);
            last = size - 1;
        } else if (i % 10 == 1) {
            const qint64 suffix = 1 + pick.bounded(size);
            header = QStringLiteral("bytes=-%1").arg(suffix);
            first = size - suffix;
            last = size - 1;
        }
        const QByteArray served = serve(*chunked, header, pick);
        ASSERT_TRUE(served == plain.sliced(first, last - first + 1)) << header.toStdString();
    }
}

TEST_P(ReferenceStream, ATamperedFrameFailsItsRangeOnly)
{
    const qint64 chunk = GetParam();
    ciphertext[8 + 2 * (chunk + 20) + 30] ^= 1;
    const auto chunked = codec();
    QRandomGenerator pick{7};
    EXPECT_THROW((void)serve(*chunked, QStringLiteral("bytes=%1-%2").arg(2 * chunk).arg(2 * chunk + 5), pick),
                 AeadAuthenticationError);
    EXPECT_TRUE(serve(*chunked, QStringLiteral("bytes=0-%1").arg(2 * chunk - 1), pick) == plain.first(2 * chunk));
    EXPECT_TRUE(serve(*chunked, QStringLiteral("bytes=%1-").arg(3 * chunk), pick) == plain.sliced(3 * chunk));
}

INSTANTIATE_TEST_SUITE_P(Chunks, ReferenceStream, ::testing::Values(qint64(4096), qint64(65'536)));

// A video's frame decryptor as the chat video opening installs it: the
// stream's current test comes before anything of the frame is touched.
class CurrentVideo : public ChunkedFileFixture {
protected:
    CurrentVideo()
        : payload(encrypt(plain, 65'536, QStringLiteral("video")))
        , stored(readAll(payload.encryptedFile))
        , key(std::make_shared<SecureBytes>(payload.fileKey.copy()))
    {
    }

    ChatVideoFrameDecryptor decryptor()
    {
        return chatVideoFrameDecryptor(service, {payload.fileBinding, key, QStringLiteral("m-1"), QStringLiteral("c-1"),
                                                 payload.nonceText, [this] { return current; }});
    }

    QByteArray frame(qint64 index) const
    {
        const qint64 start = 8 + index * (65'536 + 20);
        return stored.sliced(start, std::min<qint64>(65'556, stored.size() - start));
    }

    // The message of the failure, or empty when it succeeded.
    static QString failureOf(QCoro::Task<SecureBytes> task)
    {
        try {
            (void)blockingWait(std::move(task));
        } catch (const VeskError& error) {
            return error.message();
        }
        return {};
    }

    QByteArray plain = seededBytes(200'000, 21);
    ChatEncryptedFileV4Payload payload;
    QByteArray stored;
    std::shared_ptr<SecureBytes> key;
    bool current = true;
};

TEST_F(CurrentVideo, AStreamNoLongerCurrentDecryptsNoFurtherFrame)
{
    const ChunkedChatMediaCodec codec(plain.size(), 65'536, QStringLiteral("video/mp4"), decryptor());
    const MediaByteRange range = codec.bounds(std::nullopt);
    const MediaByteRange cipher = codec.cipherBounds(range);
    const auto stream = codec.decode(
        std::make_shared<PiecesBody>(QList<QByteArray>{stored.sliced(cipher.first, cipher.length())}), range);
    QCoro::Task<std::optional<SecureBytes>> pulling = stream->next();
    const std::optional<SecureBytes> first = blockingWait(std::move(pulling));
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->view() == plain.first(65'536));
    current = false;
    QString failure;
    try {
        QCoro::Task<std::optional<SecureBytes>> next = stream->next();
        (void)blockingWait(std::move(next));
    } catch (const StateError& error) {
        failure = error.message();
    }
    EXPECT_EQ(failure, QStringLiteral("stale_chat_media"));
}

TEST_F(CurrentVideo, TheCurrentTestComesFirstAndAZeroedKeyOpensNothing)
{
    const ChatVideoFrameDecryptor decrypt = decryptor();
    const SecureBytes last = blockingWait(decrypt(frame(3), 3));
    EXPECT_TRUE(last.view() == plain.sliced(3 * 65'536));
    current = false;
    EXPECT_EQ(failureOf(decrypt(frame(0), 0)), QStringLiteral("stale_chat_media"));
    EXPECT_EQ(failureOf(decrypt(QByteArray("not a frame"), 99)), QStringLiteral("stale_chat_media"))
        << "nothing of the frame or the index is looked at";
    current = true;
    key->wipe(); // the stream closed
    EXPECT_EQ(failureOf(decrypt(frame(0), 0)), QStringLiteral("invalid attachment stream binding"));
}

} // namespace
} // namespace vesk::test
