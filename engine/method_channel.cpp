#include "engine/method_channel.h"

#include "engine/binary_messenger.h"
#include "engine/channel_not_implemented_error.h"
#include "engine/engine_log.h"
#include "engine/platform_channel_error.h"
#include "engine/standard_method_codec.h"

#include <coroutine>
#include <optional>
#include <stdexcept>

namespace vesk {
namespace {

// Sends one message and suspends until its reply arrives.
class ReplyAwaiter {
public:
    ReplyAwaiter(BinaryMessenger& messenger, const QString& channel, const QByteArray& message)
        : state_(std::make_shared<State>())
    {
        messenger.send(channel, message, [state = state_](const QByteArray& reply) {
            state->reply = reply;
            if (state->waiter) {
                std::exchange(state->waiter, {}).resume();
            }
        });
    }

    [[nodiscard]] bool await_ready() const noexcept { return state_->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { state_->waiter = waiter; }
    QByteArray await_resume() { return std::move(*state_->reply); }

private:
    struct State {
        std::optional<QByteArray> reply;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_;
};

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger* messenger) : name_(std::move(name)), messenger_(messenger)
{
    Q_ASSERT(messenger_);
}

MethodChannel::~MethodChannel()
{
    if (ownsHandler_) {
        messenger_->setMessageHandler(name_, {});
    }
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    ownsHandler_ = static_cast<bool>(handler);
    if (!handler) {
        messenger_->setMessageHandler(name_, {});
        return;
    }
    messenger_->setMessageHandler(
        name_, [channel = name_, handler = std::move(handler)](const QByteArray& message, const BinaryReply& reply) {
            const MethodResult result(reply);
            const auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                qCWarning(lcEngine) << "A method call on" << channel << "could not be decoded";
                result.error(QStringLiteral("invalid_method_call"),
                             QStringLiteral("The method call could not be decoded"));
                return;
            }
            handler(*call, result);
        });
}

QCoro::Task<QVariant> MethodChannel::invokeMethod(QString method, QVariant arguments) const
{
    // Everything needed after the wait is copied first: no member is read
    // once the coroutine has been suspended.
    const QString channel = name_;
    const auto call = StandardMethodCodec::encodeMethodCall(MethodCall{method, arguments});
    if (!call) {
        throw std::invalid_argument("method channel arguments are outside the channel value set");
    }
    const QByteArray reply = co_await ReplyAwaiter(*messenger_, channel, *call);
    auto response = StandardMethodCodec::decodeEnvelope(reply);
    if (!response) {
        throw PlatformChannelError(QStringLiteral("invalid_reply"),
                                   QStringLiteral("The reply to ") + method + QStringLiteral(" on ") + channel
                                       + QStringLiteral(" could not be decoded"));
    }
    switch (response->kind) {
    case MethodResponse::Kind::Success:
        co_return std::move(response->value);
    case MethodResponse::Kind::Error:
        throw PlatformChannelError(std::move(response->errorCode), std::move(response->errorMessage),
                                   std::move(response->errorDetails));
    case MethodResponse::Kind::NotImplemented:
        break;
    }
    throw ChannelNotImplementedError(channel, method);
}

} // namespace vesk
