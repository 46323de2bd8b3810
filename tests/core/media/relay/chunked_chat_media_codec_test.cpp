#include "core/media/relay/chunked_chat_media_codec.h"

#include "core/api/media/content_media_response.h"
#include "core/util/errors.h"
#include "tests/core/media/relay/chunked_test_media.h"
#include "tests/support/task_probe.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

constexpr qint64 kPlain = 100'000;
constexpr qint64 kChunk = 65'536;

ChunkedChatMediaCodec codecOf(qint64 plain = kPlain, qint64 chunk = kChunk,
                              ChunkedChatMediaCodec::FrameDecryptor decrypt = chunkedTestDecryptor())
{
    return ChunkedChatMediaCodec(plain, chunk, QStringLiteral("video/mp4"), std::move(decrypt));
}

QString formatErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const FormatError& error) {
        return error.message();
    }
    return {};
}

struct Drained {
    QList<QByteArray> slices;
    QString error;
};

// Pulls a decode stream to its end or its failure.
Drained drain(const std::shared_ptr<ChunkedChatMediaStream>& stream)
{
    Drained out;
    for (;;) {
        TaskProbe<std::optional<SecureBytes>> pulled(stream->next());
        EXPECT_TRUE(pulled.wait());
        if (pulled.failed()) {
            out.error = pulled.errorText();
            return out;
        }
        if (!pulled.value()) {
            return out;
        }
        out.slices.append(pulled.value()->view().toByteArray());
    }
}

struct RangeRow {
    const char* header; // nullptr: no Range header
    qint64 first;
    qint64 last;
    const char* cipherRange;
    qint64 cipherLength;
    QList<qsizetype> slices;
};

class ChunkedCodecRangeTest : public ::testing::TestWithParam<RangeRow> {};

