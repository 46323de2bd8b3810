#include "core/media/relay/relay_request_head.h"

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using Outcome = RelayRequestRead::Outcome;

struct HeadRow {
    const char* name;
    QByteArray bytes;
    Outcome outcome;
    bool keepAlive;
};

class RelayRequestHeadTest : public ::testing::TestWithParam<HeadRow> {};

TEST_P(RelayRequestHeadTest, ReadsOnlyBodylessHeadsOfBoundedSize)
{
    const HeadRow& row = GetParam();
    const RelayRequestRead read = readRelayRequestHead(row.bytes);
    EXPECT_EQ(read.outcome, row.outcome);
    if (row.outcome == Outcome::Complete) {
        EXPECT_EQ(read.head.keepAlive, row.keepAlive);
        EXPECT_EQ(read.consumed, row.bytes.indexOf("\r\n\r\n") + 4);
    }
}

QByteArray lines(int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += "x-" + QByteArray::number(i) + ": v\r\n";
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Heads, RelayRequestHeadTest,
    ::testing::Values(
        HeadRow{"get", "GET /a HTTP/1.1\r\nHost: 127.0.0.1:5\r\n\r\n", Outcome::Complete, true},
        HeadRow{"pipelined", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", Outcome::Complete, true},
        HeadRow{"close", "GET /a HTTP/1.1\r\nConnection: close\r\n\r\n", Outcome::Complete, false},
        HeadRow{"http10", "GET /a HTTP/1.0\r\n\r\n", Outcome::Complete, false},
        HeadRow{"http10_keep", "GET /a HTTP/1.0\r\nconnection: Keep-Alive\r\n\r\n", Outcome::Complete, true},
        HeadRow{"zero_length", "GET /a HTTP/1.1\r\ncontent-length: 0\r\n\r\n", Outcome::Complete, true},
        HeadRow{"hundred_lines", "GET /a HTTP/1.1\r\n" + lines(100) + "\r\n", Outcome::Complete, true},
        HeadRow{"partial", "GET /a HTTP/1.1\r\nHost: 1", Outcome::Incomplete, true},
        HeadRow{"too_many_lines", "GET /a HTTP/1.1\r\n" + lines(101) + "\r\n", Outcome::Invalid, true},
        HeadRow{"too_large", "GET /a HTTP/1.1\r\nx: " + QByteArray(16'384, 'a'), Outcome::Invalid, true},
        HeadRow{"body", "POST /a HTTP/1.1\r\ncontent-length: 3\r\n\r\nabc", Outcome::Invalid, true},
        HeadRow{"chunked", "GET /a HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"two_hosts", "GET /a HTTP/1.1\r\nhost: a\r\nHost: b\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"two_ranges", "GET /a HTTP/1.1\r\nrange: bytes=0-\r\nrange: bytes=1-\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"folded", "GET /a HTTP/1.1\r\nx: a\r\n b\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"no_colon", "GET /a HTTP/1.1\r\nnothing\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"space_in_target", "GET /a b HTTP/1.1\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"http2", "GET /a HTTP/2\r\n\r\n", Outcome::Invalid, true},
        HeadRow{"control_in_value", QByteArray("GET /a HTTP/1.1\r\nx: a\x01z\r\n\r\n"), Outcome::Invalid, true},
        HeadRow{"high_byte_target", "GET /\xd0\xb0 HTTP/1.1\r\n\r\n", Outcome::Invalid, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelayRequestHead, NamesAreLowerCasedAndValuesTrimmed)
{
    const RelayRequestRead read = readRelayRequestHead("HEAD /t?q=1 HTTP/1.1\r\nRange:  bytes=0-9 \r\nORIGIN: x\r\n\r\n");
    ASSERT_EQ(read.outcome, Outcome::Complete);
    EXPECT_EQ(read.head.method, "HEAD");
    EXPECT_EQ(read.head.target, "/t?q=1");
    EXPECT_EQ(read.head.header("range"), QByteArray("bytes=0-9"));
    EXPECT_EQ(read.head.header("origin"), QByteArray("x"));
    EXPECT_FALSE(read.head.header("host").has_value());
}

} // namespace
} // namespace vesk::test
