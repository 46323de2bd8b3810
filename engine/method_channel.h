#pragma once

#include "engine/method_call.h"
#include "engine/method_result.h"
#include "engine/vesk_engine_export.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <functional>

namespace vesk {

class BinaryMessenger;

// A named channel of method calls over a messenger with StandardMethodCodec.
// The side that serves it sets a handler; the other side invokes methods.
class VESK_ENGINE_EXPORT MethodChannel {
public:
    using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

    MethodChannel(QString name, BinaryMessenger* messenger);
    // Removes the handler this channel set, so a released channel answers
    // "not implemented".
    ~MethodChannel();
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    [[nodiscard]] const QString& name() const noexcept { return name_; }

    // An empty handler removes it.
    void setMethodCallHandler(MethodCallHandler handler);

    // The success value. Throws PlatformChannelError for an error result (or
    // a reply that cannot be decoded: code "invalid_reply"),
    // ChannelNotImplementedError for "not implemented", and
    // std::invalid_argument when arguments are outside the value set.
    [[nodiscard]] QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

private:
    QString name_;
    BinaryMessenger* messenger_;
    bool ownsHandler_ = false;
};

} // namespace vesk
