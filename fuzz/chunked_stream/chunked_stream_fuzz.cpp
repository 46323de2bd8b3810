// The player's Range text, the binding and the upstream body of a chat video
// all come from outside: the codec and the frame decryption take any of
// them, never crash, and a decoded answer is exactly the range asked for.
// Input: one byte that cuts the body into pieces, the Range text up to the
// first line feed, the binding's JSON up to the second, then the body (the
// ciphertext of the covering frames).
#include "core/api/media/content_media_response.h"
#include "core/crypto/chat_chunked_file.h"
#include "core/json/json_parser.h"
#include "core/media/relay/chunked_chat_media_codec.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"

#include <QCoreApplication>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class PiecesBody final : public vesk::ContentMediaStream {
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

QCoro::Task<qint64> drainedLength(std::shared_ptr<vesk::ChunkedChatMediaStream> stream)
{
    qint64 total = 0;
    for (;;) {
        QCoro::Task<std::optional<vesk::SecureBytes>> pulling = stream->next();
        std::optional<vesk::SecureBytes> piece = co_await std::move(pulling);
        if (!piece) {
            co_return total;
        }
        total += piece->size();
    }
}

const vesk::SecureBytes& fixedKey()
{
    static const vesk::SecureBytes key(QByteArray(32, '\x42'));
    return key;
}

// A named coroutine: GCC cannot emit one written as a lambda in here.
QCoro::Task<vesk::SecureBytes> decryptFrame(vesk::JsonObject binding, QByteArray frame, qint64 index)
{
    co_return vesk::chunked_file::openStreamFrame(
        binding, fixedKey(), QByteArrayLiteral("prefix08"),
        {QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("video")}, frame, index);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    static int argc = 1;
    static char name[] = "fuzz_chunked_stream";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    if (size < 1) {
        return 0;
    }
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype piece = 1 + qsizetype(uint8_t(bytes[0])) * 97;
    const qsizetype rangeEnd = bytes.indexOf('\n', 1);
    const qsizetype bindingEnd = rangeEnd < 0 ? -1 : bytes.indexOf('\n', rangeEnd + 1);
    if (bindingEnd < 0) {
        return 0;
    }
    const QString range = QString::fromUtf8(bytes.sliced(1, rangeEnd - 1));
    const std::optional<JsonValue> parsed = tryParseJson(bytes.sliced(rangeEnd + 1, bindingEnd - rangeEnd - 1));
    const JsonObject binding = parsed && parsed->isObject() ? parsed->toObject() : JsonObject();
    const QByteArray body = bytes.sliced(bindingEnd + 1).toByteArray();
    const QByteArray prefix("prefix08");
    const chunked_file::Expectation expected{QStringLiteral("m-1"), QStringLiteral("c-1"), QStringLiteral("video")};

    // One frame on its own.
    try {
        (void)chunked_file::openStreamFrame(binding, fixedKey(), prefix, expected, body, 0);
    } catch (const VeskError&) {
    }

    // The codec, with sizes taken only from integers as chat video opening does.
    const JsonValue& plain = binding.value(u"plaintext_size");
    const JsonValue& chunk = binding.value(u"chunk_size");
    const ChunkedChatMediaCodec codec(plain.isInt() ? plain.toInt() : 0, chunk.isInt() ? chunk.toInt() : 0,
                                      QStringLiteral("video/mp4"), [binding](QByteArray frame, qint64 index) {
                                          return decryptFrame(binding, std::move(frame), index);
                                      });
    MediaByteRange wanted;
    try {
        wanted = codec.bounds(range.isEmpty() ? std::nullopt : std::optional<QString>(range));
    } catch (const VeskError&) {
        return 0;
    }
    const MediaByteRange cipher = codec.cipherBounds(wanted);
    if (wanted.first < 0 || wanted.last >= codec.plainLength() || cipher.first > cipher.last
        || cipher.last >= codec.storedSize()) {
        std::fprintf(stderr, "stream fuzz: a range outside the file\n");
        std::abort();
    }
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        pieces.append(body.sliced(at, std::min(piece, body.size() - at)));
    }
    try {
        const qint64 length = blockingWait(drainedLength(codec.decode(std::make_shared<PiecesBody>(pieces), wanted)));
        if (length != wanted.length()) {
            std::fprintf(stderr, "stream fuzz: decoded %lld bytes for a range of %lld\n", static_cast<long long>(length),
                         static_cast<long long>(wanted.length()));
            std::abort();
        }
    } catch (const VeskError&) {
    }
    return 0;
}
