#pragma once

// What the pairwise-session tests share: the text of whatever an operation
// throws, and device JSON signed the way the service hands devices out.

#include "core/json/json_value.h"

#include <QString>

#include <functional>
#include <optional>

namespace vesk {
class ChatDeviceKeyMaterial;
}

namespace vesk::test {

// "none" when the call returns, else the error's text form
// ("FormatException: ...", "Bad state: ...", "AeadAuthenticationError...").
[[nodiscard]] QString thrownText(const std::function<void()>& call);

// What a test changes in a device before it is signed.
struct DeviceOverrides {
    std::optional<QString> deviceId = {};
    std::optional<qint64> registrationId = {};
    std::optional<qint64> expiresAtSeconds = {};
};

// The device JSON of `material` for user `userId`, signed by its own keys
// after the overrides, with fingerprints and, given an identifier, that
// one-time pre-key of the material.
[[nodiscard]] JsonObject signedDeviceJson(const ChatDeviceKeyMaterial& material, qint64 userId,
                                          std::optional<qint64> oneTimePreKeyId = std::nullopt,
                                          const DeviceOverrides& overrides = {});

} // namespace vesk::test
