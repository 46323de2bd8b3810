#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <memory>

namespace vesk {
class MethodChannel;
class VeskEngine;
}

namespace vesk::test {

// How a call on one of vesk's channels ended, seen from app's side.
struct ChannelAnswer {
    enum class Kind { Success, Error, NotImplemented, Unfinished, OtherFailure };
    Kind kind = Kind::Unfinished;
    QVariant value;
    QString code;
    QString message;
    QVariant details;
};

// A call sent at construction whose answer fills in while the event loop
// runs, so several calls can be on their way at once.
class PendingChannelCall {
public:
    PendingChannelCall(VeskEngine& engine, const QString& channel, const QString& method, const QVariant& argument = {});
    ~PendingChannelCall();
    PendingChannelCall(const PendingChannelCall&) = delete;
    PendingChannelCall& operator=(const PendingChannelCall&) = delete;

    [[nodiscard]] bool isAnswered() const { return m_answer->kind != ChannelAnswer::Kind::Unfinished; }
    [[nodiscard]] const ChannelAnswer& answer() const { return *m_answer; }
    // Runs the event loop until the answer arrives (at most timeoutMs).
    const ChannelAnswer& wait(int timeoutMs = 5000);

private:
    std::unique_ptr<MethodChannel> m_caller;
    std::shared_ptr<ChannelAnswer> m_answer;
    QCoro::Task<> m_task;
};

// Invokes method on channel through the engine's messenger and runs the
// event loop until the answer arrives (at most 5 s).
[[nodiscard]] ChannelAnswer callChannel(VeskEngine& engine, const QString& channel, const QString& method,
                                        const QVariant& argument = {});

} // namespace vesk::test
