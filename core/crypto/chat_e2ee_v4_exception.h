#pragma once

#include "core/util/errors.h"

namespace vesk {

// A condition of the v4 encryption service, by its snake_case code
// ("stale_auth_context", "e2ee_v4_device_not_ready", ...). The text form
// holds the code and nothing else, so the error texts can find it and no
// key, value or identifier ever rides along.
class ChatE2EEV4Exception : public VeskError {
public:
    explicit ChatE2EEV4Exception(QString code);

    [[nodiscard]] const QString& code() const noexcept { return message(); }
    // "ChatE2EEV4Exception: <code>"
    [[nodiscard]] QString toString() const override;
};

} // namespace vesk
