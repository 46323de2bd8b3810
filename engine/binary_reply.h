#pragma once

#include "engine/vesk_engine_export.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace vesk {

// The answer slot of one message. Copies share the slot. The first send
// wins; later ones are ignored and logged. When the last copy goes away
// unanswered, the caller gets the empty reply ("not implemented") instead of
// waiting forever. Delivery to the caller is queued on the messenger's thread.
class VESK_ENGINE_EXPORT BinaryReply {
public:
    using Handler = std::function<void(const QByteArray& reply)>;

    BinaryReply(QString channel, QObject* deliveryContext, Handler handler);
    ~BinaryReply();
    BinaryReply(const BinaryReply&);
    BinaryReply& operator=(const BinaryReply&);
    BinaryReply(BinaryReply&&) noexcept;
    BinaryReply& operator=(BinaryReply&&) noexcept;

    void send(const QByteArray& reply) const;
    [[nodiscard]] bool isAnswered() const;
    [[nodiscard]] QString channel() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace vesk
