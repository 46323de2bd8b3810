#include "core/media/relay/content_media_relay.h"

#include "core/api/media/content_media_response.h"
#include "core/api/media/first_party_chat_attachment.h"
#include "core/media/content_media_routes.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/relay/content_media_playlist.h"
#include "core/media/relay/relay_body_writer.h"
#include "core/media/relay/relay_request_head.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"
#include "core/util/secure_bytes.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <algorithm>
#include <deque>
#include <map>

namespace vesk {

namespace {

struct Waiter {
    OneShot<bool> result;
    std::function<bool()> wanted;
};

// One player connection; its requests are answered in order, one at a time.
struct Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool busy = false;
    std::function<void()> cancelUpstream;
    // Sends plain bodies from a thread of its own; opened with the first.
    std::unique_ptr<RelayBodyLane> lane;

    [[nodiscard]] bool dropped() const
    {
        return !socket || socket->state() != QAbstractSocket::ConnectedState || (lane && lane->isStopped());
    }
    void stopLane()
    {
        if (lane) {
            lane->stop();
        }
    }
    // No further bytes: the player sees the transfer cut.
    void drop()
    {
        stopLane();
        if (socket) {
            socket->abort();
        }
    }
};

using Header = QPair<QByteArray, QByteArray>;
using Headers = QList<Header>;

const QRegularExpression& playerRangePattern()
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("bytes=(?:[0-9]+-[0-9]*|-[0-9]+)")));
    return pattern;
}

const QRegularExpression& renditionPattern()
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("master|(?:hls_)?(?:mobile_low|mobile_480|mobile_sd|feed_hd)")));
    return pattern;
}

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 416: return "Range Not Satisfiable";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QByteArray headBytes(int status, const Headers& headers, bool keepAlive)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        out += name + ": " + value + "\r\n";
    }
    out += keepAlive ? "connection: keep-alive\r\n\r\n" : "connection: close\r\n\r\n";
    return out;
}

QString queryValue(const QUrl& uri, const QString& key)
{
    return QUrlQuery(uri).queryItemValue(key, QUrl::FullyDecoded);
}

bool hasQueryItem(const QUrl& uri, const QString& key)
{
    return QUrlQuery(uri).hasQueryItem(key);
}

// What a request may leave in its socket's buffer before it reads on: one
// chunk's worth, so a slow player holds the upstream back without a round
// trip per small chunk.
constexpr qint64 kWriteWindow = 262'144;

// Resumes once at most `pending` written bytes wait in the socket's buffer
// (true), or the socket went (false).
QCoro::Task<bool> drained(QPointer<QTcpSocket> socket, qint64 pending = 0)
{
    if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
        co_return false;
    }
    if (socket->bytesToWrite() <= pending) {
        co_return true;
    }
    OneShot<bool> done;
    QTcpSocket* raw = socket.data();
    const QMetaObject::Connection written =
        QObject::connect(raw, &QTcpSocket::bytesWritten, raw, [raw, done, pending]() mutable {
        if (raw->bytesToWrite() <= pending) {
            done.complete(true);
        }
    });
    const QMetaObject::Connection gone =
        QObject::connect(raw, &QAbstractSocket::stateChanged, raw, [done](QAbstractSocket::SocketState state) mutable {
            if (state != QAbstractSocket::ConnectedState) {
                done.complete(false);
            }
        });
    const QMetaObject::Connection destroyed =
        QObject::connect(raw, &QObject::destroyed, [done]() mutable { done.complete(false); });
    QCoro::Task<bool> waiting = done.wait();
    const bool ok = co_await std::move(waiting);
    QObject::disconnect(written);
    QObject::disconnect(gone);
    QObject::disconnect(destroyed);
    co_return ok && socket && socket->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<void> detached(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // Every failure of a request has already dropped its connection.
    }
}

} // namespace

struct ContentMediaRelay::State : std::enable_shared_from_this<ContentMediaRelay::State> {
    Options options;
    QByteArray token;
    std::unique_ptr<QTcpServer> server;
    quint16 port = 0;
    bool closed = false;
    int activeReads = 0;
    std::deque<std::shared_ptr<Waiter>> waiting;
    TimerHandle pumpTimer;
    std::map<qint64, SecureBytes> blocks;
    qint64 metadataBytes = 0;
    bool queryPlaylist = false;
    QString upstreamPath;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // The last holder may be a request resumed inside one of the server's
    // sockets' signals: the server and its sockets go on the next turn.
    ~State()
    {
        if (server) {
            server.release()->deleteLater();
        }
    }

    [[nodiscard]] bool live() const { return !closed && options.lease->isCurrent(); }
    [[nodiscard]] int limit() const
    {
        return options.lease->isForegroundPlayback() ? kForegroundReads : kBackgroundReads;
    }

