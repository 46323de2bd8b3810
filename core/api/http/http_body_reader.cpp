#include "core/api/http/http_body_reader.h"

#include "core/api/http/socket_error_mapping.h"

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <mutex>

namespace vesk {

namespace {

// The most one chunk holds: what the socket has ready, as on the
// exchange's own thread.
constexpr qint64 kChunkBytes = 256 * 1024;
constexpr int kThreads = 4;
constexpr int kJoinMillis = 5000;
// How long a part of a chunk waits for the rest before the caller gets it:
// a fast body moves in whole chunks (each hand-over between threads costs a
// wake-up), a slow one is not held back.
constexpr int kGatherMillis = 2;

// A few long-lived threads shared by every body read this way; each body
// stays on the one it was given.
class ReaderThreads {
public:
    ReaderThreads()
    {
        for (QThread*& thread : m_threads) {
            thread = new QThread;
            thread->setObjectName(QStringLiteral("http body reader"));
            thread->start();
        }
    }
    ReaderThreads(const ReaderThreads&) = delete;
    ReaderThreads& operator=(const ReaderThreads&) = delete;
    ~ReaderThreads()
    {
        for (QThread* thread : m_threads) {
            thread->quit();
            if (thread->wait(QDeadlineTimer(kJoinMillis))) {
                delete thread;
            }
        }
    }

    // The thread with the fewest bodies now, so bodies read at the same time
    // run on different threads; give it back with release().
    int take()
    {
        const std::lock_guard lock(m_mutex);
        const auto least = std::min_element(m_bodies.begin(), m_bodies.end());
        ++*least;
        return int(least - m_bodies.begin());
    }
    void release(int index)
    {
        const std::lock_guard lock(m_mutex);
        --m_bodies[size_t(index)];
    }
    [[nodiscard]] QThread* thread(int index) const { return m_threads[size_t(index)]; }

private:
    std::array<QThread*, kThreads> m_threads{};
    std::mutex m_mutex;
    std::array<int, kThreads> m_bodies{};
};

ReaderThreads& readerThreads()
{
    static ReaderThreads threads;
    return threads;
}

} // namespace

class HttpBodyPump;

// Seen by both threads, under the mutex.
struct HttpBodyHandoff {
    std::mutex mutex;
    // The chunk handed over and not yet taken.
    QByteArray ready;
    bool ended = false;
    std::exception_ptr failure;
    bool waiting = false;
    // The pump holds a chunk it could not hand over: it waits for a take.
    bool stalled = false;
    bool stopped = false;
    PooledSocket reusable;
    QObject* home = nullptr;
    QThread* homeThread = nullptr;
    std::function<void()> wake;
    HttpBodyPump* pump = nullptr;

    // Under the mutex: tells a waiting exchange there is news.
    void notifyLocked()
    {
        if (waiting && home) {
            waiting = false;
            QMetaObject::invokeMethod(home, wake, Qt::QueuedConnection);
        }
    }
};

// Lives on a reader thread with the socket for as long as the body lasts.
class HttpBodyPump final : public QObject {
public:
    HttpBodyPump(std::shared_ptr<HttpBodyHandoff> handoff, PooledSocket socket, qint64 remaining,
                 bool keepsConnection, QUrl url)
        : m_handoff(std::move(handoff)), m_socket(std::move(socket)), m_url(std::move(url)), m_gather(this),
          m_remaining(remaining), m_keepsConnection(keepsConnection), m_threadIndex(readerThreads().take())
    {
        m_gather.setSingleShot(true);
        m_gather.setInterval(kGatherMillis);
        QObject::connect(&m_gather, &QTimer::timeout, this, [this] {
            m_flushDue = true;
            pump();
        });
    }

    HttpBodyPump(const HttpBodyPump&) = delete;
    HttpBodyPump& operator=(const HttpBodyPump&) = delete;
    ~HttpBodyPump() override { readerThreads().release(m_threadIndex); }

