#include "engine/binary_reply.h"

#include "engine/engine_log.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <atomic>

namespace vesk {

struct BinaryReply::State {
    State(QString channelName, QObject* context, Handler onReply)
        : channel(std::move(channelName)), deliveryContext(context), handler(std::move(onReply))
    {
    }

    ~State()
    {
        if (!answered.load()) {
            qCWarning(lcEngine) << "A message on" << channel
                                << "was dropped unanswered; replying \"not implemented\"";
            deliver(QByteArray());
        }
    }

    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void deliver(const QByteArray& reply) const
    {
        if (!handler || deliveryContext.isNull()) {
            return;
        }
        QMetaObject::invokeMethod(
            deliveryContext.data(), [onReply = handler, reply] { onReply(reply); }, Qt::QueuedConnection);
    }

    QString channel;
    QPointer<QObject> deliveryContext;
    Handler handler;
    std::atomic<bool> answered{false};
};

BinaryReply::BinaryReply(QString channel, QObject* deliveryContext, Handler handler)
    : state_(std::make_shared<State>(std::move(channel), deliveryContext, std::move(handler)))
{
}

BinaryReply::~BinaryReply() = default;
BinaryReply::BinaryReply(const BinaryReply&) = default;
BinaryReply& BinaryReply::operator=(const BinaryReply&) = default;
BinaryReply::BinaryReply(BinaryReply&&) noexcept = default;
BinaryReply& BinaryReply::operator=(BinaryReply&&) noexcept = default;

void BinaryReply::send(const QByteArray& reply) const
{
    if (!state_) {
        return;
    }
    if (state_->answered.exchange(true)) {
        qCWarning(lcEngine) << "A message on" << state_->channel << "was answered twice; the second answer is ignored";
        return;
    }
    state_->deliver(reply);
}

bool BinaryReply::isAnswered() const
{
    return state_ && state_->answered.load();
}

QString BinaryReply::channel() const
{
    return state_ ? state_->channel : QString();
}

} // namespace vesk
