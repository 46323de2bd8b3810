#include "engine/channel_not_implemented_error.h"

namespace vesk {

ChannelNotImplementedError::ChannelNotImplementedError(QString channel, QString method)
    : channel_(std::move(channel))
    , method_(std::move(method))
    , what_((QStringLiteral("No implementation found for method ") + method_ + QStringLiteral(" on channel ")
             + channel_)
                .toStdString())
{
}

ChannelNotImplementedError::~ChannelNotImplementedError() = default;
ChannelNotImplementedError::ChannelNotImplementedError(const ChannelNotImplementedError&) = default;
ChannelNotImplementedError& ChannelNotImplementedError::operator=(const ChannelNotImplementedError&) = default;

const char* ChannelNotImplementedError::what() const noexcept
{
    return what_.c_str();
}

} // namespace vesk
