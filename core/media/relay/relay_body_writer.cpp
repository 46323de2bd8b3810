#include "core/media/relay/relay_body_writer.h"

#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk {

namespace {

// How long a send waits for room before it looks at the stop flag again;
// a stop also wakes it at once through the socket's shutdown.
constexpr int kPollMillis = 250;
constexpr int kJoinMillis = 5000;

} // namespace

RelayWireDescriptor::RelayWireDescriptor(qintptr socket)
{
    if (socket >= 0) {
        m_fd = ::fcntl(int(socket), F_DUPFD_CLOEXEC, 0);
    }
}

RelayWireDescriptor::~RelayWireDescriptor()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

RelayBodyWriter::RelayBodyWriter(std::shared_ptr<RelayWireDescriptor> wire, std::shared_ptr<RelayBatchState> batch)
    : m_wire(std::move(wire)), m_batch(std::move(batch))
{
}

void RelayBodyWriter::stop()
{
    if (!m_stopped.exchange(true)) {
        // Wakes a send waiting for room; the player sees the transfer cut.
        ::shutdown(m_wire->fd(), SHUT_RDWR);
    }
}

void RelayBodyWriter::send(const QList<QByteArray>& pieces)
{
    bool ok = true;
    for (const QByteArray& piece : pieces) {
        if (!sendPiece(piece)) {
            ok = false;
            break;
        }
    }
    bool awaited = false;
    {
        const std::lock_guard lock(m_batch->mutex);
        m_batch->busy = false;
        m_batch->ok = ok;
        awaited = std::exchange(m_batch->waiting, false);
    }
    if (awaited) {
        Q_EMIT sent(ok);
    }
}

bool RelayBodyWriter::sendPiece(const QByteArray& piece)
{
    const int fd = m_wire->fd();
    qsizetype at = 0;
    while (at < piece.size()) {
        if (m_stopped.load()) {
            return false;
        }
        // The descriptor is non-blocking (the event loop's socket shares it).
        const ssize_t n = ::send(fd, piece.constData() + at, size_t(piece.size() - at), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            at += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, kPollMillis);
            if (ready > 0 && (wait.revents & (POLLERR | POLLHUP | POLLNVAL))) {
                return false;
            }
            continue;
        }
        return false;
    }
    return true;
}

void RelayBodyLane::Pending::finish(bool ok)
{
    if (done) {
        std::function<void(bool)> call = std::move(done);
        done = {};
        call(ok);
    }
}

std::unique_ptr<RelayBodyLane> RelayBodyLane::open(qintptr socket, QObject* context)
{
    auto wire = std::make_shared<RelayWireDescriptor>(socket);
    if (!wire->isValid()) {
        return nullptr;
    }
    std::unique_ptr<RelayBodyLane> lane(new RelayBodyLane);
    lane->m_wire = wire;
    lane->m_thread = new QThread;
    lane->m_writer = new RelayBodyWriter(wire, lane->m_batch);
    lane->m_writer->moveToThread(lane->m_thread);
    std::weak_ptr<Pending> pending = lane->m_pending;
    QObject::connect(lane->m_writer, &RelayBodyWriter::sent, context, [pending](bool ok) {
        if (const auto held = pending.lock()) {
            held->finish(ok);
        }
    }, Qt::QueuedConnection);
    lane->m_thread->start();
    return lane;
}

RelayBodyLane::~RelayBodyLane()
{
    stop();
}

void RelayBodyLane::post(QList<QByteArray> pieces)
{
    if (m_stopped) {
        return;
    }
    {
        const std::lock_guard lock(m_batch->mutex);
        m_batch->busy = true;
        m_batch->ok = true;
        m_batch->waiting = false;
    }
    RelayBodyWriter* writer = m_writer;
    QMetaObject::invokeMethod(writer, [writer, pieces = std::move(pieces)] { writer->send(pieces); },
                              Qt::QueuedConnection);
}

std::optional<bool> RelayBodyLane::outcome(std::function<void(bool)> done)
{
    if (m_stopped) {
        return false;
    }
    {
        const std::lock_guard lock(m_batch->mutex);
        if (!m_batch->busy) {
            return m_batch->ok;
        }
        m_batch->waiting = true;
    }
    // The writer's signal is queued to this thread: it cannot come before.
    m_pending->done = std::move(done);
    return std::nullopt;
}

void RelayBodyLane::stop()
{
    if (m_stopped) {
        return;
    }
    m_stopped = true;
    m_writer->stop();
    m_thread->quit();
    // A stopped send returns at once, so this is short; the batch's waiter
    // hears of the stop now, not from the writer's late signal.
    if (m_thread->wait(QDeadlineTimer(kJoinMillis))) {
        delete m_writer;
        delete m_thread;
    } else {
        QObject::connect(m_thread, &QThread::finished, m_writer, &QObject::deleteLater);
        QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    m_writer = nullptr;
    m_thread = nullptr;
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, std::make_shared<Pending>());
    pending->finish(false);
}

} // namespace vesk
