#pragma once

#include "engine/method_call.h"
#include "engine/method_response.h"
#include "engine/vesk_engine_export.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vesk {

// Method calls and their reply envelopes over StandardMessageCodec values.
//
//   call:            string value (method name), then one value (argument)
//   success:         0x00, then the result value
//   error:           0x01, then string value (code), string value (message),
//                    then one value (details, usually null)
//   not implemented: the empty message
//
// Trailing bytes after any of these make it malformed.
class VESK_ENGINE_EXPORT StandardMethodCodec {
public:
    [[nodiscard]] static std::optional<QByteArray> encodeMethodCall(const MethodCall& call);
    [[nodiscard]] static std::optional<MethodCall> decodeMethodCall(QByteArrayView bytes);

    [[nodiscard]] static std::optional<QByteArray> encodeSuccessEnvelope(const QVariant& result);
    [[nodiscard]] static std::optional<QByteArray> encodeErrorEnvelope(const QString& code,
                                                                       const QString& message,
                                                                       const QVariant& details = {});
    [[nodiscard]] static QByteArray encodeNotImplementedEnvelope();

    [[nodiscard]] static std::optional<MethodResponse> decodeEnvelope(QByteArrayView bytes);
};

} // namespace vesk
