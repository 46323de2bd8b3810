#include "core/media/relay/content_media_relay.h"

#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/media/relay/chunked_test_media.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"
#include "tests/support/task_probe.h"
#include "tests/support/wait_until.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

using namespace std::chrono_literals;

const QString kShortFolder = QStringLiteral("/api/content-media/shorts/0f8fad5b-d9cb-469f-a165-70867728950e/transcoded/");
const QString kMasterPath = kShortFolder + QStringLiteral("hls/master.m3u8");
const QString kVideoPath = QStringLiteral(
    "/api/content-media/posts/0f8fad5b-d9cb-469f-a165-70867728950e/media/7c9e6679-7425-40de-944b-e07fc1f90ae7/video/");
const QString kChatPath = QStringLiteral("/api/messages/attachments/3f2504e0-4f89-41d3-9a0c-0305e82c3301/blob/");
const QString kRelayGeneration = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString kRelaySource = QString(64, u'c');

const QByteArray kMasterText = "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000,RESOLUTION=640x360\nfeed_hd.m3u8\n";
const QByteArray kMediaText =
    "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\nsegment_00000.ts\n#EXTINF:2.0,\nsegment_00001.ts\n#EXT-X-ENDLIST\n";

QUrl at(const QString& pathAndQuery)
{
    return QUrl(QStringLiteral("https://api.vesk.test") + pathAndQuery);
}

class RelayApi final : public TolvaneApi {
public:
    static TolvaneApiOptions options()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 20'000'000;
        return options;
    }
    explicit RelayApi(Tag tag) : TolvaneApi(tag, options()) {}
    static std::shared_ptr<RelayApi> make() { return std::make_shared<RelayApi>(Tag()); }
};

// What a player got for one request: the head, the body, whether the
// relay cut the connection.
struct Reply {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
    bool complete = false; // the whole announced body arrived
    bool closed = false;
};

// A raw HTTP client on one connection, so a test controls every byte.
class RawClient {
public:
    explicit RawClient(quint16 port, QHostAddress address = QHostAddress::LocalHost)
    {
        m_socket.connectToHost(address, port);
        waitUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState || m_socket.error() >= 0; }, 10s);
    }
    [[nodiscard]] bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes) { m_socket.write(bytes); }
    void close() { m_socket.abort(); }
    // A paused player takes nothing more once 64 KiB wait unread, so the
    // relay's sends fill the socket and stall.
    void pauseReading(bool paused) { m_socket.setReadBufferSize(paused ? 65'536 : 0); }

    // The next reply (a HEAD's has no body); runs the loop up to 20 s.
    Reply read(bool head = false)
    {
        Reply reply;
        waitUntil([&] { return parse(reply, head) || m_socket.state() != QAbstractSocket::ConnectedState; }, 20s);
        parse(reply, head);
        reply.closed = m_socket.state() != QAbstractSocket::ConnectedState && !reply.complete;
        if (reply.complete) {
            m_buffer.remove(0, m_used);
        }
        return reply;
    }

private:
    bool parse(Reply& reply, bool head)
    {
        m_buffer += m_socket.readAll();
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        const QList<QByteArray> lines = m_buffer.first(end).split('\n');
        reply.status = lines.value(0).split(' ').value(1).toInt();
        reply.headers.clear();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            reply.headers.insert(lines[i].first(colon).toLower(), lines[i].sliced(colon + 1).trimmed());
        }
        const qint64 length = head ? 0 : reply.headers.value("content-length", "0").toLongLong();
        reply.body = m_buffer.sliced(end + 4).first(std::min<qsizetype>(m_buffer.size() - end - 4, length));
        reply.complete = reply.body.size() == length;
        m_used = end + 4 + reply.body.size();
        return reply.complete;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    qsizetype m_used = 0;
};

class RelayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!networkIsolated()) {
            GTEST_SKIP() << isolationSkipReason();
        }
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        api->setToken(QStringLiteral("token-a"));
    }

    void TearDown() override
    {
        for (const auto& relay : relays) {
            TaskProbe<void> closing(relay->close());
            closing.wait();
        }
        if (api) {
            api->close();
        }
    }

    std::shared_ptr<ContentMediaRelay> relayFor(const QString& upstream, bool chat = false,
                                                std::shared_ptr<const ChunkedChatMediaCodec> codec = nullptr)
    {
        ContentMediaLease::Options leaseOptions{[this] { return current; }, chat};
        leaseOptions.foregroundPlayback = [this] { return foreground; };
        auto lease = std::make_shared<ContentMediaLease>(
            ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock}, std::move(leaseOptions));
        ContentMediaRelay::Options options;
        options.lease = lease;
        options.upstream = at(upstream);
        options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
        options.codec = std::move(codec);
        options.timers = &timers;
        TaskProbe<std::shared_ptr<ContentMediaRelay>> starting(ContentMediaRelay::start(options));
        EXPECT_TRUE(starting.wait());
        EXPECT_FALSE(starting.failed()) << starting.errorText().toStdString();
        relays.push_back(starting.value());
        return relays.back();
    }

    // The relay URL's path and query, with the token.
    static QByteArray pathOf(const ContentMediaRelay& relay, const QString& rest = {})
    {
        const QUrl uri = relay.uri();
        QByteArray path = uri.path(QUrl::FullyEncoded).toLatin1();
        if (!rest.isNull()) {
            path = path.first(path.indexOf("/api/")) + rest.toLatin1();
        } else if (uri.hasQuery()) {
            path += '?' + uri.query(QUrl::FullyEncoded).toLatin1();
        }
        return path;
    }

    static QByteArray request(const ContentMediaRelay& relay, const QByteArray& target, const QByteArray& method = "GET",
                              const QByteArray& extra = {})
    {
        return method + ' ' + target + " HTTP/1.1\r\nhost: 127.0.0.1:" + QByteArray::number(relay.port()) + "\r\n" +
               extra + "\r\n";
    }

    Reply get(const ContentMediaRelay& relay, const QByteArray& raw, bool head = false)
    {
        RawClient client(relay.port());
        client.send(raw);
        return client.read(head);
    }

    FakeService service;
    std::shared_ptr<TolvaneApi> api = RelayApi::make();
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    bool current = true;
    bool foreground = true;
    std::vector<std::shared_ptr<ContentMediaRelay>> relays;
};

