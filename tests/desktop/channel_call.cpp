#include "tests/desktop/channel_call.h"

#include "engine/channel_not_implemented_error.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_engine.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QCoreApplication>

#include <memory>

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

ChannelAnswer callChannel(VeskEngine& engine, const QString& channel, const QString& method, const QVariant& argument)
{
    const MethodChannel caller(channel, &engine.messenger());
    auto answer = std::make_shared<ChannelAnswer>();
    auto task = record(caller.invokeMethod(method, argument), answer);
    const QDeadlineTimer deadline(5000);
    while (answer->kind == ChannelAnswer::Kind::Unfinished && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return *answer;
}

} // namespace vesk::test
