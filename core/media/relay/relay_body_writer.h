#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThread;

namespace vesk {

// A duplicate of a player socket's descriptor, closed with its last holder:
// the writer's thread never writes to a number the event loop has since
// closed and handed to another connection.
class RelayWireDescriptor {
public:
    // -1 when the socket could not be duplicated.
    explicit RelayWireDescriptor(qintptr socket);
    RelayWireDescriptor(const RelayWireDescriptor&) = delete;
    RelayWireDescriptor& operator=(const RelayWireDescriptor&) = delete;
    ~RelayWireDescriptor();

    [[nodiscard]] int fd() const noexcept { return m_fd; }
    [[nodiscard]] bool isValid() const noexcept { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A lane's one batch, seen by both threads: the writer signals its end only
// when the connection's thread is already waiting for it, so a batch that
// ended while the next chunk was read costs no event.
struct RelayBatchState {
    std::mutex mutex;
    bool busy = false;
    bool ok = true;
    bool waiting = false;
};

// Lives on a thread of its own and sends one batch of a player connection's
// body bytes at a time straight to the socket, so the decrypting thread does
// not also carry the copies into the kernel.
class RelayBodyWriter final : public QObject {
    Q_OBJECT
public:
    RelayBodyWriter(std::shared_ptr<RelayWireDescriptor> wire, std::shared_ptr<RelayBatchState> batch);

    // Any thread: every batch from now on fails, the one being sent at once.
    void stop();
    // The writer's thread: all of `pieces`, in order, then sent() if the
    // outcome is awaited.
    void send(const QList<QByteArray>& pieces);

Q_SIGNALS:
    void sent(bool ok);

private:
    [[nodiscard]] bool sendPiece(const QByteArray& piece);

    std::shared_ptr<RelayWireDescriptor> m_wire;
    std::shared_ptr<RelayBatchState> m_batch;
    std::atomic<bool> m_stopped{false};
};

// A connection's writer and its thread, driven from the connection's own
// thread. At most one batch is out at a time.
class RelayBodyLane {
public:
    // Null when the socket's descriptor cannot be shared.
    [[nodiscard]] static std::unique_ptr<RelayBodyLane> open(qintptr socket, QObject* context);
    RelayBodyLane(const RelayBodyLane&) = delete;
    RelayBodyLane& operator=(const RelayBodyLane&) = delete;
    ~RelayBodyLane();

    // Hands a batch over; the one before must have ended.
    void post(QList<QByteArray> pieces);
    // Whether the last batch all reached the socket (false once stopped);
    // none while it is out, and then `done` gets it on the context's thread.
    [[nodiscard]] std::optional<bool> outcome(std::function<void(bool)> done);
    [[nodiscard]] bool isStopped() const noexcept { return m_stopped; }
    // Final: the batch out fails and the thread ends on its own.
    void stop();

    struct Pending {
        std::function<void(bool)> done;
        void finish(bool ok);
    };

private:
    RelayBodyLane() = default;

    std::shared_ptr<RelayWireDescriptor> m_wire;
    std::shared_ptr<RelayBatchState> m_batch = std::make_shared<RelayBatchState>();
    QThread* m_thread = nullptr;
    RelayBodyWriter* m_writer = nullptr;
    // Reached from the writer's queued signal only through a weak handle.
    std::shared_ptr<Pending> m_pending = std::make_shared<Pending>();
    bool m_stopped = false;
};

} // namespace vesk