TEST_F(RelayTest, TheUrlIsLoopbackWithAFreshTokenAndStartRefusesOtherRoutes)
{
    const auto first = relayFor(kMasterPath);
    const auto second = relayFor(kMasterPath);
    const QUrl uri = first->uri();
    EXPECT_EQ(uri.scheme(), QStringLiteral("http"));
    EXPECT_EQ(uri.host(), QStringLiteral("127.0.0.1"));
    static const QRegularExpression form(QStringLiteral("^/[A-Za-z0-9_-]{43}/api/content-media/shorts/"));
    EXPECT_TRUE(form.match(uri.path()).hasMatch()) << uri.path().toStdString();
    EXPECT_NE(first->uri().path().section(u'/', 1, 1), second->uri().path().section(u'/', 1, 1));

    ContentMediaRelay::Options options;
    options.lease = std::make_shared<ContentMediaLease>(
        ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock},
        ContentMediaLease::Options{[] { return true; }, false});
    options.upstream = QUrl(QStringLiteral("https://evil.test/api/content-media/shorts/x/"));
    options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
    options.timers = &timers;
    TaskProbe<std::shared_ptr<ContentMediaRelay>> refused(ContentMediaRelay::start(options));
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.errorText(), QStringLiteral("Bad state: invalid_media_route"));
    options.lease->close();
}