    // Home's thread, on a turn of its own: a socket never changes threads
    // inside one of its own signals.
    void launch()
    {
        QThread* thread = readerThreads().thread(m_threadIndex);
        {
            const std::lock_guard lock(m_handoff->mutex);
            if (m_handoff->stopped) {
                m_done = true;
                m_socket = PooledSocket();
                m_handoff->pump = nullptr;
                deleteLater();
                return;
            }
            m_socket.socket->moveToThread(thread);
            moveToThread(thread);
        }
        QMetaObject::invokeMethod(this, [this] { begin(); }, Qt::QueuedConnection);
    }

    // The exchange took the chunk handed over: read on.
    void resume() { pump(); }

    void stop()
    {
        const std::lock_guard lock(m_handoff->mutex);
        endLocked(nullptr, false);
    }

private:
    // The reader's thread, first thing.
    void begin()
    {
        QAbstractSocket* socket = m_socket.socket.get();
        QObject::connect(socket, &QAbstractSocket::readyRead, this, [this] { pump(); });
        QObject::connect(socket, &QAbstractSocket::disconnected, this, [this] { onClosed(); });
        QObject::connect(socket, &QAbstractSocket::errorOccurred, this, [this] { onError(); });
        pump();
    }

    // Takes a whole chunk out of the socket in one read once it holds one
    // (the socket buffers a chunk's worth), never past the body's end; a
    // part waits for the rest at most a gathering's time.
    void pump()
    {
        if (m_done) {
            return;
        }
        QAbstractSocket* socket = m_socket.socket.get();
        for (;;) {
            if (m_chunk.size() >= kChunkBytes || (m_remaining == 0 && !m_chunk.isEmpty())
                || (m_flushDue && !m_chunk.isEmpty() && socket->bytesAvailable() <= 0)) {
                if (!handOver()) {
                    return;
                }
                continue;
            }
            if (m_remaining == 0) {
                const std::lock_guard lock(m_handoff->mutex);
                endLocked(nullptr, true);
                return;
            }
            const qint64 available = socket->bytesAvailable();
            const qint64 wanted = std::min(kChunkBytes - m_chunk.size(), m_remaining);
            if (available <= 0 || (available < wanted && !m_flushDue && !m_peerClosed)) {
                break;
            }
            if (m_chunk.capacity() < kChunkBytes) {
                m_chunk.reserve(kChunkBytes);
            }
            const qsizetype at = m_chunk.size();
            const qint64 count = std::min(available, wanted);
            m_chunk.resize(at + qsizetype(count));
            const qint64 got = socket->read(m_chunk.data() + at, count);
            m_chunk.resize(at + qsizetype(std::max<qint64>(got, 0)));
            if (got <= 0) {
                break;
            }
            m_remaining -= got;
        }
        if (m_peerClosed) {
            const std::lock_guard lock(m_handoff->mutex);
            endLocked(connectionClosedError(m_url, true), false);
            return;
        }
        if ((!m_chunk.isEmpty() || socket->bytesAvailable() > 0) && !m_gather.isActive()) {
            m_gather.start();
        }
    }

    // The chunk gathered so far goes to the exchange; false when the one
    // before is still there (the pump waits for a take) or the read stopped.
    bool handOver()
    {
        const std::lock_guard lock(m_handoff->mutex);
        if (m_handoff->stopped) {
            endLocked(nullptr, false);
            return false;
        }
        if (!m_handoff->ready.isEmpty()) {
            m_handoff->stalled = true;
            return false;
        }
        m_gather.stop();
        m_flushDue = false;
        m_handoff->ready = std::exchange(m_chunk, QByteArray());
        m_handoff->notifyLocked();
        return true;
    }

    void onClosed()
    {
        m_peerClosed = true;
        pump();
    }

    void onError()
    {
        if (m_done) {
            return;
        }
        const QAbstractSocket::SocketError code = m_socket.socket->error();
        if (code == QAbstractSocket::RemoteHostClosedError) {
            // What the socket still holds may complete the body.
            onClosed();
            return;
        }
        const std::exception_ptr failure = mapSocketError(code, m_socket.socket->errorString(), m_url, true);
        const std::lock_guard lock(m_handoff->mutex);
        endLocked(failure, false);
    }