TEST_P(ChunkedCodecRangeTest, MapsTheRangeAndEmitsExactlyItsPlaintext)
{
    const RangeRow& row = GetParam();
    const ChunkedChatMediaCodec codec = codecOf();
    const std::optional<QString> header =
        row.header ? std::optional<QString>(QString::fromLatin1(row.header)) : std::nullopt;
    const MediaByteRange plain = codec.bounds(header);
    EXPECT_EQ(plain, (MediaByteRange{row.first, row.last}));
    EXPECT_EQ(codec.ciphertextRange(plain), QString::fromLatin1(row.cipherRange));
    const MediaByteRange cipher = codec.cipherBounds(plain);
    EXPECT_EQ(cipher.length(), row.cipherLength);

    const QByteArray source = patternBytes(kPlain);
    const QByteArray stored = encryptChunked(source, kChunk);
    ASSERT_EQ(stored.size(), codec.storedSize());
    ContentMediaResponse response;
    response.statusCode = 206;
    response.contentLength = cipher.length();
    response.contentRange = QStringLiteral("bytes %1-%2/100048").arg(cipher.first).arg(cipher.last);
    EXPECT_NO_THROW(codec.verifyResponse(response, plain));

    // Odd upstream chunk sizes so frames straddle chunk borders.
    auto body = MemoryBodyStream::split(stored.sliced(qsizetype(cipher.first), qsizetype(cipher.length())), 7'001);
    const Drained out = drain(codec.decode(body, plain));
    EXPECT_EQ(out.error, QString());
    QList<qsizetype> sizes;
    QByteArray joined;
    for (const QByteArray& slice : out.slices) {
        sizes.append(slice.size());
        joined.append(slice);
    }
    EXPECT_EQ(sizes, row.slices);
    EXPECT_EQ(joined, source.sliced(qsizetype(row.first), qsizetype(row.last - row.first + 1)));
    EXPECT_GE(body->cancelled, 1) << "the upstream is let go at the end";
}

INSTANTIATE_TEST_SUITE_P(
    HundredThousandBytes, ChunkedCodecRangeTest,
    ::testing::Values(RangeRow{nullptr, 0, 99'999, "bytes=8-100047", 100'040, {65'536, 34'464}},
                      RangeRow{"bytes=70000-", 70'000, 99'999, "bytes=65564-100047", 34'484, {30'000}},
                      RangeRow{"bytes=0-0", 0, 0, "bytes=8-65563", 65'556, {1}},
                      RangeRow{"bytes=-500", 99'500, 99'999, "bytes=65564-100047", 34'484, {500}},
                      RangeRow{"bytes=-200000", 0, 99'999, "bytes=8-100047", 100'040, {65'536, 34'464}},
                      RangeRow{"bytes=65535-65536", 65'535, 65'536, "bytes=8-100047", 100'040, {1, 1}},
                      RangeRow{"bytes=0-999999999999", 0, 99'999, "bytes=8-100047", 100'040, {65'536, 34'464}},
                      RangeRow{"bytes=65536-65536", 65'536, 65'536, "bytes=65564-100047", 34'484, {1}},
                      RangeRow{"bytes=99999-", 99'999, 99'999, "bytes=65564-100047", 34'484, {1}}));

TEST(ChunkedCodecBounds, RefusesRangesOutsideTheFileOrOfAnotherForm)
{
    const ChunkedChatMediaCodec codec = codecOf();
    for (const char* header : {"bytes=100000-", "bytes=5-3", "bytes=-0", "bytes=-", "bytes=0-1,5-6", "bytes= 0-1",
                               "bytes=0-1000000000000", "bytes=1000000000000-", "bytes=-1000000000000", "bytes=0-1 ",
                               "items=0-1", "bytes=\u0663-\u0664", ""}) {
        EXPECT_EQ(formatErrorOf([&] { (void)codec.bounds(QString::fromUtf8(header)); }),
                  QStringLiteral("invalid stream range"))
            << header;
    }
}

TEST(ChunkedCodecBounds, RefusesSizesOutsideTheirRangesAndTakesTheLimits)
{
    struct Row {
        qint64 plain;
        qint64 chunk;
        bool valid;
    };
    for (const Row& row : {Row{0, kChunk, false}, Row{-1, kChunk, false}, Row{2'147'483'649, kChunk, false},
                           Row{kPlain, 0, false}, Row{kPlain, 1'048'577, false}, Row{2'147'483'648, 1'048'576, true},
                           Row{1, 1, true}}) {
        const ChunkedChatMediaCodec codec = codecOf(row.plain, row.chunk);
        EXPECT_EQ(formatErrorOf([&] { (void)codec.bounds(std::nullopt); }),
                  row.valid ? QString() : QStringLiteral("invalid stream size"))
            << row.plain << "/" << row.chunk;
    }
    // A size that is a multiple of the chunk ends with a full frame.
    const ChunkedChatMediaCodec even = codecOf(2 * kChunk, kChunk);
    EXPECT_EQ(even.storedSize(), 2 * kChunk + 48);
    EXPECT_EQ(even.ciphertextRange(even.bounds(QStringLiteral("bytes=-1"))),
              QStringLiteral("bytes=%1-%2").arg(kChunk + 28).arg(2 * kChunk + 47));
}

TEST(ChunkedCodecVerify, RefusesAnythingButTheExactPartialAnswer)
{
    const ChunkedChatMediaCodec codec = codecOf();
    const MediaByteRange plain = codec.bounds(std::nullopt);
    struct Row {
        int status;
        qint64 length;
        std::optional<QString> range;
        bool valid;
    };
    const QString exact = QStringLiteral("bytes 8-100047/100048");
    for (const Row& row : {Row{206, 100'040, exact, true}, Row{200, 100'040, exact, false},
                           Row{206, 100'040, QStringLiteral("bytes 8-100047/*"), false},
                           Row{206, 100'039, exact, false}, Row{206, -1, exact, false},
                           Row{206, 100'040, std::nullopt, false},
                           Row{206, 100'040, QStringLiteral("bytes  8-100047/100048"), false},
                           Row{206, 100'040, QStringLiteral("bytes 8-100047/100049"), false}}) {
        ContentMediaResponse response;
        response.statusCode = row.status;
        response.contentLength = row.length;
        response.contentRange = row.range;
        EXPECT_EQ(formatErrorOf([&] { codec.verifyResponse(response, plain); }),
                  row.valid ? QString() : QStringLiteral("attachment stream response mismatch"))
            << row.status << " " << row.length << " " << row.range.value_or(QStringLiteral("-")).toStdString();
    }
}

class ChunkedCodecDecodeTest : public ::testing::Test {
protected:
    QByteArray source = patternBytes(kPlain);
    QByteArray stored = encryptChunked(source, kChunk);
};

TEST_F(ChunkedCodecDecodeTest, AByteAfterTheLastFrameFailsAfterTheLastSlice)
{
    const ChunkedChatMediaCodec codec = codecOf();
    const MediaByteRange plain = codec.bounds(QStringLiteral("bytes=0-0"));
    const MediaByteRange cipher = codec.cipherBounds(plain);
    QByteArray body = stored.sliced(qsizetype(cipher.first), qsizetype(cipher.length() + 1));
    for (qsizetype piece : {qsizetype(body.size()), qsizetype(cipher.length())}) {
        auto upstream = MemoryBodyStream::split(body, piece);
        const Drained out = drain(codec.decode(upstream, plain));
        ASSERT_EQ(out.slices.size(), 1) << piece;
        EXPECT_EQ(out.slices[0], source.first(1));
        EXPECT_EQ(out.error, QStringLiteral("FormatException: attachment stream overflow"));
        EXPECT_GE(upstream->cancelled, 1);
    }
}

TEST_F(ChunkedCodecDecodeTest, ABodyEndingInsideAFrameFailsTruncated)
{
    const ChunkedChatMediaCodec codec = codecOf();
    const MediaByteRange plain = codec.bounds(std::nullopt);
    auto upstream = MemoryBodyStream::split(stored.sliced(8, stored.size() - 9), 4'096);
    const Drained out = drain(codec.decode(upstream, plain));
    ASSERT_EQ(out.slices.size(), 1) << "the first frame is whole";
    EXPECT_EQ(out.error, QStringLiteral("FormatException: attachment stream truncated"));
    EXPECT_GE(upstream->cancelled, 1);
}

TEST_F(ChunkedCodecDecodeTest, ATamperedFrameEndsTheStreamWithTheDecryptorsFailure)
{
    const ChunkedChatMediaCodec codec = codecOf();
    QByteArray tampered = stored;
    tampered[65'564 + 100] = char(tampered[65'564 + 100] ^ 1);
    auto upstream = MemoryBodyStream::split(tampered.sliced(8), 65'536);
    const Drained out = drain(codec.decode(upstream, codec.bounds(std::nullopt)));
    EXPECT_EQ(out.slices.size(), 1);
    EXPECT_EQ(out.error, QStringLiteral("FormatException: invalid attachment stream frame"));
    EXPECT_GE(upstream->cancelled, 1);
}

TEST_F(ChunkedCodecDecodeTest, APlaintextOfTheWrongSizeFails)
{
    const ChunkedChatMediaCodec codec =
        codecOf(kPlain, kChunk, [](QByteArray, qint64) -> QCoro::Task<SecureBytes> { co_return SecureBytes(3); });
    auto upstream = MemoryBodyStream::split(stored.sliced(8), 65'536);
    const Drained out = drain(codec.decode(upstream, codec.bounds(std::nullopt)));
    EXPECT_TRUE(out.slices.isEmpty());
    EXPECT_EQ(out.error, QStringLiteral("FormatException: invalid clear frame size"));
}

TEST_F(ChunkedCodecDecodeTest, CancellingStopsReadingAndLetsTheUpstreamGo)
{
    const ChunkedChatMediaCodec codec = codecOf();
    auto upstream = MemoryBodyStream::split(stored.sliced(8), 1'000);
    const auto stream = codec.decode(upstream, codec.bounds(std::nullopt));
    TaskProbe<std::optional<SecureBytes>> first(stream->next());
    ASSERT_TRUE(first.wait());
    ASSERT_TRUE(first.value().has_value());
    const int reads = upstream->reads;
    stream->cancel();
    EXPECT_EQ(upstream->cancelled, 1);
    TaskProbe<std::optional<SecureBytes>> after(stream->next());
    ASSERT_TRUE(after.wait());
    EXPECT_FALSE(after.value().has_value());
    EXPECT_EQ(upstream->reads, reads);
}

TEST(ChunkedCodecType, ServesVideoTypesAndMp4Otherwise)
{
    EXPECT_EQ(ChunkedChatMediaCodec(1, 1, QStringLiteral("video/webm"), {}).servedType(), QStringLiteral("video/webm"));
    EXPECT_EQ(ChunkedChatMediaCodec(1, 1, QStringLiteral("application/pdf"), {}).servedType(),
              QStringLiteral("video/mp4"));
}

} // namespace
} // namespace vesk::test