TEST_F(RelayTest, FolderFormServesItsFolderAndNothingElse)
{
    service.on("GET", kMasterPath, ScriptedResponse::text(200, kMasterText, "application/vnd.apple.mpegurl"));
    service.on("GET", kShortFolder + QStringLiteral("hls/feed_hd.m3u8"), ScriptedResponse::text(200, kMediaText));
    service.on("GET", kShortFolder + QStringLiteral("hls/segment_00001.ts"), ScriptedResponse::text(200, "TS", "video/mp2t"));
    service.on("GET", kShortFolder + QStringLiteral("feed_hd.mp4"), ScriptedResponse::text(200, "MP4", "video/mp4"));
    service.setFallback(ScriptedResponse::text(500, "unexpected"));
    const auto relay = relayFor(kMasterPath);
    const QByteArray port = QByteArray::number(relay->port());
    const QByteArray token = relay->uri().path().section(u'/', 1, 1).toLatin1();
    const QByteArray base = '/' + token + kShortFolder.toLatin1();

    struct Row {
        const char* name;
        QByteArray raw;
        int status;
        QByteArray body;
    };
    const auto plain = [&](const QByteArray& target, const QByteArray& extra = {}) {
        return "GET " + target + " HTTP/1.1\r\nhost: 127.0.0.1:" + port + "\r\n" + extra + "\r\n";
    };
    const QList<Row> rows{
        {"master", plain(base + "hls/master.m3u8"), 200, kMasterText},
        {"sibling playlist", plain(base + "hls/feed_hd.m3u8"), 200, kMediaText},
        {"segment", plain(base + "hls/segment_00001.ts"), 200, "TS"},
        {"parent mp4", plain(base + "feed_hd.mp4"), 200, "MP4"},
        {"short segment", plain(base + "hls/segment_1.ts"), 404, ""},
        {"mp4 in hls", plain(base + "hls/feed_hd.mp4"), 404, ""},
        {"dot segments", plain(base + "hls/../hls/segment_00001.ts"), 404, ""},
        {"query", plain(base + "hls/master.m3u8?x=1"), 404, ""},
        {"wrong token", plain("/AAAA" + token.sliced(4) + kShortFolder.toLatin1() + "hls/master.m3u8"), 404, ""},
        {"no token", plain(kMasterPath.toLatin1()), 404, ""},
        {"other host", "GET " + base + "hls/master.m3u8 HTTP/1.1\r\nhost: localhost:" + port + "\r\n\r\n", 404, ""},
        {"other port", "GET " + base + "hls/master.m3u8 HTTP/1.1\r\nhost: 127.0.0.1:1\r\n\r\n", 404, ""},
        {"no host", "GET " + base + "hls/master.m3u8 HTTP/1.1\r\n\r\n", 404, ""},
        {"origin", plain(base + "hls/master.m3u8", "origin: http://127.0.0.1\r\n"), 404, ""},
        {"percent", plain(base + "hls/%6Daster.m3u8"), 404, ""},
        {"post", "POST " + base + "hls/master.m3u8 HTTP/1.1\r\nhost: 127.0.0.1:" + port + "\r\n\r\n", 405, ""},
        {"bad range", plain(base + "hls/segment_00001.ts", "range: bytes=x\r\n"), 416, ""},
    };
    for (const Row& row : rows) {
        const Reply reply = get(*relay, row.raw);
        EXPECT_EQ(reply.status, row.status) << row.name;
        EXPECT_EQ(reply.body, row.body) << row.name;
    }
    for (const RecordedRequest& seen : service.requests()) {
        EXPECT_EQ(seen.header("authorization"), "Token token-a");
    }
    EXPECT_EQ(service.requests().size(), 4) << "nothing but the four allowed files reached the service";

    service.on("HEAD", kShortFolder + QStringLiteral("hls/segment_00001.ts"), ScriptedResponse::text(200, "TS", "video/mp2t"));
    RawClient headClient(relay->port());
    headClient.send("HEAD " + base + "hls/segment_00001.ts HTTP/1.1\r\nhost: 127.0.0.1:" + port + "\r\n\r\n");
    const Reply head = headClient.read(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length"), "2");
    EXPECT_TRUE(head.body.isEmpty());
    // The same connection answers the next request: no body was sent.
    headClient.send(plain(base + "hls/segment_00001.ts"));
    EXPECT_EQ(headClient.read().body, "TS");

    current = false;
    EXPECT_EQ(get(*relay, plain(base + "hls/master.m3u8")).status, 404) << "after an account switch";
}

TEST_F(RelayTest, QueryFormKeepsGenerationAndSourceAndChangesOnlyTheRendition)
{
    service.setFallback(ScriptedResponse::text(200, kMediaText, "application/vnd.apple.mpegurl"));
    const QString query = QStringLiteral("?rendition=master&generation=") + kRelayGeneration + QStringLiteral("&source=") + kRelaySource;
    const auto relay = relayFor(kVideoPath + query);
    EXPECT_TRUE(relay->uri().path().endsWith(kVideoPath + QStringLiteral("stream.m3u8")));
    const QByteArray path = relay->uri().path(QUrl::FullyEncoded).toLatin1();

    EXPECT_EQ(get(*relay, request(*relay, pathOf(*relay))).status, 200);
    const Reply switched =
        get(*relay, request(*relay, path + "?rendition=hls_feed_hd&generation=" + kRelayGeneration.toLatin1()));
    EXPECT_EQ(switched.status, 200);
    ASSERT_EQ(service.requests().size(), 2);
    const RecordedRequest& upstream = service.requests().last();
    EXPECT_EQ(upstream.path, kVideoPath);
    EXPECT_EQ(upstream.query.queryItemValue(QStringLiteral("rendition")), QStringLiteral("hls_feed_hd"));
    EXPECT_EQ(upstream.query.queryItemValue(QStringLiteral("generation")), kRelayGeneration);
    EXPECT_EQ(upstream.query.queryItemValue(QStringLiteral("source")), kRelaySource);

    for (const QByteArray& refused :
         {QByteArray("?rendition=hls_feed_hd&generation=ffffffffffffffffffffffffffffffff"),
          "?rendition=source_copy&generation=" + kRelayGeneration.toLatin1(), QByteArray("?rendition=hls_feed_hd"),
          "?rendition=hls_feed_hd&generation=" + kRelayGeneration.toLatin1() + "&source=" + QByteArray(64, 'd'),
          "?rendition=hls_feed_hd&rendition=master&generation=" + kRelayGeneration.toLatin1()}) {
        EXPECT_EQ(get(*relay, request(*relay, path + refused)).status, 404) << refused.constData();
    }
    EXPECT_EQ(service.requests().size(), 2);
}

TEST_F(RelayTest, APlaylistThatFailsItsCheckDropsTheConnection)
{
    const QList<QByteArray> playlists{
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1,CODECS=\"avc1.64001f\"\nfeed_hd.m3u8\n",
        "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"https://x.test/k\"\n",
        "#EXTM3U\n#EXT-X-PROGRAM-DATE-TIME:2026-01-01T00:00:00Z\n",
        "#EXTM3U\nhttps://cdn.test/segment_00000.ts\n",
        QByteArray("#EXTM3U\n") + QByteArray(262'144, '#'),
    };
    for (const QByteArray& playlist : playlists) {
        service.enqueue("GET", kMasterPath, ScriptedResponse::text(200, playlist));
    }
    const auto relay = relayFor(kMasterPath);
    for (const QByteArray& playlist : playlists) {
        const Reply reply = get(*relay, request(*relay, pathOf(*relay)));
        EXPECT_EQ(reply.status, 0) << playlist.left(60).constData();
        EXPECT_TRUE(reply.closed);
    }
    EXPECT_EQ(relay->activeReads(), 0);
}

TEST_F(RelayTest, UpstreamStatusesPassOrBecomeBadGatewayAndBrokenBodiesDrop)
{
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    for (int status : {401, 403, 404, 410, 416, 500}) {
        service.enqueue("GET", segment, ScriptedResponse::text(status, "no"));
    }
    const auto relay = relayFor(kMasterPath);
    const QByteArray target = pathOf(*relay, segment);
    for (int status : {401, 403, 404, 410, 416, 502}) {
        const Reply reply = get(*relay, request(*relay, target));
        EXPECT_EQ(reply.status, status);
        EXPECT_TRUE(reply.body.isEmpty());
    }

    const QByteArray body(300'000, 'v');
    ScriptedResponse unannounced = ScriptedResponse::text(200, body, "video/mp2t");
    unannounced.chunked = true;
    service.enqueue("GET", segment, unannounced);
    service.enqueue("GET", segment, ScriptedResponse::wrongLength(body.first(1000), 2000));
    for (const char* name : {"absent length", "short body"}) {
        const Reply reply = get(*relay, request(*relay, target));
        EXPECT_FALSE(reply.complete) << name;
        EXPECT_TRUE(reply.closed) << name;
    }

    ScriptedResponse ranged = ScriptedResponse::text(206, body.sliced(10, 90), "video/mp2t");
    ranged.headers.set("content-range", "bytes 10-99/300000");
    service.enqueue("GET", segment, ranged);
    const Reply partial = get(*relay, request(*relay, target, "GET", "range: bytes=10-99\r\n"));
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.headers.value("content-range"), "bytes 10-99/300000");
    EXPECT_EQ(partial.headers.value("cache-control"), "no-store, private");
    EXPECT_EQ(partial.body, body.sliced(10, 90));
    EXPECT_EQ(service.requests().last().header("range"), "bytes=10-99");
}

TEST_F(RelayTest, AdmissionQueuesBehindTheLimitAndRefusesBeyondIt)
{
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "TS", "video/mp2t")));
    const auto relay = relayFor(kMasterPath);
    const QByteArray raw = request(*relay, pathOf(*relay, segment));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 4 + 8; ++i) {
        clients.push_back(std::make_unique<RawClient>(relay->port()));
        clients.back()->send(raw);
        ASSERT_TRUE(waitUntil([&] { return relay->activeReads() + relay->waitingReads() == i + 1; }, 10s)) << i;
    }
    EXPECT_EQ(relay->activeReads(), 4);
    EXPECT_EQ(relay->waitingReads(), 8);
    RawClient refused(relay->port());
    refused.send(raw);
    EXPECT_EQ(refused.read().status, 503);

    // A waiting player that leaves is refused when the pump reaches it.
    clients[4]->close();
    waitUntil([] { return false; }, 500ms);
    ASSERT_TRUE(service.waitForHeld(4));
    service.releaseHeld();
    EXPECT_EQ(clients[0]->read().body, "TS");
    ASSERT_TRUE(waitUntil([&] { return relay->waitingReads() == 3 && relay->activeReads() == 4; }, 10s));
    ASSERT_TRUE(service.waitForHeld(4));
    EXPECT_EQ(service.requests().size(), 8) << "the player that left was never sent upstream";

    // Eight seconds of waiting are enough.
    clock.advance(8'000'000);
    for (int i = 9; i < 12; ++i) {
        EXPECT_EQ(clients[size_t(i)]->read().status, 503) << i;
    }
    service.releaseHeld();
}