    // Under the mutex. The pump is done: the connection goes home for reuse
    // or is dropped here, and nothing reaches the pump any more.
    void endLocked(std::exception_ptr failure, bool complete)
    {
        if (m_done) {
            return;
        }
        m_done = true;
        m_gather.stop();
        m_chunk = QByteArray();
        QAbstractSocket* socket = m_socket.socket.get();
        socket->disconnect(this);
        const bool reusable = complete && !m_handoff->stopped && m_keepsConnection && !m_peerClosed
            && socket->bytesAvailable() == 0 && socket->state() == QAbstractSocket::ConnectedState;
        if (reusable) {
            // Maybe inside the socket's signal: it goes home on the next turn.
            QMetaObject::invokeMethod(this, [this] { handHome(); }, Qt::QueuedConnection);
            return;
        }
        m_socket = PooledSocket();
        if (!m_handoff->stopped) {
            if (failure) {
                m_handoff->failure = failure;
            } else if (complete) {
                m_handoff->ended = true;
            } else {
                m_handoff->failure = connectionClosedError(m_url, true);
            }
            m_handoff->notifyLocked();
        }
        m_handoff->pump = nullptr;
        deleteLater();
    }

    void handHome()
    {
        const std::lock_guard lock(m_handoff->mutex);
        if (m_handoff->stopped) {
            m_socket = PooledSocket();
        } else {
            m_socket.socket->moveToThread(m_handoff->homeThread);
            m_handoff->reusable = std::move(m_socket);
            m_handoff->ended = true;
            m_handoff->notifyLocked();
        }
        m_handoff->pump = nullptr;
        deleteLater();
    }

    std::shared_ptr<HttpBodyHandoff> m_handoff;
    PooledSocket m_socket;
    QUrl m_url;
    QTimer m_gather;
    // The chunk being gathered; only this thread touches it.
    QByteArray m_chunk;
    qint64 m_remaining;
    bool m_keepsConnection;
    int m_threadIndex;
    bool m_peerClosed = false;
    // The gathering's time is over: what the socket has goes now.
    bool m_flushDue = false;
    bool m_done = false;
};

HttpBodyReader::HttpBodyReader(PooledSocket socket, qint64 remaining, bool keepsConnection, QUrl url, QObject* home,
                               std::function<void()> wake)
    : m_handoff(std::make_shared<HttpBodyHandoff>())
{
    m_handoff->home = home;
    m_handoff->homeThread = home->thread();
    m_handoff->wake = std::move(wake);
    socket.socket->disconnect(home);
    auto* pump = new HttpBodyPump(m_handoff, std::move(socket), remaining, keepsConnection, std::move(url));
    m_handoff->pump = pump;
    QMetaObject::invokeMethod(pump, [pump] { pump->launch(); }, Qt::QueuedConnection);
}

HttpBodyReader::~HttpBodyReader()
{
    stop();
}

HttpBodyReader::Take HttpBodyReader::take()
{
    Take out;
    const std::lock_guard lock(m_handoff->mutex);
    if (m_handoff->stopped) {
        return out;
    }
    if (!m_handoff->ready.isEmpty()) {
        out.chunk = std::exchange(m_handoff->ready, QByteArray());
        if (m_handoff->stalled && m_handoff->pump) {
            m_handoff->stalled = false;
            HttpBodyPump* pump = m_handoff->pump;
            QMetaObject::invokeMethod(pump, [pump] { pump->resume(); }, Qt::QueuedConnection);
        }
        return out;
    }
    if (m_handoff->failure) {
        out.failure = std::exchange(m_handoff->failure, nullptr);
        return out;
    }
    if (m_handoff->ended) {
        out.ended = true;
        out.reusable = std::move(m_handoff->reusable);
        return out;
    }
    m_handoff->waiting = true;
    return out;
}

void HttpBodyReader::stop()
{
    // A connection already home is dropped on this thread, its own.
    PooledSocket unused;
    const std::lock_guard lock(m_handoff->mutex);
    if (m_handoff->stopped) {
        return;
    }
    m_handoff->stopped = true;
    m_handoff->home = nullptr;
    m_handoff->waiting = false;
    m_handoff->ready = QByteArray();
    unused = std::move(m_handoff->reusable);
    if (HttpBodyPump* pump = m_handoff->pump) {
        QMetaObject::invokeMethod(pump, [pump] { pump->stop(); }, Qt::QueuedConnection);
    }
}

} // namespace vesk
