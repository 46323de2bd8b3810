#include "channel_test_support.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace vesk::test {
namespace {

// Shared with the recording coroutine, which may outlive a timed-out wait.
struct PendingOutcome {
    CallOutcome outcome;
    bool done = false;
    QPointer<QEventLoop> loop;
};

QCoro::Task<> recordOutcome(QCoro::Task<QVariant> call, std::shared_ptr<PendingOutcome> pending)
{
    try {
        pending->outcome.value = co_await std::move(call);
    } catch (...) {
        pending->outcome.error = std::current_exception();
    }
    pending->done = true;
    if (pending->loop) {
        pending->loop->quit();
    }
}

// The capture that receives messages; tests run on one thread.
LogCapture* activeCapture = nullptr;

} // namespace

std::optional<CallOutcome> finishCall(QCoro::Task<QVariant> call, int timeoutMs)
{
    QEventLoop loop;
    auto pending = std::make_shared<PendingOutcome>();
    pending->loop = &loop;
    auto recorder = recordOutcome(std::move(call), pending);
    if (!pending->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!pending->done) {
        return std::nullopt;
    }
    return pending->outcome;
}

void drainEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray fromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

LogCapture::LogCapture() : previous_(qInstallMessageHandler(&LogCapture::handle))
{
    activeCapture = this;
}

LogCapture::~LogCapture()
{
    activeCapture = nullptr;
    qInstallMessageHandler(previous_);
}

bool LogCapture::contains(const QString& fragment) const
{
    for (const QString& message : messages_) {
        if (message.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void LogCapture::handle(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (activeCapture) {
        activeCapture->messages_.append(message);
    }
}

} // namespace vesk::test
