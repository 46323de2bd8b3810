#include "core/media/relay/chunked_chat_media_codec.h"

#include "core/api/media/content_media_response.h"
#include "core/util/errors.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

const QString kInvalidSize = QStringLiteral("invalid stream size");
const QString kInvalidRange = QStringLiteral("invalid stream range");
const QString kMismatch = QStringLiteral("attachment stream response mismatch");
const QString kTruncated = QStringLiteral("attachment stream truncated");
const QString kOverflow = QStringLiteral("attachment stream overflow");
const QString kClearFrameSize = QStringLiteral("invalid clear frame size");

constexpr qsizetype kMaxDigits = 12;

// ASCII digits only: \d would also take other scripts' digits.
const QRegularExpression& rangePattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("bytes=([0-9]*)-([0-9]*)")));
    return pattern;
}

struct DecodeState {
    qint64 plainLength = 0;
    qint64 chunkLength = 0;
    ChunkedChatMediaCodec::FrameDecryptor decrypt;
    std::shared_ptr<ContentMediaStream> body;
    MediaByteRange range;
    qint64 chunk = 0;
    qint64 lastChunk = 0;
    QByteArray current;
    qsizetype position = 0;
    bool finished = false;
    bool busy = false;

    void stop()
    {
        if (!finished) {
            finished = true;
            current.clear();
            position = 0;
            body->cancel();
        }
    }
};

// Exactly `n` bytes across the body's chunks.
QCoro::Task<QByteArray> exact(std::shared_ptr<DecodeState> state, qint64 n)
{
    QByteArray out(qsizetype(n), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < out.size()) {
        if (state->position >= state->current.size()) {
            QCoro::Task<std::optional<QByteArray>> reading = state->body->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                throw FormatError(kTruncated);
            }
            state->current = std::move(*chunk);
            state->position = 0;
            continue;
        }
        const qsizetype take = std::min(out.size() - filled, state->current.size() - state->position);
        std::memcpy(out.data() + filled, state->current.constData() + state->position, size_t(take));
        filled += take;
        state->position += take;
    }
    co_return out;
}

QCoro::Task<std::optional<SecureBytes>> pullChunk(std::shared_ptr<DecodeState> state)
{
    const qint64 k = state->chunk;
    const qint64 d = k * state->chunkLength;
    const bool final = (k + 1) * state->chunkLength >= state->plainLength;
    const qint64 expected = final ? state->plainLength - d : state->chunkLength;
    QCoro::Task<QByteArray> reading = exact(state, expected + ChunkedChatMediaCodec::kFrameOverhead);
    QByteArray frame = co_await std::move(reading);
    QCoro::Task<SecureBytes> opening = state->decrypt(frame, k);
    SecureBytes plain;
    try {
        plain = co_await std::move(opening);
    } catch (...) {
        wipeBytes(frame);
        throw;
    }
    wipeBytes(frame);
    if (state->finished) {
        co_return std::nullopt;
    }
    if (plain.size() != expected) {
        throw FormatError(kClearFrameSize);
    }
    const qint64 from = state->range.first > d ? state->range.first - d : 0;
    const qint64 to = state->range.last + 1 < (k + 1) * state->chunkLength ? state->range.last - d + 1 : expected;
    SecureBytes slice(plain.view().sliced(qsizetype(from), qsizetype(to - from)));
    plain.wipe();
    state->chunk = k + 1;
    co_return std::optional<SecureBytes>(std::move(slice));
}

// After the last slice nothing may follow.
QCoro::Task<void> expectEnd(std::shared_ptr<DecodeState> state)
{
    if (state->position < state->current.size()) {
        throw FormatError(kOverflow);
    }
    for (;;) {
        QCoro::Task<std::optional<QByteArray>> reading = state->body->next();
        std::optional<QByteArray> chunk = co_await std::move(reading);
        if (!chunk) {
            co_return;
        }
        if (!chunk->isEmpty()) {
            throw FormatError(kOverflow);
        }
    }
}

QCoro::Task<std::optional<SecureBytes>> decodeNext(std::shared_ptr<DecodeState> state)
{
    if (state->finished) {
        co_return std::nullopt;
    }
    if (state->busy) {
        throw StateError(QStringLiteral("chunked stream read twice at once"));
    }
    state->busy = true;
    try {
        if (state->chunk <= state->lastChunk) {
            QCoro::Task<std::optional<SecureBytes>> pulling = pullChunk(state);
            std::optional<SecureBytes> slice = co_await std::move(pulling);
            state->busy = false;
            co_return slice;
        }
        QCoro::Task<void> ending = expectEnd(state);
        co_await std::move(ending);
    } catch (...) {
        state->busy = false;
        state->stop();
        throw;
    }
    state->busy = false;
    state->stop();
    co_return std::nullopt;
}

