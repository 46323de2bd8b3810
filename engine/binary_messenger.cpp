#include "engine/binary_messenger.h"

#include "engine/engine_log.h"

#include <QMetaObject>
#include <QObject>

#include <exception>

namespace vesk {

BinaryMessenger::BinaryMessenger() : context_(std::make_unique<QObject>()) { }

BinaryMessenger::~BinaryMessenger() = default;

void BinaryMessenger::send(const QString& channel, const QByteArray& message, BinaryReply::Handler onReply)
{
    QMetaObject::invokeMethod(
        context_.get(),
        [this, channel, message, onReply = std::move(onReply)]() mutable {
            deliver(channel, message, std::move(onReply));
        },
        Qt::QueuedConnection);
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message, BinaryReply::Handler onReply)
{
    const BinaryReply reply(channel, context_.get(), std::move(onReply));
    // A copy keeps the handler alive even if it replaces itself while running.
    const std::shared_ptr<const MessageHandler> handler = handlers_.value(channel);
    if (!handler) {
        reply.send(QByteArray());
        return;
    }
    try {
        (*handler)(message, reply);
    } catch (const std::exception& error) {
        qCCritical(lcEngine) << "The handler of" << channel << "threw:" << error.what();
    } catch (...) {
        qCCritical(lcEngine) << "The handler of" << channel << "threw an unknown exception";
    }
}

void BinaryMessenger::setMessageHandler(const QString& channel, MessageHandler handler)
{
    if (!handler) {
        handlers_.remove(channel);
        return;
    }
    handlers_.insert(channel, std::make_shared<const MessageHandler>(std::move(handler)));
}

bool BinaryMessenger::hasMessageHandler(const QString& channel) const
{
    return handlers_.contains(channel);
}

} // namespace vesk
