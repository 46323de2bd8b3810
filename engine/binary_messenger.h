#pragma once

#include "engine/binary_reply.h"
#include "engine/vesk_engine_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace vesk {

// Named channels → one handler each, in process. A message is handed to the
// channel's handler on a later turn of the messenger's event loop and the
// reply comes back the same way, so neither side re-enters the other. A
// channel without a handler answers the empty reply ("not implemented").
// Handlers are set and run on the thread that owns the messenger; send may be
// called from any thread.
class VESK_ENGINE_EXPORT BinaryMessenger {
public:
    using MessageHandler = std::function<void(const QByteArray& message, const BinaryReply& reply)>;

    BinaryMessenger();
    ~BinaryMessenger();
    BinaryMessenger(const BinaryMessenger&) = delete;
    BinaryMessenger& operator=(const BinaryMessenger&) = delete;

    void send(const QString& channel, const QByteArray& message, BinaryReply::Handler onReply = {});
    // An empty handler removes the channel's handler.
    void setMessageHandler(const QString& channel, MessageHandler handler);
    [[nodiscard]] bool hasMessageHandler(const QString& channel) const;

private:
    void deliver(const QString& channel, const QByteArray& message, BinaryReply::Handler onReply);

    std::unique_ptr<QObject> context_;
    QHash<QString, std::shared_ptr<const MessageHandler>> handlers_;
};

} // namespace vesk