class DecodeStream final : public ChunkedChatMediaStream {
public:
    explicit DecodeStream(std::shared_ptr<DecodeState> state) : m_state(std::move(state)) {}
    ~DecodeStream() override { m_state->stop(); }
    QCoro::Task<std::optional<SecureBytes>> next() override { return decodeNext(m_state); }
    void cancel() override { m_state->stop(); }

private:
    std::shared_ptr<DecodeState> m_state;
};

} // namespace

ChunkedChatMediaStream::~ChunkedChatMediaStream() = default;

ChunkedChatMediaCodec::ChunkedChatMediaCodec(qint64 plainLength, qint64 chunkLength, const QString& mimeType,
                                             FrameDecryptor frameDecryptor)
    : m_plainLength(plainLength),
      m_chunkLength(chunkLength),
      m_servedType(mimeType.startsWith(QLatin1String("video/")) ? mimeType : QStringLiteral("video/mp4")),
      m_frameDecryptor(std::move(frameDecryptor))
{
}

qint64 ChunkedChatMediaCodec::chunkCount() const noexcept
{
    if (m_chunkLength <= 0 || m_plainLength <= 0) {
        return 0;
    }
    return (m_plainLength + m_chunkLength - 1) / m_chunkLength;
}

qint64 ChunkedChatMediaCodec::storedSize() const noexcept
{
    return m_plainLength + kFrameOverhead * chunkCount() + kHeaderLength;
}

MediaByteRange ChunkedChatMediaCodec::bounds(const std::optional<QString>& rangeHeader) const
{
    if (m_plainLength < 1 || m_plainLength > kMaxPlainLength || m_chunkLength < 1 || m_chunkLength > kMaxChunkLength) {
        throw FormatError(kInvalidSize);
    }
    if (!rangeHeader) {
        return {0, m_plainLength - 1};
    }
    const QRegularExpressionMatch match = rangePattern().match(*rangeHeader);
    if (!match.hasMatch() || match.capturedLength(1) > kMaxDigits || match.capturedLength(2) > kMaxDigits) {
        throw FormatError(kInvalidRange);
    }
    const bool suffix = match.capturedLength(1) == 0;
    const bool hasN = match.capturedLength(2) > 0;
    const qint64 n = hasN ? match.captured(2).toLongLong() : 0; // none counts as 0
    const qint64 first = suffix ? std::max<qint64>(0, m_plainLength - n) : match.captured(1).toLongLong();
    const qint64 last = (suffix || !hasN || n >= m_plainLength) ? m_plainLength - 1 : n;
    if (first < 0 || first >= m_plainLength || last < first || (suffix && n < 1)) {
        throw FormatError(kInvalidRange);
    }
    return {first, last};
}

MediaByteRange ChunkedChatMediaCodec::cipherBounds(MediaByteRange plain) const
{
    const qint64 f = plain.first / m_chunkLength;
    const qint64 l = plain.last / m_chunkLength;
    const qint64 count = chunkCount();
    const qint64 first = f * (m_chunkLength + kFrameOverhead) + kHeaderLength;
    const qint64 last = l + 1 == count ? m_plainLength + kFrameOverhead * count + kHeaderLength - 1
                                       : (l + 1) * (m_chunkLength + kFrameOverhead) + kHeaderLength - 1;
    return {first, last};
}

QString ChunkedChatMediaCodec::ciphertextRange(MediaByteRange plain) const
{
    const MediaByteRange cipher = cipherBounds(plain);
    return QStringLiteral("bytes=%1-%2").arg(cipher.first).arg(cipher.last);
}

void ChunkedChatMediaCodec::verifyResponse(const ContentMediaResponse& response, MediaByteRange plain) const
{
    const MediaByteRange cipher = cipherBounds(plain);
    const QString expected = QStringLiteral("bytes %1-%2/%3").arg(cipher.first).arg(cipher.last).arg(storedSize());
    if (response.statusCode != 206 || response.contentLength != cipher.length() || response.contentRange != expected) {
        throw FormatError(kMismatch);
    }
}

std::shared_ptr<ChunkedChatMediaStream> ChunkedChatMediaCodec::decode(std::shared_ptr<ContentMediaStream> body,
                                                                      MediaByteRange plain) const
{
    auto state = std::make_shared<DecodeState>();
    state->plainLength = m_plainLength;
    state->chunkLength = m_chunkLength;
    state->decrypt = m_frameDecryptor;
    state->body = std::move(body);
    state->range = plain;
    state->chunk = plain.first / m_chunkLength;
    state->lastChunk = plain.last / m_chunkLength;
    return std::make_shared<DecodeStream>(std::move(state));
}

} // namespace vesk
