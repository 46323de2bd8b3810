#pragma once

#include <QString>

#include <optional>

namespace vesk {

// What a readiness run reports: whether this computer can send and read
// encrypted chat, whether the account needs recovery first, the registered
// device, and the recovery code the user has yet to write down.
struct ChatE2EEV4ReadyResult {
    bool ready = false;
    bool recoveryRequired = false;
    QString deviceId;
    std::optional<QString> recoveryCode;

    friend bool operator==(const ChatE2EEV4ReadyResult&, const ChatE2EEV4ReadyResult&) = default;
};

} // namespace vesk
