#include "tests/desktop/channel_call.h"

#include "engine/channel_not_implemented_error.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_engine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

namespace vesk::test {
namespace {

QCoro::Task<> record(QCoro::Task<QVariant> call, std::shared_ptr<ChannelAnswer> answer)
{
    try {
        answer->value = co_await std::move(call);
        answer->kind = ChannelAnswer::Kind::Success;
    } catch (const PlatformChannelError& error) {
        answer->kind = ChannelAnswer::Kind::Error;
        answer->code = error.code();
        answer->message = error.message();
        answer->details = error.details();
    } catch (const ChannelNotImplementedError&) {
        answer->kind = ChannelAnswer::Kind::NotImplemented;
    } catch (...) {
        answer->kind = ChannelAnswer::Kind::OtherFailure;
    }
}

} // namespace

PendingChannelCall::PendingChannelCall(VeskEngine& engine, const QString& channel, const QString& method,
                                       const QVariant& argument)
    : m_caller(std::make_unique<MethodChannel>(channel, &engine.messenger())),
      m_answer(std::make_shared<ChannelAnswer>()),
      m_task(record(m_caller->invokeMethod(method, argument), m_answer))
{
}

PendingChannelCall::~PendingChannelCall() = default;

const ChannelAnswer& PendingChannelCall::wait(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!isAnswered() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return *m_answer;
}

ChannelAnswer callChannel(VeskEngine& engine, const QString& channel, const QString& method, const QVariant& argument)
{
    PendingChannelCall call(engine, channel, method, argument);
    return call.wait();
}

} // namespace vesk::test
