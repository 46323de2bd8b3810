#include "engine/method_result.h"

#include "engine/engine_log.h"
#include "engine/standard_method_codec.h"

namespace vesk {

MethodResult::MethodResult(BinaryReply reply) : reply_(std::move(reply)) { }

MethodResult::~MethodResult() = default;
MethodResult::MethodResult(const MethodResult&) = default;
MethodResult& MethodResult::operator=(const MethodResult&) = default;

void MethodResult::success(const QVariant& result) const
{
    if (auto envelope = StandardMethodCodec::encodeSuccessEnvelope(result)) {
        reply_.send(*envelope);
        return;
    }
    qCCritical(lcEngine) << "A result on" << reply_.channel() << "is outside the channel value set:"
                         << result.metaType().name();
    error(QStringLiteral("invalid_result"), QStringLiteral("The result cannot be sent over the channel"));
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details) const
{
    if (auto envelope = StandardMethodCodec::encodeErrorEnvelope(code, message, details)) {
        reply_.send(*envelope);
        return;
    }
    qCWarning(lcEngine) << "Error details on" << reply_.channel() << "are outside the channel value set";
    reply_.send(*StandardMethodCodec::encodeErrorEnvelope(code, message));
}

void MethodResult::notImplemented() const
{
    reply_.send(StandardMethodCodec::encodeNotImplementedEnvelope());
}

bool MethodResult::isAnswered() const
{
    return reply_.isAnswered();
}

} // namespace vesk
