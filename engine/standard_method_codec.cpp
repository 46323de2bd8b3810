#include "engine/standard_method_codec.h"

#include "engine/standard_message_codec.h"

namespace vesk {
namespace {

constexpr char kSuccessEnvelope = 0x00;
constexpr char kErrorEnvelope = 0x01;

std::optional<QString> readString(QByteArrayView bytes, qsizetype& pos)
{
    const auto value = StandardMessageCodec::readValue(bytes, pos);
    if (!value || value->metaType() != QMetaType::fromType<QString>()) {
        return std::nullopt;
    }
    return value->toString();
}

} // namespace

std::optional<QByteArray> StandardMethodCodec::encodeMethodCall(const MethodCall& call)
{
    QByteArray out;
    if (!StandardMessageCodec::writeValue(out, call.method)
        || !StandardMessageCodec::writeValue(out, call.arguments)) {
        return std::nullopt;
    }
    return out;
}

std::optional<MethodCall> StandardMethodCodec::decodeMethodCall(QByteArrayView bytes)
{
    qsizetype pos = 0;
    auto method = readString(bytes, pos);
    if (!method) {
        return std::nullopt;
    }
    auto arguments = StandardMessageCodec::readValue(bytes, pos);
    if (!arguments || pos != bytes.size()) {
        return std::nullopt;
    }
    return MethodCall{std::move(*method), std::move(*arguments)};
}

std::optional<QByteArray> StandardMethodCodec::encodeSuccessEnvelope(const QVariant& result)
{
    QByteArray out(1, kSuccessEnvelope);
    if (!StandardMessageCodec::writeValue(out, result)) {
        return std::nullopt;
    }
    return out;
}

std::optional<QByteArray> StandardMethodCodec::encodeErrorEnvelope(const QString& code,
                                                                  const QString& message,
                                                                  const QVariant& details)
{
    QByteArray out(1, kErrorEnvelope);
    if (!StandardMessageCodec::writeValue(out, code) || !StandardMessageCodec::writeValue(out, message)
        || !StandardMessageCodec::writeValue(out, details)) {
        return std::nullopt;
    }
    return out;
}

QByteArray StandardMethodCodec::encodeNotImplementedEnvelope()
{
    return {};
}

std::optional<MethodResponse> StandardMethodCodec::decodeEnvelope(QByteArrayView bytes)
{
    MethodResponse response;
    if (bytes.isEmpty()) {
        return response;
    }
    qsizetype pos = 1;
    if (bytes[0] == kSuccessEnvelope) {
        auto value = StandardMessageCodec::readValue(bytes, pos);
        if (!value || pos != bytes.size()) {
            return std::nullopt;
        }
        response.kind = MethodResponse::Kind::Success;
        response.value = std::move(*value);
        return response;
    }
    if (bytes[0] != kErrorEnvelope) {
        return std::nullopt;
    }
    auto code = readString(bytes, pos);
    if (!code) {
        return std::nullopt;
    }
    auto message = readString(bytes, pos);
    if (!message) {
        return std::nullopt;
    }
    auto details = StandardMessageCodec::readValue(bytes, pos);
    if (!details || pos != bytes.size()) {
        return std::nullopt;
    }
    response.kind = MethodResponse::Kind::Error;
    response.errorCode = std::move(*code);
    response.errorMessage = std::move(*message);
    response.errorDetails = std::move(*details);
    return response;
}

} // namespace vesk