TEST_F(RelayTest, WithoutForegroundPlaybackTheThirdRequestWaits)
{
    foreground = false;
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "TS", "video/mp2t")));
    const auto relay = relayFor(kMasterPath);
    const QByteArray raw = request(*relay, pathOf(*relay, kShortFolder + QStringLiteral("hls/segment_00001.ts")));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(relay->port()));
        clients.back()->send(raw);
        ASSERT_TRUE(waitUntil([&] { return relay->activeReads() + relay->waitingReads() == i + 1; }, 10s));
    }
    EXPECT_EQ(relay->activeReads(), 2);
    EXPECT_EQ(relay->waitingReads(), 1);
    ASSERT_TRUE(service.waitForHeld(2));
    service.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return relay->waitingReads() == 0; }, 10s));
    ASSERT_TRUE(service.waitForHeld(1));
    service.releaseHeld();
    for (auto& client : clients) {
        EXPECT_EQ(client->read().body, "TS");
    }
}

TEST_F(RelayTest, APlayerLeavingCancelsTheUpstreamRead)
{
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    service.on("GET", segment, ScriptedResponse::dripped(QByteArray(4'000'000, 's'), 16'384, 20ms));
    const auto relay = relayFor(kMasterPath);
    {
        RawClient client(relay->port());
        client.send(request(*relay, pathOf(*relay, segment)));
        ASSERT_TRUE(service.waitForRequests(1));
        client.close();
    }
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    EXPECT_TRUE(waitUntil([&] { return relay->activeReads() == 0; }, 20s));
}

// The upstream body is read on a thread of its own: it still reaches the
// player byte for byte, and a player that leaves while that thread is
// reading still cancels the read.
TEST_F(RelayTest, ALongBodyReachesThePlayerWholeAndLeavingMidReadCancelsIt)
{
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    QByteArray body(12'000'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) {
        body[i] = char((i * 131 + i / 4093) & 0xff);
    }
    service.on("GET", segment, ScriptedResponse::text(200, body, "video/mp2t"));
    struct Case {
        const char* name;
        bool leave;
    };
    const Case cases[] = {{"left mid-read", true}, {"read to the end", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto relay = relayFor(kMasterPath);
        RawClient client(relay->port());
        client.send(request(*relay, pathOf(*relay, segment)));
        if (c.leave) {
            ASSERT_TRUE(waitUntil([&] { return relay->activeReads() == 1 && service.requests().size() == 1; }, 20s));
            client.close();
            EXPECT_TRUE(service.waitForConnectionsClosed(1)) << "the upstream read was cancelled";
        } else {
            const Reply reply = client.read();
            EXPECT_EQ(reply.status, 200);
            EXPECT_TRUE(reply.complete);
            EXPECT_EQ(reply.body.size(), body.size());
            EXPECT_TRUE(reply.body == body);
        }
        EXPECT_TRUE(waitUntil([&] { return relay->activeReads() == 0; }, 20s));
    }
}

TEST_F(RelayTest, AnAccountSwitchMidBodyDropsTheConnection)
{
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    service.on("GET", segment, ScriptedResponse::dripped(QByteArray(2'000'000, 's'), 16'384, 20ms));
    const auto relay = relayFor(kMasterPath);
    RawClient client(relay->port());
    client.send(request(*relay, pathOf(*relay, segment)));
    ASSERT_TRUE(waitUntil([&] { return relay->activeReads() == 1 && service.requests().size() == 1; }, 20s));
    waitUntil([] { return false; }, 200ms);
    current = false;
    const Reply reply = client.read();
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.complete);
    EXPECT_TRUE(reply.closed);
    EXPECT_TRUE(waitUntil([&] { return relay->activeReads() == 0; }, 20s));
}

// A player that stops reading leaves a send waiting for room in its socket:
// closing the relay, or the player leaving, still ends it at once.
TEST_F(RelayTest, AStalledSendEndsWhenTheRelayClosesOrThePlayerLeaves)
{
    struct Case {
        const char* name;
        bool closeRelay;
    };
    const Case cases[] = {{"relay closed", true}, {"player left", false}};
    const QString segment = kShortFolder + QStringLiteral("hls/segment_00001.ts");
    const QByteArray body(16'000'000, 's');
    service.on("GET", segment, ScriptedResponse::text(200, body, "video/mp2t"));
    int upstreams = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto relay = relayFor(kMasterPath);
        RawClient client(relay->port());
        client.pauseReading(true);
        client.send(request(*relay, pathOf(*relay, segment)));
        ++upstreams;
        ASSERT_TRUE(waitUntil([&] { return relay->activeReads() == 1 && int(service.requests().size()) == upstreams; },
                              20s));
        // Long enough for the loopback buffers to fill up.
        waitUntil([] { return false; }, 500ms);
        ASSERT_EQ(relay->activeReads(), 1) << "the paused player holds its read";
        if (c.closeRelay) {
            TaskProbe<void> closing(relay->close());
            ASSERT_TRUE(closing.wait());
            client.pauseReading(false);
            const Reply reply = client.read();
            EXPECT_EQ(reply.status, 200);
            EXPECT_FALSE(reply.complete);
            EXPECT_TRUE(reply.closed);
        } else {
            client.close();
        }
        EXPECT_TRUE(waitUntil([&] { return relay->activeReads() == 0; }, 20s));
        EXPECT_TRUE(service.waitForConnectionsClosed(upstreams)) << "the upstream read was cancelled";
    }
}

TEST_F(RelayTest, ClosingRefusesTheWaitingReadsAndTellsItsOwnerOnce)
{
    service.setFallback(ScriptedResponse::held(ScriptedResponse::text(200, "TS", "video/mp2t")));
    int closedCalls = 0;
    ContentMediaLease::Options leaseOptions{[this] { return current; }, false};
    leaseOptions.foregroundPlayback = [] { return false; };
    auto lease = std::make_shared<ContentMediaLease>(ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock},
                                                     std::move(leaseOptions));
    ContentMediaRelay::Options options;
    options.lease = lease;
    options.upstream = at(kMasterPath);
    options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
    options.timers = &timers;
    options.onClosed = [&closedCalls] { ++closedCalls; };
    TaskProbe<std::shared_ptr<ContentMediaRelay>> starting(ContentMediaRelay::start(options));
    ASSERT_TRUE(starting.wait());
    const auto relay = starting.value();
    const QByteArray raw = request(*relay, pathOf(*relay, kShortFolder + QStringLiteral("hls/segment_00001.ts")));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawClient>(relay->port()));
        clients.back()->send(raw);
        ASSERT_TRUE(waitUntil([&] { return relay->activeReads() + relay->waitingReads() == i + 1; }, 10s));
    }
    TaskProbe<void> closing(relay->close());
    ASSERT_TRUE(closing.wait());
    TaskProbe<void> again(relay->close());
    ASSERT_TRUE(again.wait());
    EXPECT_EQ(closedCalls, 1);
    EXPECT_TRUE(lease->isClosed());
    EXPECT_EQ(relay->waitingReads(), 0);
    for (auto& client : clients) {
        const Reply reply = client->read();
        EXPECT_TRUE(reply.status == 503 || reply.closed) << reply.status;
    }
    EXPECT_TRUE(waitUntil([&] { return relay->activeReads() == 0; }, 20s));
}

