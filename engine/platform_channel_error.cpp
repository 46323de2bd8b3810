#include "engine/platform_channel_error.h"

namespace vesk {

PlatformChannelError::PlatformChannelError(QString code, QString message, QVariant details)
    : code_(std::move(code))
    , message_(std::move(message))
    , details_(std::move(details))
    , what_((QStringLiteral("PlatformChannelError(") + code_ + QStringLiteral(", ") + message_ + u')')
                .toStdString())
{
}

PlatformChannelError::~PlatformChannelError() = default;
PlatformChannelError::PlatformChannelError(const PlatformChannelError&) = default;
PlatformChannelError& PlatformChannelError::operator=(const PlatformChannelError&) = default;

const char* PlatformChannelError::what() const noexcept
{
    return what_.c_str();
}

} // namespace vesk