    void pump()
    {
        while (!waiting.empty() && activeReads < limit()) {
            const std::shared_ptr<Waiter> next = waiting.front();
            waiting.pop_front();
            if (next->result.isCompleted()) {
                continue;
            }
            if (live() && next->wanted()) {
                ++activeReads;
                next->result.complete(true);
            } else {
                next->result.complete(false);
            }
        }
        stopPumpWhenIdle();
    }

    void stopPumpWhenIdle()
    {
        if (waiting.empty()) {
            pumpTimer.cancel();
        }
    }

    void schedulePump()
    {
        if (pumpTimer.isPending() || closed) {
            return;
        }
        std::weak_ptr<State> weak = weak_from_this();
        pumpTimer = options.timers->schedule(kPumpMicros, [weak] {
            if (const auto self = weak.lock()) {
                self->pump();
                if (!self->waiting.empty()) {
                    self->schedulePump();
                }
            }
        });
    }

    void giveBack()
    {
        --activeReads;
        pump();
    }

    void closeNow()
    {
        if (closed) {
            return;
        }
        closed = true;
        pumpTimer.cancel();
        std::deque<std::shared_ptr<Waiter>> refused = std::move(waiting);
        waiting.clear();
        for (const std::shared_ptr<Waiter>& waiter : refused) {
            waiter->result.complete(false);
        }
        options.lease->close();
        for (auto& [offset, block] : blocks) {
            block.wipe();
        }
        blocks.clear();
        metadataBytes = 0;
        if (options.onClosed) {
            std::function<void()> onClosed = std::move(options.onClosed);
            onClosed();
        }
        if (server) {
            server->close();
            const QList<QTcpSocket*> sockets = server->findChildren<QTcpSocket*>();
            for (QTcpSocket* socket : sockets) {
                socket->abort();
            }
        }
    }

    [[nodiscard]] std::optional<QUrl> targetOf(const RelayRequestHead& request) const;
    [[nodiscard]] SecureBytes cachedPrefix(MediaByteRange range) const;
};