TEST_F(RelayTest, StartRefusesALeaseThatIsNotCurrent)
{
    current = false;
    ContentMediaRelay::Options options;
    options.lease = std::make_shared<ContentMediaLease>(ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock},
                                                        ContentMediaLease::Options{[this] { return current; }, false});
    options.upstream = at(kMasterPath);
    options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
    options.timers = &timers;
    TaskProbe<std::shared_ptr<ContentMediaRelay>> refused(ContentMediaRelay::start(options));
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.errorText(), QStringLiteral("Bad state: invalid_media_route"));
    options.lease->close();
}

TEST_F(RelayTest, OnlyLoopbackListensAndCloseStopsListening)
{
    const auto relay = relayFor(kMasterPath);
    RawClient other(relay->port(), QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_FALSE(other.connected());
    TaskProbe<void> closing(relay->close());
    ASSERT_TRUE(closing.wait());
    EXPECT_TRUE(relay->isClosed());
    RawClient after(relay->port());
    EXPECT_FALSE(after.connected());
}

TEST_F(RelayTest, OversizedOrBodyCarryingRequestsCloseTheConnection)
{
    const auto relay = relayFor(kMasterPath);
    const QByteArray target = pathOf(*relay);
    QByteArray manyLines;
    for (int i = 0; i < 101; ++i) {
        manyLines += "x-line-" + QByteArray::number(i) + ": 1\r\n";
    }
    for (const QByteArray& raw :
         {request(*relay, target, "GET", "x-big: " + QByteArray(16'400, 'a') + "\r\n"), request(*relay, target, "GET", manyLines),
          request(*relay, target, "GET", "content-length: 5\r\n"),
          request(*relay, target, "GET", "transfer-encoding: chunked\r\n"),
          request(*relay, target, "GET", "host: 127.0.0.1:1\r\n"), QByteArray("GET / HTTP/1.1 junk\r\n\r\n")}) {
        const Reply reply = get(*relay, raw);
        EXPECT_EQ(reply.status, 0) << raw.left(60).constData();
        EXPECT_TRUE(reply.closed);
    }
    EXPECT_TRUE(service.requests().isEmpty());
}

// --- Encrypted chat video -------------------------------------------------

constexpr qint64 kChatChunk = 65'536;

class ChatRelayTest : public RelayTest {
protected:
    void SetUp() override
    {
        RelayTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        service.on("GET", kChatPath, [this](const RecordedRequest& seen) { return ranged(seen); });
    }

    // Serves byte ranges of the stored file as a plain file server does.
    ScriptedResponse ranged(const RecordedRequest& seen) const
    {
        static const QRegularExpression form(QStringLiteral("^bytes=([0-9]+)-([0-9]+)$"));
        const QRegularExpressionMatch match = form.match(QString::fromLatin1(seen.header("range")));
        if (!match.hasMatch()) {
            return ScriptedResponse::text(200, stored, "application/octet-stream");
        }
        const qint64 first = match.captured(1).toLongLong();
        const qint64 last = std::min<qint64>(match.captured(2).toLongLong(), stored.size() - 1);
        ScriptedResponse reply = ScriptedResponse::text(206, stored.sliced(first, last - first + 1), "application/octet-stream");
        reply.headers.set("content-range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' +
                                               QByteArray::number(stored.size()));
        return reply;
    }

    std::shared_ptr<ContentMediaRelay> chatRelay()
    {
        auto codec = std::make_shared<ChunkedChatMediaCodec>(plain.size(), kChatChunk, QStringLiteral("video/mp4"),
                                                             chunkedTestDecryptor());
        return relayFor(kChatPath, true, std::move(codec));
    }

    QByteArray plain = patternBytes(300'001);
    QByteArray stored = encryptChunked(plain, kChatChunk);
};

TEST_F(ChatRelayTest, ServesThePlaintextWithRangesOverThePlaintextSize)
{
    const auto relay = chatRelay();
    const QByteArray target = pathOf(*relay);
    const Reply whole = get(*relay, request(*relay, target));
    EXPECT_EQ(whole.status, 200);
    EXPECT_TRUE(whole.body == plain);
    EXPECT_FALSE(whole.headers.contains("content-range"));

    const Reply open = get(*relay, request(*relay, target, "GET", "range: bytes=0-\r\n"));
    EXPECT_EQ(open.status, 206);
    EXPECT_EQ(open.headers.value("content-range"), "bytes 0-300000/300001");
    EXPECT_TRUE(open.body == plain);

    const Reply middle = get(*relay, request(*relay, target, "GET", "range: bytes=65535-131072\r\n"));
    EXPECT_EQ(middle.status, 206);
    EXPECT_TRUE(middle.body == plain.sliced(65'535, 65'538));
    EXPECT_EQ(service.requests().last().header("range"), "bytes=8-196675");

    for (const QByteArray& range : {QByteArray("bytes=-0"), QByteArray("bytes=300001-"), QByteArray("bytes=400000-5")}) {
        EXPECT_EQ(get(*relay, request(*relay, target, "GET", "range: " + range + "\r\n")).status, 416) << range.constData();
    }
    const Reply head = get(*relay, request(*relay, target, "HEAD"), true);
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.headers.value("content-length"), "300001");
    EXPECT_EQ(head.headers.value("content-type"), "video/mp4");
}

TEST_F(ChatRelayTest, ATamperedFrameDropsTheConnection)
{
    stored[8 + 2 * (kChatChunk + 20) + 50] ^= 1;
    const auto relay = chatRelay();
    const Reply reply = get(*relay, request(*relay, pathOf(*relay)));
    EXPECT_EQ(reply.status, 200);
    EXPECT_FALSE(reply.complete);
    EXPECT_TRUE(reply.closed);
    EXPECT_LT(reply.body.size(), plain.size());
}

TEST_F(ChatRelayTest, SeededBlocksServeTheFirstReadsWithoutARequest)
{
    const auto relay = chatRelay();
    relay->retainValidatedMetadata(0, plain.first(1000));
    relay->retainValidatedMetadata(500, plain.sliced(500, 1500));
    relay->retainValidatedMetadata(0, QByteArray(10, 'x')); // the first block of an offset stays
    relay->retainValidatedMetadata(300'000, plain.sliced(300'000, 2)); // past the end: refused
    const Reply first = get(*relay, request(*relay, pathOf(*relay), "GET", "range: bytes=0-1999\r\n"));
    EXPECT_EQ(first.status, 206);
    EXPECT_TRUE(first.body == plain.first(2000));
    EXPECT_TRUE(service.requests().isEmpty());

    const Reply beyond = get(*relay, request(*relay, pathOf(*relay), "GET", "range: bytes=100-2100\r\n"));
    EXPECT_TRUE(beyond.body == plain.sliced(100, 2001));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests().last().header("range"), "bytes=8-65563");
}

TEST_F(ChatRelayTest, ReadRangeAndSizeFollowTheirLimits)
{
    plain = patternBytes(9'000'000);
    stored = encryptChunked(plain, kChatChunk);
    const auto relay = chatRelay();
    TaskProbe<qint64> size(relay->size());
    ASSERT_TRUE(size.wait());
    EXPECT_EQ(size.value(), 9'000'000);

    TaskProbe<QByteArray> allowed(relay->readRange(1, 8'388'608));
    ASSERT_TRUE(allowed.wait());
    ASSERT_FALSE(allowed.failed()) << allowed.errorText().toStdString();
    EXPECT_TRUE(allowed.value() == plain.sliced(1, 8'388'608));
    TaskProbe<QByteArray> refused(relay->readRange(0, 8'388'609));
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(refused.errorText(), QStringLiteral("Bad state: invalid_media_read"));
}

TEST_F(RelayTest, SizeTakesAHeadsLengthWithinTheContentLimit)
{
    service.enqueue("HEAD", kMasterPath, ScriptedResponse::text(200, QByteArray(1234, 'a')));
    service.enqueue("HEAD", kMasterPath, ScriptedResponse::text(404, ""));
    const auto relay = relayFor(kMasterPath);
    TaskProbe<qint64> sized(relay->size());
    ASSERT_TRUE(sized.wait());
    EXPECT_EQ(sized.value(), 1234);
    TaskProbe<qint64> missing(relay->size());
    ASSERT_TRUE(missing.wait());
    EXPECT_EQ(missing.errorText(), QStringLiteral("Bad state: invalid_media_size"));
}

// ffprobe reads an ffmpeg MP4 through the relay as it reads the plaintext file,
// seeking with ranges across the chunked frames.
TEST_F(ChatRelayTest, FfprobeOfTheRelayEqualsFfprobeOfThePlaintext)
{
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("chat.mp4"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                  QStringLiteral("-i"), QStringLiteral("testsrc2=size=320x180:rate=25"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"), QStringLiteral("-t"),
                  QStringLiteral("3"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-c:a"), QStringLiteral("aac"), source});
    ASSERT_TRUE(waitUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, 120s));
    ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    plain = file.readAll();
    stored = encryptChunked(plain, kChatChunk);
    const auto relay = chatRelay();

    const auto probe = [](const QString& input) {
        QProcess ffprobe;
        ffprobe.start(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                       QStringLiteral("-show_entries"),
                       QStringLiteral("stream=codec_name,nb_read_frames,width,height:format=duration"),
                       QStringLiteral("-of"), QStringLiteral("compact"), input});
        EXPECT_TRUE(waitUntil([&] { return ffprobe.state() == QProcess::NotRunning; }, 120s));
        EXPECT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().constData();
        return ffprobe.readAllStandardOutput();
    };
    const QByteArray direct = probe(source);
    ASSERT_FALSE(direct.isEmpty());
    EXPECT_EQ(probe(relay->uri().toString(QUrl::FullyEncoded)), direct);
    EXPECT_GE(service.requests().size(), 1);
}

// A real HTTP client: curl downloads the chat video through the relay.
TEST_F(ChatRelayTest, CurlDownloadsThePlaintextByteForByte)
{
    const auto relay = chatRelay();
    QTemporaryDir folder;
    const QString out = folder.filePath(QStringLiteral("video.mp4"));
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"), out,
                                         relay->uri().toString(QUrl::FullyEncoded)});
    ASSERT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, 60s));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().constData();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == plain);
}

} // namespace
} // namespace vesk::test
