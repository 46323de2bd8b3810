#pragma once

#include "engine/vesk_engine_export.h"

#include <QString>
#include <QVariant>

#include <exception>
#include <string>

namespace vesk {

// An error result of a method call: the handler's code, message and details.
class VESK_ENGINE_EXPORT PlatformChannelError : public std::exception {
public:
    PlatformChannelError(QString code, QString message, QVariant details = {});
    ~PlatformChannelError() override;
    PlatformChannelError(const PlatformChannelError&);
    PlatformChannelError& operator=(const PlatformChannelError&);

    [[nodiscard]] const QString& code() const noexcept { return code_; }
    [[nodiscard]] const QString& message() const noexcept { return message_; }
    [[nodiscard]] const QVariant& details() const noexcept { return details_; }
    [[nodiscard]] const char* what() const noexcept override;

private:
    QString code_;
    QString message_;
    QVariant details_;
    std::string what_;
};

} // namespace vesk