namespace {

using StatePtr = std::shared_ptr<ContentMediaRelay::State>;
using ConnectionPtr = std::shared_ptr<Connection>;

QCoro::Task<bool> admit(StatePtr state, std::function<bool()> wanted)
{
    if (!state->live() || !wanted()) {
        co_return false;
    }
    if (state->activeReads < state->limit()) {
        ++state->activeReads;
        co_return true;
    }
    if (int(state->waiting.size()) >= ContentMediaRelay::kMaxWaiting) {
        co_return false;
    }
    auto waiter = std::make_shared<Waiter>();
    waiter->wanted = std::move(wanted);
    state->waiting.push_back(waiter);
    state->schedulePump();
    TimerHandle deadline = state->options.timers->schedule(ContentMediaRelay::kAdmissionWaitMicros,
                                                           [result = waiter->result]() mutable { result.complete(false); });
    QCoro::Task<bool> waiting = waiter->result.wait();
    const bool admitted = co_await std::move(waiting);
    deadline.cancel();
    const auto at = std::find(state->waiting.begin(), state->waiting.end(), waiter);
    if (at != state->waiting.end()) {
        state->waiting.erase(at);
    }
    state->stopPumpWhenIdle();
    co_return admitted;
}

// What one admitted request holds until it ends, whatever the outcome.
struct Exchange {
    ContentMediaLease::Response response;
    SecureBytes prefix;
};

bool writeAll(const ConnectionPtr& connection, QByteArrayView bytes)
{
    if (connection->dropped()) {
        return false;
    }
    return connection->socket->write(bytes.data(), bytes.size()) == bytes.size();
}

// Public bytes go by reference: the socket keeps the array itself in its
// buffer instead of copying it.
bool writeAll(const ConnectionPtr& connection, const QByteArray& bytes)
{
    if (connection->dropped()) {
        return false;
    }
    return connection->socket->write(bytes) == bytes.size();
}

void replyEmpty(const ConnectionPtr& connection, int status, bool keepAlive)
{
    writeAll(connection, headBytes(status, {{"content-length", "0"}}, keepAlive));
}

QCoro::Task<void> flushedTo(ConnectionPtr connection, bool written, qint64 pending)
{
    if (!written) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
    QCoro::Task<bool> flushing = drained(connection->socket, pending);
    if (!(co_await std::move(flushing))) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
}

QCoro::Task<void> writeFlushed(const ConnectionPtr& connection, QByteArrayView bytes, qint64 pending = 0)
{
    return flushedTo(connection, writeAll(connection, bytes), pending);
}

QCoro::Task<void> writeFlushed(const ConnectionPtr& connection, const QByteArray& bytes, qint64 pending = 0)
{
    return flushedTo(connection, writeAll(connection, bytes), pending);
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The connection's lane, opened on first use; null when the socket cannot
// be shared with a thread (the body then goes through the event loop).
RelayBodyLane* laneFor(const ConnectionPtr& connection)
{
    if (!connection->lane && !connection->dropped()) {
        connection->lane = RelayBodyLane::open(connection->socket->socketDescriptor(), connection->socket.data());
    }
    return connection->lane.get();
}

void postBatch(const ConnectionPtr& connection, QList<QByteArray> pieces)
{
    connection->lane->post(std::move(pieces));
}

// Resumes once the batch out has reached the socket; fails when it did not.
QCoro::Task<void> batchSent(ConnectionPtr connection)
{
    OneShot<bool> waiter;
    const std::optional<bool> outcome =
        connection->lane->outcome([waiter](bool ok) mutable { waiter.complete(ok); });
    bool ok = false;
    if (outcome) {
        ok = *outcome;
    } else {
        QCoro::Task<bool> waiting = waiter.wait();
        ok = co_await std::move(waiting);
    }
    if (!ok || connection->dropped()) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
}

// The upstream's next chunk, counted into `sent`; none at its end. A relay
// closed meanwhile, or a body longer than it said, ends the answer.
QCoro::Task<std::optional<QByteArray>> nextBodyChunk(StatePtr state, const ContentMediaResponse& response,
                                                     qint64& sent)
{
    QCoro::Task<std::optional<QByteArray>> reading = response.body->next();
    std::optional<QByteArray> chunk = co_await std::move(reading);
    if (chunk) {
        if (!state->live() || sent + chunk->size() > response.contentLength) {
            throw StateError(QStringLiteral("media_incomplete"));
        }
        sent += chunk->size();
    }
    co_return chunk;
}

// The head and the body on the connection's lane: while one chunk is being
// sent, the next is read from the upstream, never more.
QCoro::Task<void> sendBodyThroughLane(StatePtr state, ConnectionPtr connection, QByteArray start,
                                      std::shared_ptr<Exchange> exchange)
{
    // The lane writes past the socket's own buffer: what an earlier answer
    // left there goes first.
    QCoro::Task<bool> flushing = drained(connection->socket);
    if (!(co_await std::move(flushing))) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
    const ContentMediaResponse& response = *exchange->response;
    bool out = false;
    QList<QByteArray> batch{std::move(start)};
    qint64 sent = 0;
    while (response.body) {
        QCoro::Task<std::optional<QByteArray>> reading = nextBodyChunk(state, response, sent);
        std::optional<QByteArray> chunk = co_await std::move(reading);
        if (!chunk) {
            break;
        }
        batch.append(std::move(*chunk));
        if (out) {
            QCoro::Task<void> waiting = batchSent(connection);
            co_await std::move(waiting);
        }
        if (!state->live() || connection->dropped()) {
            throw StateError(QStringLiteral("media_incomplete"));
        }
        postBatch(connection, std::exchange(batch, {}));
        out = true;
    }
    if (sent != response.contentLength) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
    if (!batch.isEmpty()) {
        if (out) {
            QCoro::Task<void> waiting = batchSent(connection);
            co_await std::move(waiting);
        }
        if (connection->dropped()) {
            throw StateError(QStringLiteral("media_incomplete"));
        }
        postBatch(connection, std::exchange(batch, {}));
    }
    QCoro::Task<void> waiting = batchSent(connection);
    co_await std::move(waiting);
}

QCoro::Task<void> servePlain(StatePtr state, ConnectionPtr connection, RelayRequestHead request, QUrl target,
                             bool playlist, std::shared_ptr<Exchange> exchange)
{
    const ContentMediaResponse& response = *exchange->response;
    const bool head = request.method == "HEAD";
    Headers headers{{"cache-control", "no-store, private"}, {"x-content-type-options", "nosniff"}};
    headers.append(Header{"content-type", response.contentType.value_or(QStringLiteral("application/octet-stream")).toUtf8()});
    headers.append(Header{"accept-ranges", "bytes"});
    if (response.contentRange) {
        headers.append(Header{"content-range", response.contentRange->toUtf8()});
    }
    if (playlist && !head) {
        if (response.contentLength > ContentMediaRelay::kMaxPlaylistBytes) {
            throw StateError(QStringLiteral("playlist_limit"));
        }
        QByteArray bytes;
        while (response.body) {
            QCoro::Task<std::optional<QByteArray>> reading = response.body->next();
            std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk) {
                break;
            }
            if (!state->live() || bytes.size() + chunk->size() > ContentMediaRelay::kMaxPlaylistBytes) {
                throw StateError(QStringLiteral("playlist_limit"));
            }
            bytes += *chunk;
        }
        const QString generation = queryValue(target, QStringLiteral("generation"));
        validateContentMediaPlaylist(bytes, hasQueryItem(target, QStringLiteral("generation"))
                                                ? std::optional<QString>(generation)
                                                : std::nullopt);
        if (!state->live()) {
            throw StateError(QStringLiteral("media_account_changed"));
        }
        headers.append(Header{"content-length", number(bytes.size())});
        QByteArray out = headBytes(response.statusCode, headers, request.keepAlive) + bytes;
        QCoro::Task<void> writing = writeFlushed(connection, out);
        co_await std::move(writing);
        co_return;
    }
    if (response.contentLength < 0 || response.contentLength > ContentMediaRelay::kMaxBodyBytes) {
        throw StateError(QStringLiteral("invalid_media_length"));
    }
    headers.append(Header{"content-length", number(response.contentLength)});
    const QByteArray start = headBytes(response.statusCode, headers, request.keepAlive);
    if (head) {
        QCoro::Task<void> writing = writeFlushed(connection, start);
        co_await std::move(writing);
        co_return;
    }
    if (laneFor(connection)) {
        QCoro::Task<void> sending = sendBodyThroughLane(state, connection, start, exchange);
        co_await std::move(sending);
        co_return;
    }
    if (!writeAll(connection, start)) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
    qint64 sent = 0;
    while (response.body) {
        QCoro::Task<std::optional<QByteArray>> reading = nextBodyChunk(state, response, sent);
        std::optional<QByteArray> chunk = co_await std::move(reading);
        if (!chunk) {
            break;
        }
        QCoro::Task<void> writing = writeFlushed(connection, *chunk, kWriteWindow);
        co_await std::move(writing);
    }
    if (sent != response.contentLength) {
        throw StateError(QStringLiteral("media_incomplete"));
    }
    QCoro::Task<bool> flushing = drained(connection->socket);
    co_await std::move(flushing);
}

Headers codecHeaders(const ChunkedChatMediaCodec& codec, MediaByteRange range, bool ranged)
{
    Headers headers{{"content-length", number(range.length())},
                    {"content-type", codec.servedType().toUtf8()},
                    {"accept-ranges", "bytes"},
                    {"cache-control", "no-store, private"},
                    {"x-content-type-options", "nosniff"}};
    if (ranged) {
        headers.append(Header{"content-range", "bytes " + number(range.first) + '-' + number(range.last) + '/' +
                                             number(codec.plainLength())});
    }
    return headers;
}

QCoro::Task<void> serveAdmitted(StatePtr state, ConnectionPtr connection, RelayRequestHead request, QUrl target,
                                std::shared_ptr<Exchange> exchange)
{
    if (!state->live() || connection->dropped()) {
        connection->drop();
        co_return;
    }
    const QString path = target.path();
    const QString rendition = queryValue(target, QStringLiteral("rendition"));
    const bool playlist = path.endsWith(QLatin1String(".m3u8")) || rendition == QLatin1String("master") ||
                          rendition.startsWith(QLatin1String("hls_"));
    const std::optional<QByteArray> rangeHeader = request.header("range");
    const std::optional<QString> range =
        rangeHeader ? std::optional<QString>(QString::fromLatin1(*rangeHeader)) : std::nullopt;
    const bool head = request.method == "HEAD";
    const std::shared_ptr<const ChunkedChatMediaCodec> codec = state->options.codec;

    std::optional<QString> upstreamRange;
    MediaByteRange plain;
    MediaByteRange fetch;
    if (codec) {
        try {
            plain = codec->bounds(range);
        } catch (const FormatError&) {
            replyEmpty(connection, 416, request.keepAlive);
            co_return;
        }
        if (head) {
            Headers headers = codecHeaders(*codec, {0, codec->plainLength() - 1}, false);
            QCoro::Task<void> writing = writeFlushed(connection, headBytes(200, headers, request.keepAlive));
            co_await std::move(writing);
            co_return;
        }
        exchange->prefix = state->cachedPrefix(plain);
        const QByteArray start = headBytes(range ? 206 : 200, codecHeaders(*codec, plain, range.has_value()),
                                           request.keepAlive);
        if (exchange->prefix.size() == plain.length()) {
            if (!writeAll(connection, start)) {
                throw StateError(QStringLiteral("media_incomplete"));
            }
            QCoro::Task<void> writing = writeFlushed(connection, exchange->prefix.view());
            co_await std::move(writing);
            co_return;
        }
        fetch = {plain.first + exchange->prefix.size(), plain.last};
        upstreamRange = codec->ciphertextRange(fetch);
    } else if (!playlist) {
        upstreamRange = range;
    }

    ContentMediaLease::OpenOptions open;
    open.method = QString::fromLatin1(request.method);
    open.range = upstreamRange;
    std::weak_ptr<Connection> weakConnection = connection;
    open.onCancelReady = [weakConnection](std::function<void()> cancel) {
        const ConnectionPtr held = weakConnection.lock();
        if (!held || held->dropped()) {
            cancel();
        } else {
            held->cancelUpstream = std::move(cancel);
        }
    };
    QCoro::Task<ContentMediaLease::Response> opening = state->options.lease->open(target, std::move(open));
    exchange->response = co_await std::move(opening);
    if (!state->live() || connection->dropped()) {
        connection->drop();
        co_return;
    }
    const ContentMediaResponse& response = *exchange->response;
    const int status = response.statusCode;
    if (status == 401 || status == 403 || status == 404 || status == 410 || status == 416) {
        replyEmpty(connection, status, request.keepAlive);
        co_return;
    }
    if (status != 200 && status != 206) {
        replyEmpty(connection, 502, request.keepAlive);
        co_return;
    }
    if (!codec) {
        QCoro::Task<void> serving = servePlain(state, connection, request, target, playlist, exchange);
        co_await std::move(serving);
        co_return;
    }
    codec->verifyResponse(response, fetch);
    const QByteArray start =
        headBytes(range ? 206 : 200, codecHeaders(*codec, plain, range.has_value()), request.keepAlive);
    if (!writeAll(connection, start)) {
        throw StateError(QStringLiteral("media_account_changed"));
    }
    // Out now: a frame that fails its check later cuts a transfer the
    // player has seen begin, not one it never saw.
    connection->socket->flush();
    if (!exchange->prefix.isEmpty()) {
        QCoro::Task<void> writing = writeFlushed(connection, exchange->prefix.view());
        co_await std::move(writing);
        exchange->prefix.wipe();
    }
    const std::shared_ptr<ChunkedChatMediaStream> stream = codec->decode(response.body, fetch);
    for (;;) {
        QCoro::Task<std::optional<SecureBytes>> decoding = stream->next();
        std::optional<SecureBytes> chunk = co_await std::move(decoding);
        if (!chunk) {
            break;
        }
        if (!state->live() || connection->dropped()) {
            stream->cancel();
            throw StateError(QStringLiteral("media_account_changed"));
        }
        QCoro::Task<void> writing = writeFlushed(connection, chunk->view(), kWriteWindow);
        chunk->wipe();
        co_await std::move(writing);
    }
}

QCoro::Task<void> serve(StatePtr state, ConnectionPtr connection, RelayRequestHead request)
{
    const std::optional<QUrl> target = state->targetOf(request);
    if (!target || !state->live()) {
        replyEmpty(connection, 404, request.keepAlive);
        co_return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        replyEmpty(connection, 405, request.keepAlive);
        co_return;
    }
    const std::optional<QByteArray> range = request.header("range");
    if (range && !playerRangePattern().match(QString::fromLatin1(*range)).hasMatch()) {
        replyEmpty(connection, 416, request.keepAlive);
        co_return;
    }
    std::weak_ptr<Connection> weakConnection = connection;
    QCoro::Task<bool> admitting = admit(state, [weakConnection] {
        const ConnectionPtr held = weakConnection.lock();
        return held && !held->dropped();
    });
    if (!(co_await std::move(admitting))) {
        replyEmpty(connection, 503, request.keepAlive);
        co_return;
    }
    auto exchange = std::make_shared<Exchange>();
    try {
        QCoro::Task<void> serving = serveAdmitted(state, connection, request, *target, exchange);
        co_await std::move(serving);
    } catch (...) {
        connection->drop();
    }
    exchange->prefix.wipe();
    if (exchange->response) {
        state->options.lease->release(exchange->response);
    }
    connection->cancelUpstream = {};
    state->giveBack();
}

void processNext(const StatePtr& state, const ConnectionPtr& connection);

QCoro::Task<void> serveThenContinue(StatePtr state, ConnectionPtr connection, RelayRequestHead request)
{
    const bool keepAlive = request.keepAlive;
    QCoro::Task<void> serving = serve(state, connection, std::move(request));
    co_await std::move(serving);
    connection->busy = false;
    if (connection->dropped()) {
        co_return;
    }
    if (!keepAlive) {
        connection->socket->disconnectFromHost();
        co_return;
    }
    // Queued, so a run of pipelined requests never nests.
    std::weak_ptr<ContentMediaRelay::State> weak = state;
    QMetaObject::invokeMethod(
        connection->socket.data(),
        [weak, connection] {
            if (const auto held = weak.lock()) {
                processNext(held, connection);
            }
        },
        Qt::QueuedConnection);
}

void processNext(const StatePtr& state, const ConnectionPtr& connection)
{
    if (connection->busy || connection->dropped()) {
        return;
    }
    connection->buffer += connection->socket->readAll();
    RelayRequestRead read = readRelayRequestHead(connection->buffer);
    if (read.outcome == RelayRequestRead::Outcome::Incomplete) {
        return;
    }
    if (read.outcome == RelayRequestRead::Outcome::Invalid) {
        connection->buffer.clear();
        connection->drop();
        return;
    }
    connection->buffer.remove(0, read.consumed);
    connection->busy = true;
    QCoro::Task<void> serving = serveThenContinue(state, connection, std::move(read.head));
    detached(std::move(serving));
}

void acceptConnections(const StatePtr& state)
{
    while (QTcpSocket* socket = state->server->nextPendingConnection()) {
        if (state->closed) {
            socket->abort();
            continue;
        }
        socket->setReadBufferSize(kRelayMaxHeadBytes);
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        std::weak_ptr<ContentMediaRelay::State> weak = state;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [weak, connection] {
            if (const auto held = weak.lock()) {
                processNext(held, connection);
            }
        });
        // The lane holds a duplicate of the descriptor: a closed socket must
        // close for the player too.
        QObject::connect(socket, &QIODevice::aboutToClose, socket, [connection] { connection->stopLane(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, [connection, socket] {
            connection->stopLane();
            if (connection->cancelUpstream) {
                std::function<void()> cancel = std::move(connection->cancelUpstream);
                connection->cancelUpstream = {};
                cancel();
            }
            socket->deleteLater();
        });
        processNext(state, connection);
    }
}

} // namespace

std::optional<QUrl> ContentMediaRelay::State::targetOf(const RelayRequestHead& request) const
{
    const QByteArray& text = request.target;
    if (text.contains('%') || text.contains('#') || request.header("origin")) {
        return std::nullopt;
    }
    if (request.header("host") != "127.0.0.1:" + QByteArray::number(port)) {
        return std::nullopt;
    }
    const qsizetype mark = text.indexOf('?');
    const bool hasQuery = mark >= 0;
    const QString path = QString::fromLatin1(hasQuery ? text.first(mark) : text);
    const QString query = hasQuery ? QString::fromLatin1(text.sliced(mark + 1)) : QString();
    // The token is a bearer secret: compared in constant time, never by prefix.
    const qsizetype tokenEnd = path.indexOf(u'/', 1);
    if (!path.startsWith(u'/') || tokenEnd < 0 ||
        !constantTimeEquals(QByteArrayView(text).sliced(1, tokenEnd - 1), token)) {
        return std::nullopt;
    }
    const QString rest = path.sliced(tokenEnd);
    const QUrl& upstream = options.upstream;
    if (upstream.hasQuery()) {
        if (!hasQuery) {
            return std::nullopt;
        }
        if (!queryPlaylist) {
            if (rest != upstreamPath || query != upstream.query(QUrl::FullyEncoded)) {
                return std::nullopt;
            }
            return upstream;
        }
        if (rest != upstreamPath + QLatin1String("stream.m3u8")) {
            return std::nullopt;
        }
        QUrl candidate = upstream;
        candidate.setQuery(query, QUrl::StrictMode);
        if (!candidate.isValid() || !isScopedContentMediaUri(candidate, options.apiBase)) {
            return std::nullopt;
        }
        const QUrlQuery asked(candidate);
        const QUrlQuery own(upstream);
        if (asked.queryItemValue(QStringLiteral("generation")) != own.queryItemValue(QStringLiteral("generation")) ||
            !asked.hasQueryItem(QStringLiteral("generation"))) {
            return std::nullopt;
        }
        if (asked.hasQueryItem(QStringLiteral("source")) &&
            asked.queryItemValue(QStringLiteral("source")) != own.queryItemValue(QStringLiteral("source"))) {
            return std::nullopt;
        }
        if (!renditionPattern().match(asked.queryItemValue(QStringLiteral("rendition"))).hasMatch()) {
            return std::nullopt;
        }
        QUrlQuery merged = own;
        for (const auto& [key, value] : asked.queryItems(QUrl::FullyEncoded)) {
            if (merged.hasQueryItem(key)) {
                // Keeps the upstream's order of parameters.
                QList<QPair<QString, QString>> items = merged.queryItems(QUrl::FullyEncoded);
                for (auto& item : items) {
                    if (item.first == key) {
                        item.second = value;
                    }
                }
                merged.setQueryItems(items);
            } else {
                merged.addQueryItem(key, value);
            }
        }
        QUrl target = upstream;
        target.setQuery(merged);
        return target;
    }
    if (hasQuery) {
        return std::nullopt;
    }
    if (rest == upstreamPath) {
        return upstream;
    }
    const qsizetype hls = upstreamPath.lastIndexOf(QLatin1String("/hls/"));
    if (hls < 0 || !isHlsPlaylistName(QStringView(upstreamPath).sliced(hls + 5))) {
        return std::nullopt;
    }
    const QString base = upstreamPath.first(hls + 1);
    const QString dir = upstreamPath.first(upstreamPath.lastIndexOf(u'/') + 1);
    const bool media = rest.startsWith(base) && isHlsMediaFile(QStringView(rest).sliced(base.size()));
    const bool sibling = rest.startsWith(dir) && (isHlsPlaylistName(QStringView(rest).sliced(dir.size())) ||
                                                  isHlsSegmentName(QStringView(rest).sliced(dir.size())));
    if (!media && !sibling) {
        return std::nullopt;
    }
    QUrl target = upstream;
    target.setPath(rest, QUrl::StrictMode);
    return target;
}

SecureBytes ContentMediaRelay::State::cachedPrefix(MediaByteRange range) const
{
    QList<QByteArrayView> pieces;
    qint64 position = range.first;
    qint64 total = 0;
    for (const auto& [offset, block] : blocks) {
        if (position > range.last || offset > position) {
            break;
        }
        const qint64 end = std::min(offset + qint64(block.size()), range.last + 1);
        if (end > position) {
            pieces.append(block.view().sliced(qsizetype(position - offset), qsizetype(end - position)));
            total += end - position;
            position = end;
        }
    }
    SecureBytes out{static_cast<qsizetype>(total)};
    qsizetype at = 0;
    for (QByteArrayView piece : pieces) {
        std::copy(piece.begin(), piece.end(), reinterpret_cast<char*>(out.data()) + at);
        at += piece.size();
    }
    return out;
}

ContentMediaRelay::ContentMediaRelay(std::shared_ptr<State> state) : m_state(std::move(state)) {}

ContentMediaRelay::~ContentMediaRelay()
{
    m_state->closeNow();
}

QCoro::Task<std::shared_ptr<ContentMediaRelay>> ContentMediaRelay::start(Options options)
{
    const std::shared_ptr<ContentMediaLease> lease = options.lease;
    const bool allowed = lease && options.timers &&
                         (lease->isChat() ? isAuthorizedFirstPartyChatAttachmentUri(options.upstream, options.apiBase)
                                          : isScopedContentMediaUri(options.upstream, options.apiBase));
    if (!allowed || !lease->isCurrent()) {
        throw StateError(QStringLiteral("invalid_media_route"));
    }
    auto state = std::make_shared<State>();
    RandomSource& random = options.random ? *options.random : SecureRandom::secure();
    state->token = random.bytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    state->upstreamPath = options.upstream.path(QUrl::FullyEncoded);
    const QUrlQuery query(options.upstream);
    const QString rendition = query.queryItemValue(QStringLiteral("rendition"));
    state->queryPlaylist = query.hasQueryItem(QStringLiteral("generation")) &&
                           (rendition == QLatin1String("master") || rendition.startsWith(QLatin1String("hls_")));
    state->options = std::move(options);
    state->server = std::make_unique<QTcpServer>();
    // Loopback only: the account's media must never be offered to the LAN.
    if (!state->server->listen(QHostAddress::LocalHost, 0)) {
        state->closeNow();
        throw StateError(QStringLiteral("media_relay_unavailable"));
    }
    state->port = state->server->serverPort();
    std::weak_ptr<State> weak = state;
    QObject::connect(state->server.get(), &QTcpServer::newConnection, state->server.get(), [weak] {
        if (const auto held = weak.lock()) {
            acceptConnections(held);
        }
    });
    QObject::connect(state->server.get(), &QTcpServer::acceptError, state->server.get(), [weak] {
        if (const auto held = weak.lock()) {
            held->closeNow();
        }
    });
    std::shared_ptr<ContentMediaRelay> relay(new ContentMediaRelay(state));
    if (!lease->isCurrent()) {
        state->closeNow();
        throw StateError(QStringLiteral("media_account_changed"));
    }
    co_return relay;
}

QUrl ContentMediaRelay::uri() const
{
    const State& state = *m_state;
    QString text = QStringLiteral("http://127.0.0.1:") + QString::number(state.port) + u'/' +
                   QString::fromLatin1(state.token) + state.upstreamPath;
    if (state.queryPlaylist) {
        text += QLatin1String("stream.m3u8");
    }
    if (state.options.upstream.hasQuery()) {
        text += u'?' + state.options.upstream.query(QUrl::FullyEncoded);
    }
    return QUrl(text, QUrl::StrictMode);
}

quint16 ContentMediaRelay::port() const
{
    return m_state->port;
}

bool ContentMediaRelay::isClosed() const
{
    return m_state->closed;
}

int ContentMediaRelay::activeReads() const
{
    return m_state->activeReads;
}

int ContentMediaRelay::waitingReads() const
{
    return int(m_state->waiting.size());
}

QCoro::Task<qint64> ContentMediaRelay::size()
{
    const StatePtr state = m_state;
    if (state->options.codec) {
        co_return state->options.codec->plainLength();
    }
    ContentMediaLease::OpenOptions open;
    open.method = QStringLiteral("HEAD");
    QCoro::Task<ContentMediaLease::Response> opening = state->options.lease->open(state->options.upstream, open);
    const ContentMediaLease::Response response = co_await std::move(opening);
    const qint64 limit = state->options.lease->isChat() ? kMaxChatSize : kMaxContentSize;
    const qint64 length = response->contentLength;
    const bool usable = response->statusCode == 200 && length > 0 && length <= limit;
    state->options.lease->release(response);
    if (!usable) {
        throw StateError(QStringLiteral("invalid_media_size"));
    }
    co_return length;
}

QCoro::Task<QByteArray> ContentMediaRelay::readRange(qint64 start, qint64 length)
{
    const StatePtr state = m_state;
    if (!state->live() || start < 0 || length <= 0 || length > kMaxReadRange) {
        throw StateError(QStringLiteral("invalid_media_read"));
    }
    const std::shared_ptr<const ChunkedChatMediaCodec> codec = state->options.codec;
    const MediaByteRange range{start, start + length - 1};
    ContentMediaLease::OpenOptions open;
    open.range = codec ? codec->ciphertextRange(range)
                       : QStringLiteral("bytes=%1-%2").arg(range.first).arg(range.last);
    QCoro::Task<ContentMediaLease::Response> opening = state->options.lease->open(state->options.upstream, open);
    const ContentMediaLease::Response response = co_await std::move(opening);
    QByteArray out;
    std::exception_ptr failure;
    try {
        const auto invalid = [] { return StateError(QStringLiteral("invalid_media_read")); };
        if (codec) {
            codec->verifyResponse(*response, range);
            const std::shared_ptr<ChunkedChatMediaStream> stream = codec->decode(response->body, range);
            for (;;) {
                QCoro::Task<std::optional<SecureBytes>> decoding = stream->next();
                std::optional<SecureBytes> chunk = co_await std::move(decoding);
                if (!chunk) {
                    break;
                }
                if (!state->live() || out.size() + chunk->size() > length) {
                    stream->cancel();
                    throw invalid();
                }
                out += chunk->view();
            }
        } else {
            static const QRegularExpression total(QStringLiteral("^/[0-9]+$"));
            const QString head = QStringLiteral("bytes %1-%2").arg(range.first).arg(range.last);
            const QString contentRange = response->contentRange.value_or(QString());
            if (response->statusCode != 206 || response->contentLength != length || !contentRange.startsWith(head) ||
                !total.match(QStringView(contentRange).sliced(head.size())).hasMatch()) {
                throw invalid();
            }
            while (response->body) {
                QCoro::Task<std::optional<QByteArray>> reading = response->body->next();
                std::optional<QByteArray> chunk = co_await std::move(reading);
                if (!chunk) {
                    break;
                }
                if (!state->live() || out.size() + chunk->size() > length) {
                    throw invalid();
                }
                out += *chunk;
            }
        }
        if (out.size() != length) {
            throw StateError(QStringLiteral("incomplete_media_read"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    state->options.lease->release(response);
    if (failure) {
        wipeBytes(out);
        std::rethrow_exception(failure);
    }
    co_return out;
}

void ContentMediaRelay::retainValidatedMetadata(qint64 offset, QByteArrayView bytes)
{
    State& state = *m_state;
    if (!state.live() || !state.options.codec || offset < 0 ||
        offset + bytes.size() > state.options.codec->plainLength() ||
        state.metadataBytes + bytes.size() > kMaxMetadataBytes || state.blocks.contains(offset)) {
        return;
    }
    state.blocks.emplace(offset, SecureBytes(bytes));
    state.metadataBytes += bytes.size();
}

QCoro::Task<void> ContentMediaRelay::close()
{
    m_state->closeNow();
    co_return;
}

} // namespace vesk
