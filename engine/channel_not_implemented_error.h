#pragma once

#include "engine/vesk_engine_export.h"

#include <QString>

#include <exception>
#include <string>

namespace vesk {

// The caller's side of "not implemented": no handler on the channel, or the
// handler does not know the method. Callers fall back as their feature says.
class VESK_ENGINE_EXPORT ChannelNotImplementedError : public std::exception {
public:
    ChannelNotImplementedError(QString channel, QString method);
    ~ChannelNotImplementedError() override;
    ChannelNotImplementedError(const ChannelNotImplementedError&);
    ChannelNotImplementedError& operator=(const ChannelNotImplementedError&);

    [[nodiscard]] const QString& channel() const noexcept { return channel_; }
    [[nodiscard]] const QString& method() const noexcept { return method_; }
    [[nodiscard]] const char* what() const noexcept override;

private:
    QString channel_;
    QString method_;
    std::string what_;
};

} // namespace vesk
