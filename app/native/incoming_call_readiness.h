#pragma once

#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class BinaryMessenger;

// What the native side reports about ringing an incoming call; a flag is
// none when the platform did not say.
struct IncomingCallReadiness {
    QString platform;
    std::optional<bool> notificationsAllowed;
    std::optional<bool> callsChannelAllowed;
    std::optional<bool> fullScreenAllowed;
    std::optional<bool> callKitAllowed;

    // Never fails: a value of another type reads as missing.
    [[nodiscard]] static IncomingCallReadiness fromJson(const QVariantMap& map);

    friend bool operator==(const IncomingCallReadiness&, const IncomingCallReadiness&) = default;
};

// "readIncomingCallReadiness" on "tolvane/calls"; every failure gives the
// empty readiness.
[[nodiscard]] QCoro::Task<IncomingCallReadiness> readIncomingCallReadiness(BinaryMessenger* messenger);

// Only "notifications", "callsChannel" and "fullScreen" are asked for; any
// other target, a missing reply or a failure answers false.
[[nodiscard]] QCoro::Task<bool> openIncomingCallSettings(BinaryMessenger* messenger, QString target);

} // namespace vesk
