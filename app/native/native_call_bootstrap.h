#pragma once

#include "core/json/json_value.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class TolvaneApi;

// The native side's keys for calls answered before a full sign-in, and the
// service's claim for them.
class NativeCallBootstrap {
public:
    NativeCallBootstrap() = default;
    NativeCallBootstrap(const NativeCallBootstrap&) = delete;
    NativeCallBootstrap& operator=(const NativeCallBootstrap&) = delete;
    virtual ~NativeCallBootstrap();

    // The service's claim reply, or none when the native side has no claim.
    [[nodiscard]] virtual QCoro::Task<std::optional<JsonObject>> claim(QString action, QString callId,
                                                                       std::shared_ptr<TolvaneApi> api) = 0;
    // Channel failures reach the caller.
    [[nodiscard]] virtual QCoro::Task<void> forget(QString callId) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clear() = 0;
};

// Over "tolvane/call_bootstrap": the native claim is posted to the service
// once; a claim for anything but a decline must carry the call's scope.
class ChannelNativeCallBootstrap final : public NativeCallBootstrap {
public:
    explicit ChannelNativeCallBootstrap(BinaryMessenger* messenger) : m_messenger(messenger) {}

    [[nodiscard]] QCoro::Task<std::optional<JsonObject>> claim(QString action, QString callId,
                                                               std::shared_ptr<TolvaneApi> api) override;
    [[nodiscard]] QCoro::Task<void> forget(QString callId) override;
    [[nodiscard]] QCoro::Task<void> clear() override;

private:
    BinaryMessenger* m_messenger;
};

// A channel value as JSON (maps, lists, texts, numbers, bools; null otherwise).
[[nodiscard]] JsonValue jsonFromChannelValue(const QVariant& value);

} // namespace vesk
