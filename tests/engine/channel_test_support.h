#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <exception>
#include <optional>

namespace vesk::test {

// What an awaited channel call ended with.
struct CallOutcome {
    std::optional<QVariant> value;
    std::exception_ptr error;
};

// Runs the event loop until the call finishes or the timeout passes;
// nullopt means it never finished. Unlike QCoro::waitFor, an exception of the
// call is kept instead of lost.
[[nodiscard]] std::optional<CallOutcome> finishCall(QCoro::Task<QVariant> call, int timeoutMs = 5000);

// Runs the event loop for a short while so queued deliveries happen.
void drainEvents(int milliseconds = 50);

[[nodiscard]] QByteArray fromHex(const char* hex);

// Collects the messages logged while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] const QStringList& messages() const { return messages_; }
    [[nodiscard]] bool contains(const QString& fragment) const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList messages_;
    QtMessageHandler previous_;
};

} // namespace vesk::test
